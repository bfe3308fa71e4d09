/*
 * Reads an .xlsx workbook, from a path or from bytes in memory, into a Workbook. readWorkbook
 * checks the first bytes and opens the zip with libzip. Package indexes and vets the entry names,
 * and each Xml streams one part through an EntryDevice that counts unpacked bytes against
 * ReadLimits. BookReader finds the workbook part through the root relationships, then reads styles
 * and shared strings, then workbook.xml, then each sheet, and finally the defined names. Failures
 * inside are thrown as small structs (Damaged, TooBig, OddPath, NotXlsx), and guarded() turns each
 * one into a UserError that names the file.
 */
#include "xlsx/reader.h"

#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <zip.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tabu::xlsx {

// Direct access to the model for the reader: cells with a known style number, and names
// as a file has them (which need not follow the rules for names defined in code).
struct ReaderAccess {
    // Hands the cell and the style number taken from the file's cellXfs list to Sheet::putCell.
    static void put(Sheet &s, CellRef at, const Value &v, StyleId style) { s.putCell(at, &v, &style); }
    // Appends to the workbook's name list in file order, without going through addName-style
    // checks.
    static void addName(Workbook &b, DefinedName n) { b.names_.push_back(std::move(n)); }
    // Sheet::setMerges throws std::invalid_argument for areas it refuses; readSheet reports that
    // as overlapping merged areas.
    static void setMerges(Sheet &s, std::vector<Range> merges) { s.setMerges(std::move(merges)); }
};

namespace {

// Example: serial 0 in a 1904 workbook with a date style becomes Moment::fromDays(1462).
constexpr double kDays1904 = 1462;   // 1904-01-01 counted from 1899-12-30
// readCell treats any longer formula text as a damaged file.
constexpr qsizetype kMaxFormulaLength = 8192;   // the spreadsheet's own limit

// What goes wrong inside; readWorkbook() turns each into a message naming the file.
struct Damaged {
    // Text placed after the file name in guarded()'s message.
    QString detail;
};
struct TooBig {
    // The byte limit that was passed, or -1 when the cell budget (maxCells) ran out; guarded()
    // picks its message by the sign.
    qint64 limitBytes;
};
struct OddPath {
    // The entry name or relationship target that was refused, quoted back to the user.
    QString name;
};
struct NotXlsx {
    // True when the header matched the compound-file signature; false for anything else that does
    // not start with "PK".
    bool legacy;
};

// Marked noreturn so that callers can rely on control not coming back, as readWorkbook does after
// a failed sheet lookup.
[[noreturn]] void damaged(const QString &detail)
{
    throw Damaged{detail};
}

// Only "1" and "true" count; a missing attribute (an empty view), "0", "false" or any other text
// gives false.
bool boolAttr(QStringView v)
{
    return v == u"1" || v == u"true";
}

// Copies the trimmed text into a local ASCII buffer and parses it with std::from_chars, which does
// not depend on the locale. The whole text must be consumed. " 2 " gives 2, "+7" gives 7 and
// "1.5e3" gives 1500, while "1,5", "12abc", an empty text and any non-ASCII character give
// std::nullopt.
std::optional<double> parseDouble(QStringView text)
{
    char buf[64];
    QStringView t = text.trimmed();
    // A 64-byte buffer holds at most 63 characters; longer text is refused rather than cut short.
    if (t.isEmpty() || t.size() >= qsizetype(sizeof buf))
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c > 127)
            return std::nullopt;
        buf[i] = char(c);
    }
    const char *first = buf;
    const char *last = buf + t.size();
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (*first == '+')
        ++first;
    double v = 0;
    const auto res = std::from_chars(first, last, v);
    // A parse that stops early, as in "3.5x", is refused.
    if (res.ec != std::errc() || res.ptr != last)
        return std::nullopt;
    return v;
}

