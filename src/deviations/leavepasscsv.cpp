/*
 * Reads and writes the semicolon-separated text of registration files. readCsv cuts the text into
 * lines, splitLine cuts each line into fields, and the first non-blank line must be the header.
 * csvLine quotes fields the opposite way for export. parseCsvMoment and rejectLine serve the
 * importers that walk the returned rows.
 */
#include "deviations/leavepasscsv.h"

#include "base/errors.h"

namespace tabu::deviations {

namespace {

// Splits one line; false on an unclosed quote.
bool splitLine(const QString &line, QStringList &out)
{
    // A quote opens quoting anywhere in a field, and text around quoted parts is joined:
    // 1;"x;y";"a ""b""" gives 1, x;y and a "b".
    out.clear();
    QString field;
    bool quoted = false;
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
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always added, so "a;" gives two fields, the second empty.
    out << field;
    return !quoted;
}

} // namespace

void rejectLine(int line, const QString &reason)
{
    throw UserError(QStringLiteral("Строка %1: ").arg(line) + reason);
}

std::vector<CsvRow> readCsv(const QByteArray &data, const QStringList &header)
{
    QString text = QString::fromUtf8(data);
    // A leading byte order mark is dropped so the first header name can compare equal.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    std::vector<CsvRow> rows;
    bool headerSeen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Lines of CRLF files lose their carriage return.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines are counted too, so the number is the line's place in the file.
        const int number = int(i) + 1;
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields;
        if (!splitLine(line, fields))
            rejectLine(number, QStringLiteral("не закрыты кавычки."));
        if (!headerSeen) {
            bool same = fields.size() == header.size();
            for (qsizetype k = 0; same && k < header.size(); ++k)
                same = fields[k].trimmed().compare(header[k], Qt::CaseInsensitive) == 0;
            if (!same)
                rejectLine(number, QStringLiteral("ожидается заголовок ") + header.join(u';') + u'.');
            headerSeen = true;
            continue;
        }
        if (fields.size() != header.size())
            rejectLine(number, QStringLiteral("ожидается полей: %1, получено: %2.").arg(header.size()).arg(fields.size()));
        rows.push_back({number, fields});
    }
    if (!headerSeen)
        throw UserError(QStringLiteral("Файл пуст: ожидается заголовок ") + header.join(u';') + u'.');
    return rows;
}

QString csvLine(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        // A field is quoted only when it holds ";", a quote or a line break; a"b is written as
        // "a""b".
        if (f.contains(u';') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r'))
            out << QStringLiteral("\"") + QString(f).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QStringLiteral("\"");
        else
            out << f;
    }
    return out.join(u';');
}

std::optional<Moment> parseCsvMoment(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The short-date form is tried first, then the general parse; blank text gives nullopt before
    // either.
    if (auto m = Moment::parseShortDate(t))
        return m;
    return Moment::parse(t);
}

} // namespace tabu::deviations
