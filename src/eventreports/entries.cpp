/*
 * Builds the door-event listing of one employee for a period and renders it as text lines or as a
 * one-sheet workbook. load checks the right and the input, reads the name, then reads the cards
 * the employee held in the period, clipped to it. For each card it reads door events only inside
 * that card's own span and merges the lists with a stable sort on time. textLines, workbook and
 * the name helpers only read the resulting EntriesReport; writeText joins the lines into a UTF-8
 * file with the session's protected-file options.
 */
#include "eventreports/entries.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/helpers.h"
#include "xlsx/reportpath.h"
#include "xlsx/style.h"

#include <algorithm>

namespace tabu::eventreports {

// Codes 9 and 10 yield a kind only when withAllowed is set, and any other unlisted code yields
// empty; load drops an event whose kind is empty. The entry text carries a trailing space so that
// it is five characters long, like the exit text.
QString entryKind(int ev, bool withAllowed)
{
    switch (ev) {
    case 7:
        return QStringLiteral("вход ");
    case 8:
        return QStringLiteral("выход");
    case 9:
        return withAllowed ? QStringLiteral("разрешен вход") : QString();
    case 10:
        return withAllowed ? QStringLiteral("разрешен выход") : QString();
    case 166:
        return QStringLiteral("въезд");
    case 167:
        return QStringLiteral("выезд");
    default:
        return {};
    }
}

EntriesReport EntriesService::load(int userId, Moment from, Moment to, bool withAllowed)
{
    // The checks run in this order, so a user without the report right sees that refusal before
    // any input error.
    requireReportRight(s_);
    if (userId <= 0)
        throw UserError(QStringLiteral("Выберите сотрудника!"));
    // Only the end is checked for zero; the start is used as given.
    if (to.isZero())
        throw UserError(QStringLiteral("Задайте период!"));
    // The comparison is by day, so a start at 10:00 and an end at 09:00 on the same date still
    // form a valid one-day period.
    if (to.startOfDay() < from.startOfDay())
        throw UserError(QStringLiteral("Задан некорректный период!"));
    EntriesReport r;
    r.userId = userId;
    r.from = from.startOfDay();
    r.to = to.startOfDay();
    const Moment end = r.to.addDays(1); // the whole last day, whatever its last millisecond

    db::Database &v = *s_.vorta;
    {
        db::Query q(v, QStringLiteral("select F_NAME, S_NAME, M_NAME from PERSONNEL where USER_ID=:pUser"));
        q.bind(QStringLiteral(":pUser"), userId).exec();
        // A missing PERSONNEL row leaves fio empty and does not fail; simplified() removes the
        // double space that a blank middle part would leave.
        if (q.next())
            r.fio = QStringList{q.text(0).trimmed(), q.text(1).trimmed(), q.text(2).trimmed()}.join(u' ').simplified();
    }

    // One card held by the employee, with its validity clipped to the report period.
    struct CardSpan {
        int card;
        Moment from, to; // [from, to)
    };
    std::vector<CardSpan> cards;
    {
        // Cards in statuses 1 to 3 whose validity overlaps the period: they started before the day
        // after r.to and did not end before r.from, and a null end means still valid.
        db::Query q(v, QStringLiteral("select CLI_N, DATE_START, DATE_END from HIST_PCARD\n"
                                      "where USER_ID=:puser and CARD_STS in (1,2,3)\n"
                                      " and DATE_START < :pd2 and (DATE_END >= :pd1 or DATE_END is null)\n"
                                      "order by DATE_START"));
        q.bind(QStringLiteral(":puser"), userId)
            .bind(QStringLiteral(":pd1"), r.from)
            .bind(QStringLiteral(":pd2"), end)
            .exec();
        while (q.next()) {
            CardSpan c;
            c.card = int(q.integer(0));
            // A null start counts as valid from the period start; any start is then clipped to
            // r.from.
            const Moment start = q.moment(1).value_or(r.from);
            c.from = std::max(r.from, start);
            const auto cardEnd = q.moment(2);
            // A card's end date covers its whole last day: a DATE_END on the 12th gives an
            // exclusive bound at 00:00 on the 13th, and the earlier of that bound and end is kept.
            c.to = cardEnd ? std::min(end, cardEnd->startOfDay().addDays(1)) : end;
            // Spans that clipping leaves empty are dropped, so no event query runs with from >=
            // to.
            if (c.from < c.to)
                cards.push_back(c);
        }
    }
    // The refusal comes after clipping, so cards whose spans clip to nothing also lead to it.
    if (cards.empty())
        throw UserError(QStringLiteral("В указанный период сотруднику не была выдана карта."));

    // Each card only within its own validity; the lists of all cards merged in time order.
    for (const CardSpan &c : cards) {
        // Reads events in the card's half-open span and of the six kinds entryKind knows, ordered
        // by DT and then by N so that equal times keep log order.
        db::Query q(v, QStringLiteral("select N, DT, EV_N, POBJ_TEXT, CLI_TEXT from LOGTAB\n"
                                      "where CLI_N=:pCard and DT >= :pFrom and DT < :pTo"
                                      " and EV_N in (7,8,9,10,166,167)\n"
                                      "order by DT, N"));
        q.bind(QStringLiteral(":pCard"), c.card)
            .bind(QStringLiteral(":pFrom"), c.from)
            .bind(QStringLiteral(":pTo"), c.to)
            .exec();
        while (q.next()) {
            EntryEvent e;
            e.ev = int(q.integer(2));
            e.kind = entryKind(e.ev, withAllowed);
            // Codes 9 and 10 are selected by the query even without withAllowed and are dropped
            // here.
            if (e.kind.isEmpty())
                continue;
            // A null DT is kept as the zero Moment and the event is not dropped.
            e.dt = q.moment(1).value_or(Moment());
            e.turnstile = q.text(3).trimmed();
            e.comment = q.text(4).trimmed();
            r.events.push_back(std::move(e));
        }
    }
    // Merges the per-card lists by time; for equal times the stable sort keeps the DT, N order
    // within a card and the DATE_START order between cards.
    std::stable_sort(r.events.begin(), r.events.end(), [](const auto &a, const auto &b) { return a.dt < b.dt; });
    return r;
}

QStringList EntriesService::textLines(const EntriesReport &r, Moment today)
{
    QStringList l;
    l << QStringLiteral("Информация о входах-выходах сотрудника ") + r.fio;
    l << QStringLiteral("за период с ") + r.from.toShortDate() + QStringLiteral(" по ") + r.to.toShortDate();
    l << QString() << QString();
    // The header spacing matches the rows below: the date, four spaces, the time, five spaces, the
    // kind padded to 14 characters, four spaces and the turnstile.
    l << QStringLiteral("ДАТА          ВРЕМЯ     ВХОД/ВЫХОД        ТУРНИКЕТ");
    l << QString();
    for (const EntryEvent &e : r.events)
        l << e.dt.toShortDate() + QStringLiteral("    ") + e.dt.toString(u"hh:mm") + QStringLiteral("     ")
                 + e.kind.leftJustified(14, u' ') + QStringLiteral("    ") + e.turnstile;
    // Ends with a blank line and the given date; writeText passes the zero Moment when the session
    // has no clock.
    l << QString() << today.toShortDate();
    return l;
}

xlsx::Workbook EntriesService::workbook(const EntriesReport &r)
{
    using namespace xlsx;
    Workbook book;
    Sheet &sh = book.addSheet(QStringLiteral("Лист1"));
    const Style bold = Style().setBold();
    const Style head = Style().setBold().setAlign(HAlign::Center, VAlign::Center).setBorders(Border::Thick);
    const Style cell = Style().setAlign(HAlign::Center).setBorders(Border::Thin);
    sh.set(0, 0, QStringLiteral("Информация о входах-выходах сотрудника ") + r.fio, bold);
    sh.set(1, 0, QStringLiteral("за период с ") + r.from.toShortDate() + QStringLiteral(" по ") + r.to.toShortDate(),
           bold);
    // Row 2 is left empty between the title lines and the header.
    sh.setRow(3, 0, {"Дата", "Время", "Вход/Выход", "Турникет"}, {head, head, head, head});
    int row = 4;
    // The turnstile column fits its longest text, at least 8 and at most 100 characters, plus 2: a
    // longest name of 30 gives a width of 32.
    qsizetype widest = 8;
    for (const EntryEvent &e : r.events) {
        sh.setRow(row++, 0, {Value(e.dt.toShortDate()), Value(e.dt.toString(u"hh:mm")), Value(e.kind), Value(e.turnstile)},
                  {cell, cell, cell, cell});
        widest = std::max(widest, e.turnstile.size());
    }
    sh.setColumnWidth(0, 12);
    sh.setColumnWidth(1, 8);
    sh.setColumnWidth(2, 16);
    sh.setColumnWidth(3, double(std::min<qsizetype>(widest, 100)) + 2);
    return book;
}

QString EntriesService::textPath(const QString &folder, const EntriesReport &r)
{
    // The text file is named by title and full name only, while workbookBaseName also adds the
    // period.
    return xlsx::reportPath(folder, QStringLiteral("Информация о входах-выходах сотрудника ") + r.fio,
                            QStringLiteral("txt"), &DelForbidSimbol);
}

QString EntriesService::workbookBaseName(const EntriesReport &r)
{
    return QStringLiteral("Информация о входах-выходах сотрудника ") + r.fio + u' ' + r.from.toShortDate() + u'-'
           + r.to.toShortDate();
}

void EntriesService::writeText(const EntriesReport &r, const QString &path, bool replace)
{
    OutputFileOptions o;
    o.protectedFiles = s_.protectedFiles();
    o.replace = replace;
    const Moment today = s_.clock ? s_.clock->today() : Moment();
    // A trailing newline ends the last line; the protected-file list and the replace flag are
    // passed to writeOutputFile.
    writeOutputFile(path, (textLines(r, today).join(u'\n') + u'\n').toUtf8(), o);
}

} // namespace tabu::eventreports
