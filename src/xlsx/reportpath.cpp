/*
 * Turns a name built from data into a file path inside a given folder, then writes report
 * workbooks there. reportPath filters the characters, trims the ends, cuts the name to a byte
 * limit and checks that the result lands directly in the folder. saveReportWorkbook asks
 * mayWriteOutputFile before it writes.
 */
#include "xlsx/reportpath.h"

#include "base/errors.h"
#include "base/helpers.h"
#include "xlsx/writer.h"

#include <QDir>
#include <QFileInfo>

namespace tabu::xlsx {

namespace {

bool isInvisible(QChar c)
{
    // Control, format and line or paragraph separator characters are invisible in a file name, so
    // they are dropped.
    const auto cat = c.category();
    return cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line
        || cat == QChar::Separator_Paragraph;
}

// Drops the last character, never half of a surrogate pair.
void chopChar(QString &s)
{
    // A low surrogate preceded by a high one is a single character, so both halves are removed
    // together.
    const bool pair = s.size() >= 2 && s.back().isLowSurrogate() && s[s.size() - 2].isHighSurrogate();
    s.chop(pair ? 2 : 1);
}

} // namespace

QString reportPath(const QString &folder, const QString &baseName, const QString &extension,
                   ForbiddenCharsFilter removeForbidden)
{
    if (folder.trimmed().isEmpty())
        throw UserError(QStringLiteral("Не задана папка для отчета."));

    const QString filtered = removeForbidden ? removeForbidden(baseName) : baseName;
    QString name;
    name.reserve(filtered.size());
    for (qsizetype i = 0; i < filtered.size(); ++i) {
        QChar c = filtered[i];
        // Mapping every space kind to a blank first lets the run check below collapse "a\t b" to
        // "a b".
        if (c.isSpace())
            c = u' ';   // line breaks and tabs separate words
        if (c == u'/' || c == u'\\' || isInvisible(c))
            continue;
        // A high surrogate followed by a low one is copied as one character; any other surrogate
        // half is skipped.
        if (c.isSurrogate()) {
            // Keep a proper pair; a lone half is no character.
            if (c.isHighSurrogate() && i + 1 < filtered.size() && filtered[i + 1].isLowSurrogate()) {
                name += c;
                name += filtered[++i];
            }
            continue;
        }
        // A leading blank is never added, and a blank after a blank is skipped.
        if (c == u' ' && (name.isEmpty() || name.back() == u' '))
            continue;
        name += c;
    }
    while (!name.isEmpty() && (name.front() == u'.' || name.front() == u' '))
        name.remove(0, 1);
    auto trimEnd = [&] {
        while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
            name.chop(1);
    };
    trimEnd();
    if (name.isEmpty())
        name = QStringLiteral("без имени");

    QString ext;
    for (QChar c : extension)
        if (c.isLetterOrNumber() && !c.isSurrogate())
            ext += c;
    if (!ext.isEmpty())
        ext.prepend(u'.');
    if (ext.toUtf8().size() > 16)
        throw UserError(QStringLiteral("Недопустимое расширение файла отчета \"%1\".").arg(extension));

    // With ".xlsx" (5 bytes) the room is 250 bytes, which holds 125 Cyrillic letters.
    const qsizetype room = kMaxFileNameBytes - ext.toUtf8().size();
    if (name.toUtf8().size() > room) {
        while (!name.isEmpty() && name.toUtf8().size() > room)
            chopChar(name);
        // The cut can leave a dot or blank at the end, so the end is trimmed again.
        trimEnd();
        if (name.isEmpty())
            name = QStringLiteral("без имени");
    }

    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(dir + u'/' + name + ext);
    // The cleaned path must keep the folder as its parent and the name unchanged.
    if (QFileInfo(path).absolutePath() != dir || QFileInfo(path).fileName() != name + ext)
        throw UserError(QStringLiteral("Имя файла отчета \"%1\" выходит за пределы папки \"%2\".")
                            .arg(name + ext, QDir::toNativeSeparators(dir)));
    return path;
}

QString saveReportWorkbook(const Workbook &book, const QString &folder, const QString &baseName,
                           OutputFileOptions options, Interaction &ui)
{
    const QString path = reportPath(folder, baseName, QStringLiteral("xlsx"), &DelForbidSimbol);
    // When writing is not allowed, an empty path is returned and nothing is written.
    if (!mayWriteOutputFile(path, options, ui))
        return {};
    writeWorkbook(book, path, options);
    return path;
}

} // namespace tabu::xlsx
