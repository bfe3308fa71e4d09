/*
 * Holds an INI file as a list of its lines, so lines not edited are written back exactly as read,
 * comments and order included. reload reads the file and parse sorts each line into a section
 * header, a key or other text, decoding each line as UTF-8 or else Windows-1251. Lookups scan that
 * list case-insensitively and take the first match. Writes change the list, mark edited lines
 * dirty and, when autoSave_ is set, save at once through writeFileAtomically with mode 0600; a
 * file that failed to read is never saved over.
 */
#include "base/inifile.h"

#include "base/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "base/files.h"
#include <QStringDecoder>

#include <cerrno>
#include <optional>
#include <cstring>
#include <sys/stat.h>


namespace tabu {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line: UTF-8 when it is valid UTF-8, else Windows-1251.
QString decodeLine(const QByteArray &line)
{
    // A stateless decoder per line: a line that is not valid UTF-8 is decoded again whole as
    // Windows-1251, so one file can mix both.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    return fromCp1251(line);
}

// The first control character of a name or value (a tab is allowed), if any.
std::optional<QChar> controlCharacter(const QString &s)
{
    // Control characters cannot be read back inside a line, so names and values holding one are
    // refused.
    for (const QChar c : s)
        if (c != u'\t' && c.category() == QChar::Other_Control)
            return c;
    return std::nullopt;
}

QString describe(QChar c)
{
    // The code point as four upper-case hex digits, e.g. 0x1b gives "U+001B".
    return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

QString unquote(QString v)
{
    v = v.trimmed();
    // Quotes are removed only when both ends carry the same kind; "'a" stays as it is.
    if (v.size() >= 2 && ((v.front() == u'"' && v.back() == u'"') || (v.front() == u'\'' && v.back() == u'\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniFile::IniFile(const QString &path, bool mustExist) : path_(path), mustExist_(mustExist)
{
    // The constructor reads at once; any failure is left in error_ for the caller.
    reload();
}

bool IniFile::reload()
{
    error_.clear();
    lines_.clear();
    readFailed_ = false;
    // An empty path keeps the settings in memory only.
    if (path_.isEmpty())
        return true;
    auto fail = [&](const QString &why) {
        error_ = why;
        readFailed_ = true;
        lines_.clear();
        return false;
    };
    // Checked before opening: a device (/dev/zero), a FIFO or a folder is never read.
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0) {
        // A file that need not exist reads as empty with no error, and the first save creates it.
        if (errno == ENOENT && !mustExist_)
            return true;
        return fail(errno == ENOENT ? QStringLiteral("файл не найден") : QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("это не обычный файл"));
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    // The size is checked on what is read, not only on what stat said.
    const QByteArray bytes = f.read(kMaxSize + 1);
    if (bytes.size() > kMaxSize)
        return fail(QStringLiteral("файл больше %1 КБ").arg(kMaxSize / 1024));
    if (f.error() != QFileDevice::NoError)
        return fail(f.errorString());
    // parse sets error_ and returns false; fail then marks the read as failed and drops the partly
    // parsed lines.
    return parse(bytes) || fail(error_);
}

bool IniFile::parse(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // A final newline leaves an empty last piece, dropped so saving, which ends each line with
    // "\n", gives back the same text.
    QList<QByteArray> rows = data.split('\n');
    if (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    QString section;
    int number = 0;
    for (QByteArray raw : rows) {
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString row = decodeLine(raw);
        Line line;
        line.raw = row;
        const QString t = row.trimmed();
        // Tested on the trimmed line, so "[a]b" is not a section.
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            line.kind = Line::Section;
            line.name = t.mid(1, t.size() - 2).trimmed();
        } else if (!t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#') && t.contains(u'=')) {
            // The first "=" splits: "a = b=c" gives key "a", value "b=c".
            const qsizetype eq = t.indexOf(u'=');
            line.kind = Line::Key;
            line.name = t.left(eq).trimmed();
            line.value = unquote(t.mid(eq + 1));
        }
        // Set before the check so a key's message names its own section.
        if (line.kind == Line::Section)
            section = line.name;
        // Other lines are not checked; they are only kept.
        const auto bad = line.kind == Line::Other ? std::nullopt : controlCharacter(line.name + line.value);
        if (bad) {
            error_ = line.kind == Line::Section
                         ? QStringLiteral("строка %1: управляющий символ %2 в имени раздела [%3]")
                               .arg(number).arg(describe(*bad), line.name)
                         : QStringLiteral("строка %1: управляющий символ %2 в ключе \"%3\" раздела [%4]")
                               .arg(number).arg(describe(*bad), line.name, section);
            return false;
        }
        lines_.push_back(std::move(line));
    }
    return true;
}

qsizetype IniFile::findSection(const QString &section) const
{
    // With repeated section names the first one wins; later ones are never reached by name.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].name, section))
            return qsizetype(i);
    return -1;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString &key) const
{
    for (size_t i = size_t(sectionLine) + 1; i < lines_.size(); ++i) {
        // A key's search ends at the next header, so keys are found only in their own section.
        if (lines_[i].kind == Line::Section)
            break;
        if (lines_[i].kind == Line::Key && sameName(lines_[i].name, key))
            return qsizetype(i);
    }
    return -1;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const auto &l : lines_)
        if (l.kind == Line::Section)
            out << l.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const qsizetype s = findSection(section);
    if (s < 0)
        return out;
    for (size_t i = size_t(s) + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
        if (lines_[i].kind == Line::Key)
            out << lines_[i].name;
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return def;
    const qsizetype k = findKey(s, key);
    // An empty value reads as the default, as a missing key does.
    return k < 0 || lines_[size_t(k)].value.isEmpty() ? def : lines_[size_t(k)].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    bool ok = false;
    int r;
    // "$1F" and "0x1F" both read as 31. A value that does not parse whole, like "12abc", gives
    // def.
    if (v.startsWith(u'$'))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(u"0x", Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok, 10);
    return ok ? r : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString v = readString(section, key).trimmed();
    // "true" and "false" in any case, else an integer with nonzero meaning true; "yes" or an empty
    // value gives def.
    if (sameName(v, QStringLiteral("true")))
        return true;
    if (sameName(v, QStringLiteral("false")))
        return false;
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i != 0 : def;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Line breaks would split the entry into lines that read back differently.
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    // Other control characters could not be read back at all.
    if (const auto bad = controlCharacter(section + key + clean)) {
        error_ = QStringLiteral("управляющий символ %1 в ключе \"%2\" раздела [%3]").arg(describe(*bad), key, section);
        return false;
    }
    qsizetype s = findSection(section);
    if (s < 0) {
        // A blank line is put before a new section unless the list is empty or already ends with a
        // blank line.
        if (!lines_.empty() && !(lines_.back().kind == Line::Other && lines_.back().raw.trimmed().isEmpty()))
            lines_.push_back(Line{});
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.dirty = true;
        lines_.push_back(head);
        // A new section goes at the end of the list.
        s = qsizetype(lines_.size()) - 1;
    }
    const qsizetype k = findKey(s, key);
    if (k >= 0) {
        Line &l = lines_[size_t(k)];
        // An unchanged value that was already saved writes nothing; one still dirty after a failed
        // save is saved again.
        if (l.value == clean && !l.dirty)
            return true;
        l.value = clean;
        l.dirty = true;
    } else {
        // After the last key of the section (or right after its header).
        size_t at = size_t(s) + 1;
        for (size_t i = size_t(s) + 1; i < lines_.size() && lines_[i].kind != Line::Section; ++i)
            if (lines_[i].kind == Line::Key)
                at = i + 1;
        Line l;
        l.kind = Line::Key;
        l.name = key;
        l.value = clean;
        l.dirty = true;
        lines_.insert(lines_.begin() + qsizetype(at), l);
    }
    // Without autosave the change stays in memory and counts as success.
    return changed();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return true;
    const qsizetype k = findKey(s, key);
    if (k < 0)
        return true;
    // Only the first matching key is removed; a later duplicate becomes the one read.
    lines_.erase(lines_.begin() + k);
    return changed();
}

bool IniFile::eraseSection(const QString &section)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return true;
    size_t end = size_t(s) + 1;
    while (end < lines_.size() && lines_[end].kind != Line::Section)
        ++end;
    // Removes the header and every line up to the next header, comments included.
    lines_.erase(lines_.begin() + s, lines_.begin() + qsizetype(end));
    return changed();
}

bool IniFile::changed()
{
    return autoSave_ ? save() : true;
}

QString IniFile::text() const
{
    QString out;
    for (const auto &l : lines_) {
        // Dirty lines are rebuilt from name and value, losing their original spacing and quotes.
        if (!l.dirty)
            out += l.raw;
        else if (l.kind == Line::Section)
            out += u'[' + l.name + u']';
        else
            out += l.name + u'=' + l.value;
        out += u'\n';
    }
    return out;
}

bool IniFile::save()
{
    if (path_.isEmpty())
        return true;
    // What could not be read is not replaced by what little is known of it.
    if (readFailed_)
        return false;
    error_.clear();
    const QFileInfo info(path_);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        error_ = QStringLiteral("Не удалось создать папку ") + info.absolutePath();
        return false;
    }
    const QByteArray data = text().toUtf8();
    // Each save replaces the whole file and sets its mode to 0600.
    if (!writeFileAtomically(path_, data, 0600, &error_))
        return false;
    // Only after a successful write do edited lines take their new text as raw; on failure they
    // stay dirty for the next save.
    for (auto &l : lines_) {
        if (l.dirty) {
            l.raw = l.kind == Line::Section ? u'[' + l.name + u']' : l.name + u'=' + l.value;
            l.dirty = false;
        }
    }
    return true;
}

} // namespace tabu
