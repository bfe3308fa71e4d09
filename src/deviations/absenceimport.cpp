#include "deviations/absenceimport.h"

#include "base/cp1251.h"
#include "base/errors.h"
#include "db/database.h"

#include <QStringDecoder>

#include <map>

namespace tabu::deviations {

namespace {

UserError rowError(int line, const QString &text)
{
    if (line <= 0)
        return UserError(text);
    return UserError(QStringLiteral("Строка ") + QString::number(line) + QStringLiteral(": ") + text);
}

// A field of the written file: quoted when it holds the separator or a quote. A file row
// is one line, so line breaks become blanks.
QString csvField(const QString &text)
{
    QString v = text;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    // A field without ';' or '"' is written bare; otherwise its quotes are doubled and it is
    // wrapped, so a"b;c becomes "a""b;c", which splitLine reads back as a"b;c.
    if (!v.contains(u';') && !v.contains(u'"'))
        return v;
    QString q = v;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString decode(const QByteArray &bytes)
{
    QByteArray b = bytes;
    // The byte-order mark is dropped before either decoding, so it never reaches the header's
    // first column name.
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(b);
    // Any UTF-8 error sends the whole file to Windows-1251, so one file is never decoded two ways.
    if (!utf8.hasError())
        return text;
    return fromCp1251(b);
}

// Fields of one line; quotes may hold separators and doubled quotes.
std::optional<QStringList> splitLine(const QString &line, QChar sep)
{
    QStringList out;
    QString field;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.trimmed().isEmpty() && !wasQuoted) {
            // A quote opens a quoted field only at its start (nothing but blanks before it) and
            // only once per field; those blanks are dropped. Elsewhere a quote is an ordinary
            // character. Trace: a; "b;c";d gives a, b;c and d.
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == sep) {
            // A quoted field keeps its blanks as written; an unquoted one is trimmed.
            out << (wasQuoted ? field : field.trimmed());
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    // A line that ends inside quotes is refused; a quoted field cannot span lines because the text
    // is split on line feeds first.
    if (quoted)
        return std::nullopt;
    out << (wasQuoted ? field : field.trimmed());
    return out;
}

} // namespace

std::optional<Moment> parseDay(const QString &text)
{
    const QString t = text.trimmed();
    // The short-date form is tried first and cut to 00:00. Otherwise a four-character year with
    // two more parts is read, so "2024-07-01" gives 2024, 7, 1 for Moment::fromYmd, with no range
    // check here.
    if (const auto m = Moment::parseShortDate(t))
        return m->startOfDay();
    const QStringList p = t.split(u'-');
    if (p.size() == 3 && p[0].size() == 4) {
        bool a = false, b = false, c = false;
        const int y = p[0].toInt(&a), mo = p[1].toInt(&b), d = p[2].toInt(&c);
        if (a && b && c)
            return Moment::fromYmd(y, mo, d);
    }
    return std::nullopt;
}

std::vector<AbsenceCsvRow> parseAbsenceCsv(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    QStringList lines = text.split(u'\n');
    // Removing a trailing carriage return makes CRLF files read like LF ones.
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (lines.isEmpty() || lines[0].trimmed().isEmpty())
        throw UserError(QStringLiteral("Файл пуст: нет строки заголовка (tabn;type;start;end;comment)"));
    // Any ';' in the header makes ';' the separator; "tabn,type,start" uses ','.
    const QChar sep = lines[0].contains(u';') ? u';' : u',';
    const auto header = splitLine(lines[0], sep);
    if (!header)
        throw rowError(1, QStringLiteral("незакрытые кавычки"));
    static const QStringList known = {QStringLiteral("tabn"), QStringLiteral("type"), QStringLiteral("start"),
                                      QStringLiteral("end"), QStringLiteral("comment")};
    std::map<QString, int> col;
    for (int i = 0; i < header->size(); ++i) {
        // Header names are trimmed and lower-cased before lookup, so " Start" is accepted; col
        // maps each name to its field index.
        const QString name = (*header)[i].trimmed().toLower();
        if (!known.contains(name))
            throw rowError(1, QStringLiteral("неизвестная колонка \"") + (*header)[i] + QStringLiteral("\""));
        if (col.count(name))
            throw rowError(1, QStringLiteral("колонка \"") + name + QStringLiteral("\" повторяется"));
        col[name] = i;
    }
    // Only these three columns are required; a missing end or comment column reads as an empty
    // string through field().
    for (const char *required : {"tabn", "type", "start"})
        if (!col.count(QString::fromLatin1(required)))
            throw rowError(1, QStringLiteral("нет колонки \"") + QString::fromLatin1(required) + u'"');

    std::vector<AbsenceCsvRow> out;
    for (int i = 1; i < lines.size(); ++i) {
        // Blank lines are skipped but still counted, so the numbers stay those of the file.
        const int line = i + 1;
        if (lines[i].trimmed().isEmpty())
            continue;
        const auto fields = splitLine(lines[i], sep);
        if (!fields)
            throw rowError(line, QStringLiteral("незакрытые кавычки"));
        // Each data line must have exactly as many fields as the header, even when the extra ones
        // are empty.
        if (fields->size() != header->size())
            throw rowError(line, QStringLiteral("ожидалось полей: ") + QString::number(header->size())
                                     + QStringLiteral(", в строке: ") + QString::number(fields->size()));
        auto field = [&](const QString &name) {
            const auto it = col.find(name);
            return it == col.end() ? QString() : (*fields)[it->second];
        };
        AbsenceCsvRow r;
        r.line = line;
        r.tabn = field(QStringLiteral("tabn")).trimmed();
        r.type = field(QStringLiteral("type")).trimmed();
        r.comment = field(QStringLiteral("comment"));
        if (r.tabn.isEmpty())
            throw rowError(line, QStringLiteral("не указан табельный номер"));
        if (r.type.isEmpty())
            throw rowError(line, QStringLiteral("не указан тип исключения"));
        const auto start = parseDay(field(QStringLiteral("start")));
        if (!start)
            throw rowError(line, QStringLiteral("неверная дата начала \"") + field(QStringLiteral("start")) + u'"');
        r.start = *start;
        const QString endText = field(QStringLiteral("end")).trimmed();
        if (!endText.isEmpty()) {
            const auto end = parseDay(endText);
            if (!end)
                throw rowError(line, QStringLiteral("неверная дата окончания \"") + endText + u'"');
            // An end before the start is refused here, in the import.
            if (*end < *start)
                throw rowError(line, QStringLiteral("дата окончания раньше даты начала"));
            r.end = *end;
        }
        // The limit matches the 255-character COMMEN field.
        if (r.comment.size() > 255)
            throw rowError(line, QStringLiteral("комментарий длиннее 255 символов"));
        out.push_back(std::move(r));
    }
    // A file with only a header, or only blank lines after it, is refused.
    if (out.empty())
        throw UserError(QStringLiteral("В файле нет ни одной строки с отсутствием"));
    return out;
}

int importAbsences(core::Session &s, const QByteArray &bytes)
{
    // Rights are checked before parsing, so a user without "B" gets the rights refusal rather than
    // a parse error.
    if (!AbsenceService(s).canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения отсутствий!"));
    return importAbsenceRows(s, parseAbsenceCsv(bytes));
}

int importAbsenceRows(core::Session &s, const std::vector<AbsenceCsvRow> &rows)
{
    AbsenceService service(s);
    // Checked again because this function is also called directly with rows.
    if (!service.canEdit())
        throw UserError(QStringLiteral("Недостаточно прав для изменения отсутствий!"));

    // Types by short name (case not counted) and by code.
    std::map<QString, int> byName;
    std::map<int, int> byCode;
    for (const AbsenceType &t : AbsenceTypeService(s).types()) {
        // Keys are trimmed, upper-cased short names; emplace keeps the first type of a repeated
        // name, which, with types ordered by CODE, is the lowest code.
        byName.emplace(t.naimK.trimmed().toUpper(), t.code);
        byCode.emplace(t.code, t.code);
    }
    std::vector<Absence> list;
    std::vector<int> lines;
    for (const AbsenceCsvRow &r : rows) {
        Absence a;
        db::Query q(*s.vorta, QStringLiteral("select USER_ID from PERSONNEL where TABN_REAL = :pTab"));
        q.bind(QStringLiteral(":pTab"), r.tabn).exec();
        // The personnel number must match exactly one employee: none refuses here, and a second
        // match refuses below.
        if (!q.next())
            throw rowError(r.line, QStringLiteral("сотрудник с таб.№ ") + r.tabn + QStringLiteral(" не найден"));
        a.userId = int(q.integer(0));
        if (q.next())
            throw rowError(r.line,
                           QStringLiteral("таб.№ ") + r.tabn + QStringLiteral(" есть у нескольких сотрудников"));
        bool numeric = false;
        const int code = r.type.toInt(&numeric);
        // The short name is tried before the code, so a type text "12" goes to a type named "12"
        // rather than to code 12.
        if (const auto it = byName.find(r.type.toUpper()); it != byName.end())
            a.type = it->second;
        else if (numeric && byCode.count(code))
            a.type = code;
        else
            throw rowError(r.line, QStringLiteral("неизвестный тип исключения \"") + r.type + u'"');
        a.start = r.start;
        a.end = r.end;
        a.comment = r.comment;
        list.push_back(a);
        lines.push_back(r.line);
    }
    // Nothing is stored before this call; the file lines go along so a refusal from saveAll names
    // the file row.
    service.saveAll(list, lines);
    return int(list.size());
}

QByteArray absenceCsv(core::Session &s, const std::vector<Absence> &list)
{
    std::map<int, QString> tabn, type;
    for (const AbsenceType &t : AbsenceTypeService(s).types())
        type[t.code] = t.naimK;
    QString out = QStringLiteral("tabn;type;start;end;comment\n");
    for (const Absence &a : list) {
        // Each employee's personnel number is queried once and cached; one without a row gets an
        // empty tabn.
        if (!tabn.count(a.userId)) {
            db::Query q(*s.vorta, QStringLiteral("select TABN_REAL from PERSONNEL where USER_ID = :pID"));
            q.bind(QStringLiteral(":pID"), a.userId).exec();
            tabn[a.userId] = q.next() ? q.text(0) : QString();
        }
        const auto t = type.find(a.type);
        // An unknown type is written as its numeric code, which the import accepts back by code.
        // Dates are written bare, without csvField.
        out += csvField(tabn[a.userId]) + u';' + csvField(t == type.end() ? QString::number(a.type) : t->second) + u';'
               + a.start.toShortDate() + u';' + (a.end ? a.end->toShortDate() : QString()) + u';' + csvField(a.comment)
               + u'\n';
    }
    // The output is UTF-8 without a byte-order mark, which decode reads as UTF-8.
    return out.toUtf8();
}

} // namespace tabu::deviations
