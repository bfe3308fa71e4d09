/*
 * Stores, checks and exchanges leave passes in TABU_LEAVEPASS on the timesheet database. All reads
 * share one column list and one row reader. list is the base of forDay and firstInMonth, which
 * only widen or narrow the span it is given. Every write goes through save, which checks rights,
 * the pass rules and the employee, then inserts or updates inside a transaction and writes the
 * protocol record; importCsv sends each file line through save within its own transaction. Names,
 * personnel numbers and the planned day come from the leavepassday functions, and printPass writes
 * out the workbook that printedPass builds.
 */
#include "deviations/leavepass.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "core/protocol.h"
#include "db/database.h"
#include "deviations/leavepasscsv.h"
#include "deviations/registerrows.h"
#include "xlsx/reportpath.h"

#include <algorithm>

namespace tabu::deviations {

namespace {

// The column order here is the index order readPass reads by, 0 to 6; changing one needs the same
// change in the other.
const QString kColumns = QStringLiteral(
    "select CODE, USER_ID, NDoc, TypePass, DatBeg, DatEnd, Reason from TABU_LEAVEPASS");

// Any stored TypePass other than "1" is read as "0", so unpaid() and passTypeText only ever see
// the two values; a null start or end becomes a default Moment.
LeavePass readPass(const db::Query &q)
{
    LeavePass p;
    p.code = q.integer(0);
    p.userId = int(q.integer(1));
    p.nDoc = q.text(2);
    p.typePass = q.text(3) == u"1" ? QStringLiteral("1") : QStringLiteral("0");
    p.datBeg = q.moment(4).value_or(Moment());
    p.datEnd = q.moment(5).value_or(Moment());
    p.reason = q.text(6);
    return p;
}

// Runs the bound query and collects every row; no rows gives an empty vector, which find and
// firstInMonth turn into nullopt.
std::vector<LeavePass> readAll(db::Query &q)
{
    q.exec();
    std::vector<LeavePass> out;
    while (q.next())
        out.push_back(readPass(q));
    return out;
}

} // namespace

// Anything other than "1", an empty string included, is shown as paid, the same way readPass and
// save normalise the type.
QString passTypeText(const QString &typePass)
{
    return typePass == u"1" ? QStringLiteral("не оплачиваемая") : QStringLiteral("оплачиваемая");
}

// The first test also refuses equal ends, so a pass from newPass without a stored day (both at
// midnight) fails here. Exactly 24 hours is allowed; 08:00 to 09:00 of the next day is 25 hours
// and is refused.
void checkPass(const LeavePass &p)
{
    if (p.datBeg >= p.datEnd)
        throw UserError(kPassEndNotAfterStart);
    if (p.datEnd - p.datBeg > Duration::days(1))
        throw UserError(kPassLongerThanDay);
}

// Only the end moves, and it moves to equal the start, which checkPass refuses until the end is
// set later.
void startEditedInRegister(LeavePass &p)
{
    if (p.datBeg > p.datEnd)
        p.datEnd = p.datBeg;
}

void LeavePassService::requireEdit() const
{
    if (!canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения увольнительных записок!"));
}

std::vector<LeavePass> LeavePassService::list(int userId, Moment from, Moment to)
{
    // Overlap test: a pass from 23:00 to 02:00 of the next day is found for that next day, since
    // its end is not before the span's start and its start is not after the span's end. Equal
    // starts are ordered by CODE.
    db::Query q(*s_.timesheet, kColumns
                                   + QStringLiteral("\nwhere USER_ID = :pID and DatEnd >= :pD1 and DatBeg <= :pD2\n"
                                                    "order by DatBeg, CODE"));
    q.bind(QStringLiteral(":pID"), userId).bind(QStringLiteral(":pD1"), from).bind(QStringLiteral(":pD2"), to);
    return readAll(q);
}

std::vector<LeavePass> LeavePassService::forDay(int userId, Moment day)
{
    // The span runs from the day's midnight to the next midnight, and reaches further when the
    // stored day ends later: for a shift of 20:00 to 08:00 it ends at 08:00 of the next day.
    const Moment d = day.startOfDay();
    Moment to = d.addDays(1);
    if (const auto sd = storedDay(s_, userId, d); sd && sd->end > to)
        to = sd->end;
    return list(userId, d, to);
}

std::optional<LeavePass> LeavePassService::find(qint64 code)
{
    db::Query q(*s_.timesheet, kColumns + QStringLiteral("\nwhere CODE = :pCode"));
    q.bind(QStringLiteral(":pCode"), code);
    auto rows = readAll(q);
    // No row means no pass has this code, for example after a delete made elsewhere.
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<LeavePass> LeavePassService::firstInMonth(int userId, Moment month)
{
    const Moment first = month.startOfMonth();
    // The span ends one millisecond before the next month's first midnight, so a pass starting
    // exactly at that midnight belongs to the next month, while one ending then still counts for
    // this one.
    const auto rows = list(userId, first, first.addMonths(1) - Duration::ms(1));
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

LeavePass LeavePassService::newPass(int userId, Moment day)
{
    const Moment d = day.startOfDay();
    LeavePass p;
    p.userId = userId;
    p.datBeg = d;
    p.datEnd = d;
    // Only the times of day are taken from the stored day and put on the requested date; when the
    // start time is later, as with 22:00 to 06:00, the end moves to 06:00 of the next day.
    if (const auto sd = storedDay(s_, userId, d)) {
        p.datBeg = d + sd->start.timeOfDay();
        p.datEnd = d + sd->end.timeOfDay();
        if (p.datBeg > p.datEnd)
            p.datEnd = p.datEnd.addDays(1);
    }
    return p;
}

QString LeavePassService::protocolObject(const LeavePass &p)
{
    // The employee's name (or the id when unknown) and both moments in kDateTimeFormat identify
    // the pass in protocol records.
    return employeeName(s_, p.userId) + QStringLiteral(": с ") + p.datBeg.toString(kDateTimeFormat)
           + QStringLiteral(" по ") + p.datEnd.toString(kDateTimeFormat);
}

void LeavePassService::save(LeavePass &p)
{
    // Rights, the pass rules and the employee are all checked before the transaction opens, so a
    // refusal leaves nothing begun.
    requireEdit();
    checkPass(p);
    if (p.userId <= 0 || !findEmployee(s_, p.userId))
        throw UserError(QStringLiteral("Сотрудник не найден!"));
    // Any type other than "1" is stored as "0".
    if (p.typePass != u"1")
        p.typePass = QStringLiteral("0");
    db::Transaction t(*s_.timesheet);
    // code 0 marks a pass not stored yet; the insert returns the new CODE, which is written back
    // into p.
    const bool isNew = p.code == 0;
    if (isNew) {
        db::Query q(*s_.timesheet,
                    QStringLiteral("insert into TABU_LEAVEPASS (USER_ID, NDoc, TypePass, DatBeg, DatEnd, Reason)\n"
                                   "values (:pID, :pDoc, :pType, :pD1, :pD2, :pReason) returning CODE"));
        q.bind(QStringLiteral(":pID"), p.userId)
            .bindText(QStringLiteral(":pDoc"), p.nDoc, 10)
            .bind(QStringLiteral(":pType"), p.typePass)
            .bind(QStringLiteral(":pD1"), p.datBeg)
            .bind(QStringLiteral(":pD2"), p.datEnd)
            .bindText(QStringLiteral(":pReason"), p.reason, 255);
        p.code = q.scalar().toLongLong();
    } else {
        db::Query q(*s_.timesheet,
                    QStringLiteral("update TABU_LEAVEPASS set USER_ID = :pID, NDoc = :pDoc, TypePass = :pType,\n"
                                   " DatBeg = :pD1, DatEnd = :pD2, Reason = :pReason where CODE = :pCode"));
        q.bind(QStringLiteral(":pID"), p.userId)
            .bindText(QStringLiteral(":pDoc"), p.nDoc, 10)
            .bind(QStringLiteral(":pType"), p.typePass)
            .bind(QStringLiteral(":pD1"), p.datBeg)
            .bind(QStringLiteral(":pD2"), p.datEnd)
            .bindText(QStringLiteral(":pReason"), p.reason, 255)
            .bind(QStringLiteral(":pCode"), p.code)
            .exec();
        // No changed row means the CODE is gone, so the edit is refused and the transaction is
        // never committed.
        if (q.rowsAffected() == 0)
            throw UserError(QStringLiteral("Увольнительная записка не найдена: её удалили в другом месте."));
    }
    // Cutting the fields to the lengths given to bindText keeps the returned pass and the protocol
    // text within 10 and 255 characters.
    p.nDoc = Clip(p.nDoc, 10);
    p.reason = Clip(p.reason, 255);
    core::Protocol(*s_.timesheet, *s_.clock)
        .write(core::event::kLeavePassEdit,
               isNew ? QStringLiteral("Ввод увольнительной записки")
                     : QStringLiteral("Изменение увольнительной записки"),
               protocolObject(p), s_.actor(), passTypeText(p.typePass) + QStringLiteral(", № ") + p.nDoc);
    // The commit follows the protocol record, so the change and its record are committed together.
    t.commit();
}

bool LeavePassService::remove(qint64 code, Interaction &ui)
{
    requireEdit();
    // A code that is no longer stored returns false without asking, so false does not only mean
    // the user said No.
    const auto p = find(code);
    if (!p)
        return false;
    return deleteRegistration(s_, ui,
                              {QStringLiteral("TABU_LEAVEPASS"), code, core::event::kLeavePassDelete,
                               QStringLiteral("Удаление увольнительной записки"), protocolObject(*p)});
}

QStringList LeavePassService::csvHeader()
{
    // This order is the field order that importCsv reads by index and exportCsv writes.
    return {QStringLiteral("TABN"),   QStringLiteral("NDoc"),   QStringLiteral("TypePass"),
            QStringLiteral("DatBeg"), QStringLiteral("DatEnd"), QStringLiteral("Reason")};
}

int LeavePassService::importCsv(const QByteArray &data)
{
    requireEdit();
    const auto rows = readCsv(data, csvHeader());
    db::Transaction t(*s_.timesheet);
    int stored = 0;
    for (const CsvRow &row : rows) {
        try {
            LeavePass p;
            // An unknown personnel number throws here; like every UserError of the line, including
            // save's refusals, it is caught below and reported with the line number.
            p.userId = employeeByTabn(s_, row.fields[0]).userId;
            p.nDoc = row.fields[1].trimmed();
            // Checked here because save would cut a longer number to 10 characters without
            // refusing it.
            if (p.nDoc.size() > 10)
                throw UserError(QStringLiteral("номер документа длиннее 10 знаков."));
            const QString type = row.fields[2].trimmed();
            if (type != u"0" && type != u"1" && !type.isEmpty())
                throw UserError(
                    QStringLiteral("тип увольнительной должен быть 0 (оплачиваемая) или 1 (не оплачиваемая)."));
            // A blank type is taken as paid ("0").
            p.typePass = type == u"1" ? QStringLiteral("1") : QStringLiteral("0");
            const auto beg = parseCsvMoment(row.fields[3]);
            const auto end = parseCsvMoment(row.fields[4]);
            if (!beg || !end)
                throw UserError(QStringLiteral("дата и время ожидаются в виде ДД.ММ.ГГГГ ЧЧ:ММ."));
            p.datBeg = *beg;
            p.datEnd = *end;
            p.reason = row.fields[5];
            save(p);
            ++stored;
        } catch (const UserError &e) {
            // rejectLine throws, so the first bad line leaves the loop and the commit below is
            // never reached.
            rejectLine(row.line, e.text());
        }
    }
    t.commit();
    return stored;
}

QByteArray LeavePassService::exportCsv(Moment from, Moment to, std::optional<int> userId)
{
    db::Query q(*s_.timesheet,
                kColumns
                    + QStringLiteral("\nwhere DatEnd >= :pD1 and DatBeg <= :pD2 and (:pAll = 1 or USER_ID = :pID)\n"
                                     "order by DatBeg, CODE"));
    // With no userId, :pAll is 1 and the USER_ID test is skipped; with one, :pAll is 0 and only
    // that employee's rows match.
    q.bind(QStringLiteral(":pD1"), from)
        .bind(QStringLiteral(":pD2"), to)
        .bind(QStringLiteral(":pAll"), userId ? 0 : 1)
        .bind(QStringLiteral(":pID"), userId.value_or(0));
    const auto rows = readAll(q);
    QString out = csvLine(csvHeader()) + u'\n';
    // Personnel numbers are cached per userId, so each employee is looked up once; one who cannot
    // be found is written by id.
    QHash<int, QString> tabn;
    for (const LeavePass &p : rows) {
        if (!tabn.contains(p.userId)) {
            const auto e = findEmployee(s_, p.userId);
            tabn.insert(p.userId, e ? e->tabn : QString::number(p.userId));
        }
        // The four-digit year keeps the moments in a form that parseCsvMoment reads back on
        // import.
        out += csvLine({tabn.value(p.userId), p.nDoc, p.typePass, p.datBeg.toString(u"dd.MM.yyyy hh:mm"),
                        p.datEnd.toString(u"dd.MM.yyyy hh:mm"), p.reason})
               + u'\n';
    }
    return out.toUtf8();
}

xlsx::Workbook LeavePassService::printedPass(const LeavePass &p, const QString &department)
{
    const auto e = findEmployee(s_, p.userId);
    xlsx::Workbook book;
    xlsx::Sheet &sh = book.addSheet(QStringLiteral("Лист1"));
    const xlsx::Style title = xlsx::Style().setBold().setAlign(xlsx::HAlign::Center, xlsx::VAlign::Center);
    const xlsx::Style centred = xlsx::Style().setAlign(xlsx::HAlign::Center, xlsx::VAlign::Center);
    // Rows 1 and 2 each merge A:B for the title and the kind; B1 and B2 get an empty value with
    // the same style before the merge.
    sh.set(xlsx::CellRef("A1"), QStringLiteral("УВОЛЬНИТЕЛЬНАЯ ЗАПИСКА №") + p.nDoc, title);
    sh.set(xlsx::CellRef("B1"), xlsx::Value(), title);
    sh.merge(xlsx::Range("A1:B1"));
    sh.set(xlsx::CellRef("A2"), p.unpaid() ? QStringLiteral("(не оплачиваемая)") : QStringLiteral("(оплачиваемая)"),
           centred);
    sh.set(xlsx::CellRef("B2"), xlsx::Value(), centred);
    sh.merge(xlsx::Range("A2:B2"));
    const QString rows[][2] = {
        {QStringLiteral("ФИО:"), e ? e->fullName : QString()},
        {QStringLiteral("Табельный номер:"), e ? e->tabn : QString()},
        {QStringLiteral("Подразделение:"), department},
    };
    for (int i = 0; i < 3; ++i) {
        // set takes a 0-based row and column here, so these three rows land in A4:B6.
        sh.set(3 + i, 0, rows[i][0]);
        sh.set(3 + i, 1, rows[i][1]);
    }
    // Rewrites the personnel-number cell already filled by the loop, now aligned left.
    sh.set(xlsx::CellRef("B5"), e ? e->tabn : QString(), xlsx::Style().setAlign(xlsx::HAlign::Left));
    sh.set(xlsx::CellRef("A8"), QStringLiteral("Дата и время действия:"));
    sh.set(xlsx::CellRef("B8"), QStringLiteral("с  ") + p.datBeg.toString(kDateTimeFormat) + QStringLiteral("  по  ")
                                    + p.datEnd.toString(kDateTimeFormat));
    sh.set(xlsx::CellRef("A9"), QStringLiteral("Причина:"));
    sh.set(xlsx::CellRef("B9"), p.reason);
    sh.set(xlsx::CellRef("A12"), QStringLiteral("Подпись руководителя"));
    // Columns fitted to what rows 1 to 12 hold (the merged titles left out).
    for (int col = 0; col < 2; ++col) {
        // A column is as wide as its longest text in 0-based rows 2 to 11, at least 8 and at most
        // 120, plus 2; a reason of 200 characters gives 122.
        qsizetype widest = 8;
        for (int row = 2; row < 12; ++row) {
            const xlsx::Value &v = sh.value(row, col);
            if (v.type() == xlsx::Value::Type::Text)
                widest = std::max(widest, v.text().size());
        }
        sh.setColumnWidth(col, double(std::min<qsizetype>(widest, 120)) + 2);
    }
    return book;
}

QString LeavePassService::printPass(const LeavePass &p, const QString &department, Interaction &ui)
{
    const xlsx::Workbook book = printedPass(p, department);
    // simplified() collapses the double blank that an empty number or name would leave in the file
    // name.
    const QString base = QStringLiteral("Увольнительная записка ") + p.nDoc + u' ' + employeeName(s_, p.userId);
    OutputFileOptions options;
    options.protectedFiles = s_.protectedFiles();
    return xlsx::saveReportWorkbook(book, s_.outputFolder(), base.simplified(), options, ui);
}

} // namespace tabu::deviations