// Trims the text and parses it in base 10. Empty text (a missing attribute) and trailing junk give
// std::nullopt, so callers fall back through value_or.
std::optional<int64_t> parseInt(QStringView text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Texts keep characters that XML cannot carry as "_xHHHH_"; a literal "_x" sequence is
// itself written "_x005F_xHHHH_".
QString decodeEscapes(QString s)
{
    // Most texts hold no escape at all; they are returned unchanged without building a copy.
    if (!s.contains(u"_x"))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // An escape is exactly seven characters, "_xHHHH_". "_x000D_" becomes U+000D. Bad hex
        // digits leave the characters as they are. In "_x005F_x0041_" the first escape gives '_'
        // and the scan resumes at "x0041_", which does not start with '_', so the result is the
        // literal "_x0041_".
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                // Four hex digits give at most 0xFFFF, so the char16_t cast loses nothing.
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// ---------------------------------------------------------------- the zip container

class Package;

// One entry, unpacked as it is read, counting against the limits.
class EntryDevice : public QIODevice {
public:
    // Takes ownership of zf and opens itself read-only at once, so QXmlStreamReader can read from
    // it straight away.
    EntryDevice(Package &pkg, zip_file_t *zf, QString name) : pkg_(pkg), zf_(zf), name_(std::move(name))
    {
        open(QIODevice::ReadOnly);
    }
    // Closes the entry handle it owns.
    ~EntryDevice() override
    {
        if (zf_)
            zip_fclose(zf_);
    }
    // The unpacked stream cannot seek; QXmlStreamReader only reads forward.
    bool isSequential() const override { return true; }

    // After the XML reader stopped: the reason when it was the container's.
    void rethrow() const;

protected:
    // Unpacks the next chunk and counts it; the first failure is recorded and every later call
    // returns -1.
    qint64 readData(char *data, qint64 maxlen) override;
    // The device is read-only; every write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The Package must outlive this device, because each read is counted through it.
    Package &pkg_;
    // Owned; closed in the destructor.
    zip_file_t *zf_;
    // The part name, used in error messages.
    QString name_;
    // Bytes unpacked so far from this entry alone.
    qint64 read_ = 0;
    // Set once a limit is passed; readData then keeps failing and rethrow() reports TooBig.
    bool tooBig_ = false;
    // libzip's message for a failed read; when it is non-empty, readData keeps failing.
    QString zipError_;
};

class Package {
public:
    // zip_ owns the archive from the first member initializer onward, so it is discarded even if
    // the constructor body throws. The body checks the entry count, vets every name and builds a
    // lowercase index. Two names that differ only in case, such as "a.xml" and "A.xml", reject the
    // whole file.
    Package(zip_t *za, const ReadLimits &limits) : zip_(za, &zip_discard), za_(za), limits_(limits)
    {
        const zip_int64_t n = zip_get_num_entries(za_, 0);
        if (n < 0)
            damaged(QStringLiteral("оглавление архива не читается"));
        // The entry count is checked before any name is read.
        if (n > limits_.maxEntries)
            damaged(QStringLiteral("слишком много элементов в архиве (%1)").arg(n));
        for (zip_int64_t i = 0; i < n; ++i) {
            // ZIP_FL_ENC_RAW returns the name bytes as stored; they are decoded here as UTF-8.
            const char *raw = zip_get_name(za_, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!raw)
                damaged(QStringLiteral("имя элемента %1 не читается").arg(i));
            const QString name = QString::fromUtf8(raw);
            checkEntryName(name, raw);
            // Keys are lowercase, so has() and open() find parts regardless of the case used in
            // relationship targets.
            const QString key = name.toLower();
            if (entries_.contains(key))
                throw OddPath{name};
            entries_.insert(key, zip_uint64_t(i));
        }
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // Case-insensitive, like every lookup in entries_.
    bool has(const QString &name) const { return entries_.contains(name.toLower()); }

    // Refuses encrypted parts. It also refuses a part whose declared size is over maxPartBytes
    // before unpacking anything. The declared size is only a first check: EntryDevice counts the
    // bytes actually unpacked.
    std::unique_ptr<EntryDevice> open(const QString &name)
    {
        const auto it = entries_.constFind(name.toLower());
        if (it == entries_.constEnd())
            damaged(QStringLiteral("нет части %1").arg(name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za_, it.value(), 0, &st) != 0)
            damaged(QStringLiteral("часть %1 не читается").arg(name));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            damaged(QStringLiteral("часть %1 зашифрована").arg(name));
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limits_.maxPartBytes))
            throw TooBig{limits_.maxPartBytes};
        zip_file_t *zf = zip_fopen_index(za_, it.value(), 0);
        if (!zf)
            damaged(QStringLiteral("часть %1 не читается (%2)")
                        .arg(name, QString::fromUtf8(zip_error_strerror(zip_get_error(za_)))));
        // The device keeps a reference to this Package; every Xml built on it lives inside
        // BookReader methods, and the Package outlives those.
        return std::make_unique<EntryDevice>(*this, zf, name);
    }

    // Counts unpacked bytes; false once a limit is passed.
    bool account(qint64 partBytes, qint64 n)
    {
        // total_ grows across every entry of the package, while partBytes is the running count for
        // the current entry. With maxPartBytes at 10 MiB, the read that takes one entry to 10 MiB
        // + 1 byte returns false.
        total_ += n;
        return partBytes <= limits_.maxPartBytes && total_ <= limits_.maxTotalBytes;
    }
    // Chooses which limit to report: the per-part limit when this entry passed it, otherwise the
    // total.
    qint64 limitFor(qint64 partBytes) const
    {
        return partBytes > limits_.maxPartBytes ? limits_.maxPartBytes : limits_.maxTotalBytes;
    }
    const ReadLimits &limits() const { return limits_; }

private:
    // Entry names that no spreadsheet program writes and that would mean something else
    // to a tool extracting the archive: the whole file is refused.
    static void checkEntryName(const QString &name, const char *raw)
    {
        // Refuses empty names, absolute paths, backslashes and drive letters such as "C:". It also
        // refuses names whose raw byte length differs from their UTF-8 re-encoding; this happens,
        // for example, when invalid bytes were decoded as replacement characters.
        if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\')
            || (name.size() >= 2 && name[1] == u':') || std::strlen(raw) != size_t(name.toUtf8().size()))
            throw OddPath{name};
        // Control characters anywhere in the name also reject the file.
        for (QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                throw OddPath{name};
        // A "." or ".." segment anywhere in the path rejects the file, even when it would resolve
        // inside the archive.
        for (const auto seg : QStringView(name).split(u'/'))
            if (seg == u".." || seg == u".")
                throw OddPath{name};
    }

    // Owns the archive and calls zip_discard on destruction, whether reading succeeded or not.
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip_;
    // The same archive as a plain pointer, for libzip calls.
    zip_t *za_;
    ReadLimits limits_;
    // Lowercased entry name mapped to its index in the archive.
    QHash<QString, zip_uint64_t> entries_;
    // Unpacked bytes summed over every entry opened.
    qint64 total_ = 0;
};

// When this returns -1, QXmlStreamReader stops with an error. Xml::finish then calls rethrow() so
// that the real cause, a limit or an unpack error, is reported instead of a markup error. Bytes
// already copied into data by the failing call are dropped.
qint64 EntryDevice::readData(char *data, qint64 maxlen)
{
    if (tooBig_ || !zipError_.isEmpty())
        return -1;
    const zip_int64_t n = zip_fread(zf_, data, zip_uint64_t(maxlen));
    if (n < 0) {
        zipError_ = QString::fromUtf8(zip_error_strerror(zip_file_get_error(zf_)));
        return -1;
    }
    read_ += n;
    if (!pkg_.account(read_, n)) {
        tooBig_ = true;
        return -1;
    }
    return n;
}

// Does nothing when the device itself did not fail, so finish() goes on to report the XML error.
void EntryDevice::rethrow() const
{
    if (tooBig_)
        throw TooBig{pkg_.limitFor(read_)};
    if (!zipError_.isEmpty())
        damaged(QStringLiteral("часть %1 не распаковывается (%2)").arg(name_, zipError_));
}

// ---------------------------------------------------------------- XML parts

// Streams one part; refuses document type declarations (no part of a workbook has one,
// and they are how entity expansion attacks come in).
class Xml {
public:
    // Opening the part may already throw: a missing part is Damaged, an oversized one is TooBig.
    // Namespace processing lets relId() match attributes by namespace URI instead of by prefix.
    Xml(Package &pkg, const QString &part) : part_(part), dev_(pkg.open(part))
    {
        r_.setDevice(dev_.get());
        r_.setNamespaceProcessing(true);
    }

    // Next token; false at the end of the document. Errors throw.
    bool next()
    {
        // Any error left on the reader is reported on reaching the end; a clean end just returns
        // false.
        if (r_.atEnd()) {
            finish();
            return false;
        }
        const auto t = r_.readNext();
        // A DTD or an entity reference is refused as soon as it is read.
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            damaged(QStringLiteral("часть %1 содержит объявление типа документа").arg(part_));
        // Invalid covers both malformed markup and a device that stopped with -1. The token that
        // brought the reader to its end, normally EndDocument, is not handed to the caller.
        if (t == QXmlStreamReader::Invalid || r_.atEnd()) {
            finish();
            return false;
        }
        // Attributes are cached at each start element; attr() keeps returning them until the next
        // start element.
        if (t == QXmlStreamReader::StartElement)
            attrs_ = r_.attributes();
        return true;
    }

    bool isStart(QStringView name) const { return r_.isStartElement() && r_.name() == name; }
    bool isEnd(QStringView name) const { return r_.isEndElement() && r_.name() == name; }
    // An attribute (without a namespace) of the element just started; empty when missing.
    QStringView attr(QStringView name) const
    {
        // A missing attribute and an empty one look the same. The view points into attrs_, so
        // callers copy it (toString) or use it before the next start element replaces them.
        for (const auto &a : attrs_)
            if (a.name() == name && a.namespaceUri().isEmpty())
                return a.value();
        return {};
    }
    bool hasAttr(QStringView name) const
    {
        for (const auto &a : attrs_)
            if (a.name() == name && a.namespaceUri().isEmpty())
                return true;
        return false;
    }
    // An attribute in the relationships namespace (r:id), whatever its prefix.
    QStringView relId() const
    {
        // Matches any namespace URI ending in "relationships", whatever prefix the file binds to
        // it.
        for (const auto &a : attrs_)
            if (a.name() == u"id" && a.namespaceUri().endsWith(u"relationships"))
                return a.value();
        return {};
    }
    QXmlStreamReader &reader() { return r_; }
    const QString &part() const { return part_; }

    // The text up to the end of the current element (child elements' text included).
    QString text()
    {
        QString s;
        int depth = 1;
        while (depth > 0 && next()) {
            if (r_.isCharacters())
                s += r_.text();
            else if (r_.isStartElement())
                ++depth;
            else if (r_.isEndElement())
                --depth;
        }
        return s;
    }

private:
    // The container's reason is checked first, so a size or unpack failure is not reported as
    // broken markup.
    void finish()
    {
        if (!r_.hasError())
            return;
        dev_->rethrow();
        damaged(QStringLiteral("ошибка разметки в части %1, строка %2: %3")
                    .arg(part_)
                    .arg(r_.lineNumber())
                    .arg(r_.errorString()));
    }

    QString part_;
    std::unique_ptr<EntryDevice> dev_;
    QXmlStreamReader r_;
    QXmlStreamAttributes attrs_;   // kept const: iterating never copies them
};

// The folder of a part: "xl/" for "xl/workbook.xml".
QString folderOf(const QString &part)
{
    // "xl/worksheets/sheet1.xml" gives "xl/worksheets/"; a name without a slash gives an empty
    // folder, which stands for the package root.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target as a part name inside the package. Targets that leave the package
// (other files, "..", web addresses) are refused.
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    // A colon refuses web addresses and drive letters alike. Targets that start with '/' count
    // from the root; others count from the source part's folder. From "xl/workbook.xml",
    // "worksheets/s1.xml" becomes "xl/worksheets/s1.xml", and "../docProps/app.xml" becomes
    // "docProps/app.xml". "../../x" climbs above the root and is refused. Empty and "." segments
    // are dropped, so "xl//a" becomes "xl/a".
    if (target.isEmpty() || target.contains(u'\\') || target.contains(u':') || target.contains(QChar(0)))
        throw OddPath{target};
    QString joined = target.startsWith(u'/') ? target.mid(1) : folderOf(sourcePart) + target;
    QStringList out;
    for (const QString &seg : joined.split(u'/')) {
        if (seg.isEmpty() || seg == u".")
            continue;
        if (seg == u"..") {
            if (out.isEmpty())
                throw OddPath{target};
            out.removeLast();
            continue;
        }
        out.append(seg);
    }
    if (out.isEmpty())
        throw OddPath{target};
    return out.join(u'/');
}

// One relationship as read by readRels.
struct Relationship {
    QString type;
    QString target;   // resolved part name; empty for an external target
};

// The relationships of a part, by id; none when the part has no relationships part.
QHash<QString, Relationship> readRels(Package &pkg, const QString &sourcePart)
{
    // The relationships part of "xl/workbook.xml" is "xl/_rels/workbook.xml.rels"; for the root
    // (an empty source) it is "_rels/.rels". A non-external relationship without a Target fails in
    // resolveTarget and rejects the file. A repeated Id replaces the earlier entry.
    QHash<QString, Relationship> rels;
    const QString relsPart = folderOf(sourcePart) + QStringLiteral("_rels/")
                             + sourcePart.mid(folderOf(sourcePart).size()) + QStringLiteral(".rels");
    if (!pkg.has(relsPart))
        return rels;
    Xml x(pkg, relsPart);
    while (x.next()) {
        if (!x.isStart(u"Relationship"))
            continue;
        Relationship r;
        r.type = x.attr(u"Type").toString();
        if (x.attr(u"TargetMode") != u"External")
            r.target = resolveTarget(sourcePart, x.attr(u"Target").toString());
        rels.insert(x.attr(u"Id").toString(), r);
    }
    return rels;
}

// Skips external relationships. When several relationships match, the one returned follows the
// hash's iteration order.
const Relationship *findRelOfType(const QHash<QString, Relationship> &rels, QStringView typeSuffix)
{
    for (const auto &r : rels)
        if (r.type.endsWith(typeSuffix) && !r.target.isEmpty())
            return &r;
    return nullptr;
}

// ---------------------------------------------------------------- number formats

QString builtinFormat(int id)
{
    // Codes for the built-in format numbers; ids not listed here get an empty code, the same as 0.
    switch (id) {
    case 0: return {};
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: return QStringLiteral("mm-dd-yy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

// How a number with a given format is read: as a plain number, a calendar date, or a time of day
// or duration.
enum class DateKind : uint8_t { None, Date, Time };

// A format shows a date when, outside quoted text, escaped characters and [colour] or
// [$-locale] brackets, its first section holds d, y or a month m; a time of day or a
// duration when it holds only h, s and minutes m ([h], [mm] and [ss] count).
DateKind dateKindOfFormat(QStringView code)
{
    // Traces: "d-mmm-yy" returns Date at 'd'. "h:mm" sets both time and month, and time wins,
    // giving Time. "mm" alone is Date. "[h]:mm:ss" is Time. "[Red]0.00" is None. "General" has
    // none of the letters, so None. In "0.00;d" the scan stops at ';', so the result is None.
    bool inQuote = false;
    bool time = false;
    bool month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (inQuote) {
            if (c == u'"')
                inQuote = false;
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            inQuote = true;
            continue;
        case u'\\':
        case u'_':
        case u'*':
            ++i;
            continue;
        case u';':
            i = code.size();
            continue;
        case u'[': {
            // An unclosed '[' makes the whole format count as no date.
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                return DateKind::None;
            const QStringView inner = code.mid(i + 1, end - i - 1);
            // Only a bracket holding one of h, m or s repeated, such as "[h]" or "[mm]", marks
            // elapsed time; "[Red]" and "[$-409]" are skipped.
            if (!inner.isEmpty() && QStringLiteral("hHmMsS").contains(inner[0])
                && inner.count(inner[0]) == inner.size())
                time = true;
            i = end;
            continue;
        }
        default:
            break;
        }
        // The first d or y decides at once, so a date letter anywhere in the first section wins
        // over any time letter.
        const char16_t l = c.toLower().unicode();
        if (l == u'd' || l == u'y')
            return DateKind::Date;
        if (l == u'h' || l == u's')
            time = true;
        else if (l == u'm')
            month = true;   // minutes when the format also has hours or seconds
    }
    if (time)
        return DateKind::Time;
    return month ? DateKind::Date : DateKind::None;
}

// Time is tested first because ids 18–21 also fall inside 14–22; 22 therefore stays a date.
DateKind builtinDateKind(int id)
{
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    return DateKind::None;
}

// ---------------------------------------------------------------- the workbook

struct XfInfo {
    // The workbook's style id for this cellXfs entry.
    StyleId style = 0;
    // How numbers with this style are turned into values in readCell.
    DateKind date = DateKind::None;
};

// The caller stands on <is> or <si>, and the loop consumes through its end. Escapes are decoded
// once, after all runs are joined. For example,
// <si><r><t>ab</t></r><r><t>c</t></r><rPh><t>x</t></rPh></si> gives "abc".
QString readCellText(Xml &x)
{
    // <is> or <si>: plain <t>, or rich-text runs <r><t>..</t></r>; phonetic runs <rPh> are
    // a reading aid, not part of the text.
    QString s;
    int depth = 1;
    int phonetic = 0;
    bool inT = false;
    while (depth > 0 && x.next()) {
        auto &r = x.reader();
        if (r.isStartElement()) {
            ++depth;
            if (r.name() == u"rPh")
                ++phonetic;
            else if (r.name() == u"t")
                inT = true;
        } else if (r.isEndElement()) {
            --depth;
            if (r.name() == u"rPh")
                --phonetic;
            else if (r.name() == u"t")
                inT = false;
        } else if (r.isCharacters() && inT && phonetic == 0) {
            s += r.text();
        }
    }
    return decodeEscapes(s);
}

// Builds one Workbook from a Package. xfs_ and strings_ are indexed by position in the styles and
// shared-strings parts, and cells refer to them by those numbers. cells_ counts cells, column
// entries and merged areas across all sheets against maxCells.
class BookReader {
public:
    BookReader(Package &pkg) : pkg_(pkg) {}

    Workbook read()
    {
        // Used when the root relationships name no office document.
        QString bookPart = QStringLiteral("xl/workbook.xml");
        // An empty source part makes readRels read "_rels/.rels".
        const auto rootRels = readRels(pkg_, QString());
        if (const Relationship *r = findRelOfType(rootRels, u"/officeDocument"))
            bookPart = r->target;
        if (!pkg_.has(bookPart))
            damaged(QStringLiteral("нет части %1").arg(bookPart));
        const auto rels = readRels(pkg_, bookPart);

        // Styles are read before any sheet, because cells look up xfs_. Without a styles part
        // every cell gets style 0 and no number becomes a date.
        if (const Relationship *r = findRelOfType(rels, u"/styles"); r && pkg_.has(r->target))
            readStyles(r->target);
        // Shared strings are read before any sheet too, because cells of type "s" index into
        // strings_.
        if (const Relationship *r = findRelOfType(rels, u"/sharedStrings"); r && pkg_.has(r->target))
            readStrings(r->target);

        // part stays empty when the sheet's r:id has no worksheet relationship; such a sheet is
        // created without cells.
        struct SheetEntry {
            QString name;
            QString part;
            bool hidden;
        };
        std::vector<SheetEntry> sheets;
        // local is -1 without a localSheetId attribute or when that attribute does not parse.
        struct RawName {
            QString name;
            QString text;
            int local;
        };
        std::vector<RawName> rawNames;
        // When several workbookView elements appear, the last one wins.
        int activeTab = 0;
        {
            Xml x(pkg_, bookPart);
            while (x.next()) {
                if (x.isStart(u"workbookPr")) {
                    book_.date1904 = boolAttr(x.attr(u"date1904"));
                } else if (x.isStart(u"workbookView")) {
                    activeTab = int(parseInt(x.attr(u"activeTab")).value_or(0));
                } else if (x.isStart(u"sheet")) {
                    const QString id = x.relId().toString();
                    const auto it = rels.constFind(id);
                    QString part;
                    if (it != rels.constEnd() && it->type.endsWith(u"/worksheet"))
                        part = it->target;
                    // Both "hidden" and "veryHidden" become a plain hidden sheet.
                    sheets.push_back({x.attr(u"name").toString(), part,
                                      x.attr(u"state") == u"hidden" || x.attr(u"state") == u"veryHidden"});
                } else if (x.isStart(u"definedName")) {
                    const QString name = x.attr(u"name").toString();
                    const int local = x.hasAttr(u"localSheetId")
                                          ? int(parseInt(x.attr(u"localSheetId")).value_or(-1))
                                          : -1;
                    // text() consumes the element through its end; surrounding whitespace is
                    // trimmed off.
                    rawNames.push_back({name, x.text().trimmed(), local});
                }
            }
        }
        if (sheets.empty())
            damaged(QStringLiteral("в книге нет листов"));
        // The sheet count is capped by the same number as the archive's entry count.
        if (qsizetype(sheets.size()) > pkg_.limits().maxEntries)
            damaged(QStringLiteral("слишком много листов (%1)").arg(sheets.size()));

        for (const auto &e : sheets) {
            Sheet *sheet = nullptr;
            try {
                // addSheet throws std::invalid_argument for names it refuses; the file is then
                // reported as damaged.
                sheet = &book_.addSheet(e.name);
            } catch (const std::invalid_argument &) {
                damaged(QStringLiteral("недопустимое имя листа \"%1\"").arg(e.name));
            }
            // sheet is set here, because damaged() above never returns.
            sheet->setHidden(e.hidden);
            // Chart sheets and the like have no cells: they stay empty, keeping their place.
            if (!e.part.isEmpty() && pkg_.has(e.part))
                readSheet(*sheet, e.part);
            else if (!e.part.isEmpty())
                damaged(QStringLiteral("нет части %1").arg(e.part));
        }
        // An activeTab outside the sheet list is ignored, leaving the workbook's own choice.
        if (activeTab >= 0 && activeTab < book_.sheetCount())
            book_.setActiveSheet(activeTab);

        // Names are handled after every sheet exists, so a name can refer to any sheet, and
        // localSheetId is checked against the final count.
        for (const auto &n : rawNames)
            addName(n.name, n.text, n.local);
        return std::move(book_);
    }

private:
    // numFmt elements are looked up as each xf is met, so only formats that come before cellXfs in
    // the part are found. xf elements outside cellXfs (cellStyleXfs) are skipped. The date kind
    // comes from the format code for custom ids and from the id table for built-in ones. Example:
    // numFmtId 164 with code "dd.mm.yyyy" gives Date, and numFmtId 14 gives Date.
    void readStyles(const QString &part)
    {
        QHash<int, QString> custom;
        Xml x(pkg_, part);
        bool inCellXfs = false;
        bool inNumFmts = false;
        while (x.next()) {
            if (x.isStart(u"numFmts")) {
                inNumFmts = true;
            } else if (x.isEnd(u"numFmts")) {
                inNumFmts = false;
            } else if (inNumFmts && x.isStart(u"numFmt")) {
                if (const auto id = parseInt(x.attr(u"numFmtId")))
                    custom.insert(int(*id), x.attr(u"formatCode").toString());
            } else if (x.isStart(u"cellXfs")) {
                inCellXfs = true;
            } else if (x.isEnd(u"cellXfs")) {
                inCellXfs = false;
            } else if (inCellXfs && x.isStart(u"xf")) {
                const int id = int(parseInt(x.attr(u"numFmtId")).value_or(0));
                XfInfo xf;
                const auto it = custom.constFind(id);
                const QString code = it != custom.constEnd() ? it.value() : builtinFormat(id);
                xf.date = it != custom.constEnd() ? dateKindOfFormat(code) : builtinDateKind(id);
                Style s;
                s.numberFormat = code;
                // The code is cut one UTF-16 unit at a time until its UTF-8 form is 127 bytes or
                // less.
                while (s.numberFormat.toUtf8().size() > 127)
                    s.numberFormat.chop(1);
                // The position of this entry in xfs_ is the number that cells carry in their s
                // attribute.
                xf.style = book_.styleId(s);
                xfs_.push_back(xf);
            }
        }
    }

    // The position of each <si> in strings_ is the index that cells of type "s" refer to.
    void readStrings(const QString &part)
    {
        Xml x(pkg_, part);
        while (x.next())
            if (x.isStart(u"si"))
                strings_.push_back(readCellText(x));
    }

    // row and col follow the file's implicit numbering. A row without r follows the previous row,
    // and a cell without r follows the previous cell in the same row, because col resets at each
    // row. Example: <row r="3"><c r="B3"/><c/></row> gives B3, then C3. Merged areas are collected
    // and applied once, after the whole part.
    void readSheet(Sheet &sheet, const QString &part)
    {
        struct SharedFormula {
            QString text;
            CellRef at;
        };
        QHash<int, SharedFormula> shared;
        Xml x(pkg_, part);
        int row = -1;
        int col = -1;
        bool fitToPage = false;
        std::vector<Range> merges;
        PageSetup &page = sheet.pageSetup();
        while (x.next()) {
            auto &r = x.reader();
            if (!r.isStartElement())
                continue;
            const QStringView name = r.name();
            if (name == u"row") {
                if (x.hasAttr(u"r")) {
                    const auto n = parseInt(x.attr(u"r"));
                    // An explicit row number must lie between 1 and kMaxRows; anything else marks
                    // the file damaged.
                    if (!n || *n < 1 || *n > kMaxRows)
                        damaged(QStringLiteral("неверный номер строки в части %1").arg(part));
                    row = int(*n) - 1;
                } else {
                    ++row;
                }
                col = -1;
                // An implicit ++row can reach kMaxRows after row kMaxRows.
                if (row >= kMaxRows)
                    damaged(QStringLiteral("строка за пределами листа в части %1").arg(part));
                // A height is taken when customHeight is true, or when ht is given without any
                // customHeight attribute. With customHeight="0", ht is ignored. Heights outside
                // 0..409 are ignored too.
                if (boolAttr(x.attr(u"customHeight")) || (x.hasAttr(u"ht") && !x.hasAttr(u"customHeight")))
                    if (const auto ht = parseDouble(x.attr(u"ht")); ht && *ht >= 0 && *ht <= 409)
                        sheet.setRowHeight(row, *ht);
                if (boolAttr(x.attr(u"hidden")))
                    sheet.setRowHidden(row, true);
            } else if (name == u"c") {
                // A cell outside any row goes on the first row.
                if (row < 0)
                    row = 0;
                if (x.hasAttr(u"r")) {
                    const auto at = CellRef::parse(x.attr(u"r"));
                    if (!at)
                        damaged(QStringLiteral("неверная ссылка на ячейку \"%1\" в части %2")
                                    .arg(x.attr(u"r").toString(), part));
                    // A cell's own reference overrides the enclosing row's number and sets the
                    // base for the next unnumbered cell.
                    row = at->row;
                    col = at->col;
                } else {
                    ++col;
                }
                // Only an implicit ++col can pass the last column; parse() already limits explicit
                // references.
                if (col >= kMaxCols)
                    damaged(QStringLiteral("ячейка за пределами листа в части %1").arg(part));
                readCell(x, sheet, CellRef(row, col), shared);
            } else if (name == u"col") {
                const auto min = parseInt(x.attr(u"min"));
                const auto max = parseInt(x.attr(u"max"));
                // Column entries that are out of range or reversed are skipped without error.
                if (!min || !max || *min < 1 || *max < *min || *max > kMaxCols)
                    continue;
                // Column settings are kept per column: they count against the cell budget.
                cells_ += *max - *min + 1;
                if (cells_ > pkg_.limits().maxCells)
                    throw TooBig{-1};
                // Widths outside 0..255 are ignored; hidden is applied either way.
                if (const auto w = parseDouble(x.attr(u"width")); w && *w > 0 && *w <= 255)
                    sheet.setColumnWidth(int(*min) - 1, int(*max) - 1, charsFromFileWidth(*w));
                if (boolAttr(x.attr(u"hidden")))
                    sheet.setColumnHidden(int(*min) - 1, int(*max) - 1);
            } else if (name == u"mergeCell") {
                const auto range = Range::parse(x.attr(u"ref"));
                // A merged area must be a valid rectangle of at least two cells.
                if (!range || range->isSingleCell())
                    damaged(QStringLiteral("неверная объединённая область в части %1").arg(part));
                if (++cells_ > pkg_.limits().maxCells)
                    throw TooBig{-1};
                merges.push_back(*range);
            } else if (name == u"pane") {
                const QStringView state = x.attr(u"state");
                if (state == u"frozen" || state == u"frozenSplit") {
                    // The splits are parsed as doubles and truncated. xSplit=1 and ySplit=2 give
                    // freeze(2, 1), that is two rows and one column.
                    const auto xs = parseDouble(x.attr(u"xSplit")).value_or(0);
                    const auto ys = parseDouble(x.attr(u"ySplit")).value_or(0);
                    if (xs >= 0 && ys >= 0 && xs < kMaxCols && ys < kMaxRows)
                        sheet.freeze(int(ys), int(xs));
                }
            } else if (name == u"pageSetUpPr") {
                // fitToPage lives in sheetPr, which comes before pageSetup in the part, so it is
                // known when pageSetup is read.
                fitToPage = boolAttr(x.attr(u"fitToPage"));
            } else if (name == u"pageSetup") {
                page.orientation = x.attr(u"orientation") == u"landscape" ? Orientation::Landscape
                                                                          : Orientation::Portrait;
                // A missing paper size is stored as 0.
                page.paper = int(parseInt(x.attr(u"paperSize")).value_or(0));
                if (fitToPage) {
                    // Fit counts are read only when fitToPage was set; a missing count means 1.
                    page.fitWide = int(parseInt(x.attr(u"fitToWidth")).value_or(1));
                    page.fitTall = int(parseInt(x.attr(u"fitToHeight")).value_or(1));
                }
                page.scale = int(parseInt(x.attr(u"scale")).value_or(100));
            } else if (name == u"pageMargins") {
                // Margins are stored in inches in the file and in centimetres here: 0.75 becomes
                // 1.905. A missing attribute keeps the current margin.
                auto cm = [&](QStringView a, double def) {
                    const auto v = parseDouble(x.attr(a));
                    return v ? *v * 2.54 : def;
                };
                page.margins.left = cm(u"left", page.margins.left);
                page.margins.right = cm(u"right", page.margins.right);
                page.margins.top = cm(u"top", page.margins.top);
                page.margins.bottom = cm(u"bottom", page.margins.bottom);
            } else if (name == u"printOptions") {
                // Only horizontal centring is read.
                page.centerHorizontally = boolAttr(x.attr(u"horizontalCentered"));
            }
        }
        // Overlapping merged areas are refused together, once the whole part is read.
        try {
            ReaderAccess::setMerges(sheet, std::move(merges));
        } catch (const std::invalid_argument &) {
            damaged(QStringLiteral("пересекающиеся объединённые области в части %1").arg(part));
        }
    }

    // Widths in the file include the cell padding (5 pixels at 7 pixels a character for the
    // default font); the model keeps characters, as a spreadsheet program shows them.
    static double charsFromFileWidth(double w)
    {
        // Example: w=8.43 gives px=round(59.01)=59, then (59−5)/7≈7.714, shown as 7.71. Below 12
        // pixels the padding is scaled instead of subtracted: w=1 gives 7/12, shown as 0.58.
        const double px = std::round(w * 7);
        const double chars = px >= 12 ? (px - 5) / 7 : px / 12;
        return std::round(chars * 100) / 100;
    }

    // The caller stands on <c>, and the loop consumes through </c>. <v>, <f> and <is> are read to
    // their own ends by text() or readCellText(). Any other child raises depth, and its end lowers
    // it again. A cell without t is a number.
    template <typename SharedMap>
    void readCell(Xml &x, Sheet &sheet, CellRef at, SharedMap &shared)
    {
        enum class T { Number, Shared, Inline, Str, Bool, Error, Date } type = T::Number;
        const QStringView t = x.attr(u"t");
        if (t == u"s")
            type = T::Shared;
        else if (t == u"inlineStr")
            type = T::Inline;
        else if (t == u"str")
            type = T::Str;
        else if (t == u"b")
            type = T::Bool;
        else if (t == u"e")
            type = T::Error;
        else if (t == u"d")
            type = T::Date;
        // A missing s means style 0. An s that does not parse or is outside xfs_ falls back to the
        // default XfInfo.
        const auto s = x.hasAttr(u"s") ? parseInt(x.attr(u"s")) : std::optional<int64_t>(0);
        XfInfo xf;
        if (s && *s >= 0 && *s < int64_t(xfs_.size()))
            xf = xfs_[size_t(*s)];
        QString v;
        bool haveV = false;
        QString formula;
        bool haveF = false;
        QString inlineText;
        bool haveIs = false;

        int depth = 1;
        while (depth > 0 && x.next()) {
            auto &r = x.reader();
            if (r.isEndElement()) {
                --depth;
                continue;
            }
            if (!r.isStartElement())
                continue;
            if (r.name() == u"v") {
                v = x.text();
                haveV = true;
            } else if (r.name() == u"f") {
                // t and si are taken before text() moves the reader past the element.
                const QString ft = x.attr(u"t").toString();
                const auto si = parseInt(x.attr(u"si"));
                formula = x.text();
                haveF = true;
                if (formula.size() > kMaxFormulaLength)
                    damaged(QStringLiteral("слишком длинная формула в ячейке %1").arg(at.toA1()));
                // The first cell of a shared formula carries the text and is stored with its
                // position. Later cells have an empty <f> and get that text shifted by their
                // offset: a master "A1+1" at B2 gives "A4+1" at B5 through shiftFormula(…, 3, 0).
                // A follower whose master has not been seen keeps an empty formula, so it gets no
                // formula.
                if (ft == u"shared" && si) {
                    if (!formula.isEmpty())
                        shared.insert(int(*si), {formula, at});
                    else if (const auto it = shared.constFind(int(*si)); it != shared.constEnd())
                        formula = shiftFormula(it->text, at.row - it->at.row, at.col - it->at.col);
                }
                // Data-table formulas are dropped, but the cached value is kept.
                if (ft == u"dataTable")
                    haveF = false;
            } else if (r.name() == u"is") {
                inlineText = readCellText(x);
                haveIs = true;
            } else {
                ++depth;
            }
        }

        // Every <c> counts against the cell budget, even one that is not stored.
        if (++cells_ > pkg_.limits().maxCells)
            throw TooBig{-1};

        Value value;
        if (type == T::Shared) {
            // The <v> of a type-"s" cell is an index into strings_; an index outside it marks the
            // file damaged.
            const auto idx = parseInt(v);
            if (!idx || *idx < 0 || *idx >= int64_t(strings_.size()))
                damaged(QStringLiteral("ячейка %1 ссылается на несуществующую строку").arg(at.toA1()));
            value = Value(strings_[size_t(*idx)]);
        } else if (type == T::Inline) {
            // <is> wins; <v> is only a fallback for inline strings.
            value = haveIs ? Value(inlineText) : Value(decodeEscapes(v));
        } else if (type == T::Str) {
            value = Value(decodeEscapes(v));
        } else if (type == T::Bool) {
            value = Value(v.trimmed() == u"1" || v.trimmed() == u"true");
        } else if (type == T::Error) {
            // The error text as written, such as "#N/A".
            value = Value::error(v.trimmed());
        } else if (type == T::Date) {
            // An ISO text Moment::parse cannot read is kept as plain text.
            if (const auto m = Moment::parse(v.trimmed()))
                value = Value(*m);
            else
                value = Value(v);
        } else if (haveV && !v.trimmed().isEmpty()) {
            // Example: in a 1904 workbook, v=0 with a date style gives fromDays(1462); with a time
            // style, v=0.5 gives fromDays(0.5).
            const auto d = parseDouble(v);
            if (!d)
                damaged(QStringLiteral("в ячейке %1 неверное число").arg(at.toA1()));
            // Dates of a 1904 workbook count from 1904; times of day and durations stay on
            // the zero date, as the system keeps them.
            if (xf.date == DateKind::Date)
                value = Value(Moment::fromDays(*d + (book_.date1904 ? kDays1904 : 0)));
            else if (xf.date == DateKind::Time)
                value = Value(Moment::fromDays(*d));
            else
                value = Value(*d);
        }
        // The cached result is kept only when the file had one (<v> or <is>); otherwise the
        // formula gets an empty value.
        if (haveF && !formula.isEmpty())
            value = Value::formula(formula, haveV || haveIs ? value : Value());
        // A cell with no value and style 0 is not stored at all.
        if (!value.isEmpty() || xf.style != 0)
            ReaderAccess::put(sheet, at, value, xf.style);
    }

    // A name that is a cell or a range of one sheet resolves; anything else keeps its text.
    void addName(const QString &name, const QString &text, int local)
    {
        // A quoted sheet name has its doubled apostrophes undone, and '$' signs are dropped before
        // parsing. "'Лист 1'!$A$1:$B$3" resolves to A1:B3 on that sheet. Text without a known
        // sheet, or whose rest is not one range, keeps only its formula text. A localSheetId
        // outside the sheet list becomes -1.
        DefinedName n;
        n.name = name;
        n.formula = text;
        n.localSheet = local >= 0 && local < book_.sheetCount() ? local : -1;
        QString sheetName;
        QStringView rest;
        QStringView t(text);
        if (t.startsWith(u'=')) t = t.mid(1);
        if (t.startsWith(u'\'')) {
            qsizetype i = 1;
            for (; i < t.size(); ++i) {
                if (t[i] == u'\'') {
                    if (i + 1 < t.size() && t[i + 1] == u'\'') {
                        sheetName += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                sheetName += t[i];
            }
            // Without '!' right after the closing quote, rest stays empty and no range is found.
            if (i + 1 < t.size() && t[i + 1] == u'!')
                rest = t.mid(i + 2);
        } else if (const qsizetype bang = t.indexOf(u'!'); bang > 0) {
            sheetName = t.left(bang).toString();
            rest = t.mid(bang + 1);
        }
        const Sheet *sheet = sheetName.isEmpty() ? nullptr : book_.findSheet(sheetName);
        std::optional<Range> range;
        if (sheet) {
            QString plain = rest.toString();
            plain.remove(u'$');
            range = Range::parse(plain);
        }
        if (sheet && range) {
            n.sheet = sheet->index();
            n.range = *range;
        }
        // A print area with a local sheet goes into that sheet's page setup and is not kept as a
        // name; if it does not parse, it is dropped. Without a local sheet it becomes an ordinary
        // name.
        if (name.compare(u"_xlnm.Print_Area", Qt::CaseInsensitive) == 0 && n.localSheet >= 0) {
            if (range)
                book_.sheet(n.localSheet).pageSetup().printArea = *range;
            return;
        }
        if (name.compare(u"_xlnm.Print_Titles", Qt::CaseInsensitive) == 0 && n.localSheet >= 0) {
            // "'Лист'!$1:$3", possibly after column titles "'Лист'!$A:$B,".
            for (const QString &area : text.split(u',')) {
                const qsizetype bang = area.lastIndexOf(u'!');
                QString rows = area.mid(bang + 1);
                rows.remove(u'$');
                const auto parts = rows.split(u':');
                if (parts.size() != 2)
                    continue;
                bool ok1 = false, ok2 = false;
                const int a = parts[0].toInt(&ok1);
                const int b = parts[1].toInt(&ok2);
                if (ok1 && ok2 && a >= 1 && b >= a && b <= kMaxRows) {
                    book_.sheet(n.localSheet).pageSetup().repeatFirstRow = a - 1;
                    book_.sheet(n.localSheet).pageSetup().repeatLastRow = b - 1;
                }
            }
            return;
        }
        ReaderAccess::addName(book_, std::move(n));
    }

    // Outlives every Xml this reader opens.
    Package &pkg_;
    // The workbook being built; read() moves it out.
    Workbook book_;
    // Indexed by a cell's s attribute.
    std::vector<XfInfo> xfs_;
    // Indexed by the <v> of cells of type "s".
    std::vector<QString> strings_;
    // Shared across all sheets, so the budget covers the whole workbook.
    qint64 cells_ = 0;
};

// ---------------------------------------------------------------- entry points

// The first bytes tell a zip container from an old binary workbook (which is also what
// a password-protected .xlsx is).
void sniff(const QByteArray &head)
{
    // Tested before "PK", so a header with this signature gets the message that names the old
    // format and passwords.
    static const char kCompound[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (head.startsWith(QByteArray(kCompound, 8)))
        throw NotXlsx{true};
    // An empty or unreadable header also lands here, as "not an Excel workbook".
    if (!head.startsWith("PK"))
        throw NotXlsx{false};
}

// The Package takes the archive at once, so it is released even when reading throws.
Workbook readPackage(zip_t *za, const ReadLimits &limits)
{
    Package pkg(za, limits);
    BookReader reader(pkg);
    return reader.read();
}

// Only the internal failure types and std::bad_alloc are translated; any other exception passes
// through unchanged.
Workbook guarded(const QString &shownName, const std::function<Workbook()> &body)
{
    const QString shown = QDir::toNativeSeparators(shownName);
    try {
        return body();
    } catch (const NotXlsx &e) {
        if (e.legacy)
            throw UserError(QStringLiteral("Файл \"%1\" не является книгой .xlsx: это книга старого формата "
                                           "(.xls) или книга, защищённая паролем. Сохраните её в формате "
                                           ".xlsx без пароля.").arg(shown));
        throw UserError(QStringLiteral("Файл \"%1\" не является книгой Excel (.xlsx).").arg(shown));
    } catch (const Damaged &e) {
        throw UserError(QStringLiteral("Файл \"%1\" повреждён или не является книгой .xlsx: %2.")
                            .arg(shown, e.detail));
    } catch (const TooBig &e) {
        // A negative limit means the cell budget ran out, not a byte limit.
        if (e.limitBytes < 0)
            throw UserError(QStringLiteral("Файл \"%1\" не прочитан: в нём слишком много ячеек.").arg(shown));
        // The limit is shown in MiB with one decimal: 52428800 bytes gives "50.0".
        throw UserError(QStringLiteral("Файл \"%1\" не прочитан: в распакованном виде он больше "
                                       "допустимого (%2 МБ).")
                            .arg(shown)
                            .arg(double(e.limitBytes) / (1 << 20), 0, 'f', 1));
    } catch (const OddPath &e) {
        throw UserError(QStringLiteral("Файл \"%1\" не прочитан: в нём есть элемент с недопустимым "
                                       "путём \"%2\".")
                            .arg(shown, e.name));
    } catch (const std::bad_alloc &) {
        throw UserError(QStringLiteral("Файл \"%1\" не прочитан: недостаточно памяти.").arg(shown));
    }
}

// Turns a libzip open error code into its text and frees the error structure afterwards.
QString zipOpenError(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString s = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return s;
}

} // namespace

// The file is first opened with POSIX open so that a missing file or lacking permission gets its
// own message; these errors are thrown directly, outside guarded(). Only the first eight bytes are
// read, and the descriptor is closed before zip_open reopens the file by path. ZIP_CHECKCONS asks
// libzip to check the archive's consistency on opening.
Workbook readWorkbook(const QString &path, const ReadLimits &limits)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The encoded name is used for both open() and zip_open().
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        QString reason;
        switch (err) {
        case ENOENT:
        case ENOTDIR:
            reason = QStringLiteral("файл не найден");
            break;
        case EACCES:
        case EPERM:
            reason = QStringLiteral("нет прав на чтение");
            break;
        default:
            reason = QString::fromLocal8Bit(std::strerror(err));
        }
        throw UserError(QStringLiteral("Не удалось открыть файл \"%1\": %2.").arg(shown, reason));
    }
    // Zero-filled; when read() fails, got is not positive and the header is taken as empty.
    char head[8] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    // guarded() converts the separators itself, so it gets the raw path.
    return guarded(path, [&] {
        sniff(QByteArray(head, got > 0 ? int(got) : 0));
        int code = 0;
        zip_t *za = zip_open(encoded.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!za)
            damaged(QStringLiteral("архив не открывается (%1)").arg(zipOpenError(code)));
        return readPackage(za, limits);
    });
}

// The buffer source is created with freep 0, so libzip never frees data. The caller's array stays
// alive for the whole call, which also builds the Workbook. When zip_open_from_source fails, the
// source stays with the caller and is freed here. A source that cannot be created is reported as
// lack of memory.
Workbook readWorkbook(const QByteArray &data, const QString &displayName, const ReadLimits &limits)
{
    return guarded(displayName, [&] {
        sniff(data.left(8));
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t *src = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &err);
        if (!src) {
            zip_error_fini(&err);
            throw std::bad_alloc();
        }
        zip_t *za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!za) {
            const int code = zip_error_code_zip(&err);
            zip_source_free(src);
            zip_error_fini(&err);
            damaged(QStringLiteral("архив не открывается (%1)").arg(zipOpenError(code)));
        }
        zip_error_fini(&err);
        return readPackage(za, limits);
    });
}

} // namespace tabu::xlsx
