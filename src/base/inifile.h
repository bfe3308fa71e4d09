#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tabu {

// A Windows-style INI file: "[Section]" headers and "Key=Value" lines.
// - Read line by line: a line that is valid UTF-8 is UTF-8, any other line is
//   Windows-1251 (files of the old platform), so one stray byte never changes how the
//   rest of the file reads.
// - Only a regular file of at most kMaxSize bytes is read; a key, value or section name
//   with a control character (other than a tab) makes the whole read fail, naming the
//   line, section and key. A file whose read failed is never written over.
// - Sections and keys match case-insensitively (Cyrillic included).
// - Writing keeps comments, blank lines and the order of everything else; a new key
//   goes after the last key of its section, a new section at the end.
// - Written as UTF-8 through a temporary file renamed into place, mode 0600 (the file
//   holds scrambled database passwords).
class IniFile {
public:
    IniFile() = default;
    // Opens (reads) the file; a missing file is an empty INI that is created on the
    // first write, unless mustExist (a file the user named): then it is an error.
    explicit IniFile(const QString &path, bool mustExist = false);

    static constexpr qint64 kMaxSize = 1024 * 1024;

    const QString &path() const { return path_; }
    // Whether the last read or write failed, and why (the text does not repeat the path).
    bool hasError() const { return !error_.isEmpty(); }
    const QString &errorText() const { return error_; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // A key that is missing or has an empty value gives the default.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Integers read as the old platform did: a value that is not an integer (decimal or
    // "0x"/"$" hex) gives the default.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // "1"/"0" (any non-zero integer is true); "true"/"false" are accepted too.
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    // Each write saves the file at once (as the old platform's INI calls did) unless
    // autosave is off; then call save().
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    void setAutoSave(bool on) { autoSave_ = on; }
    bool save();
    bool reload();

    // The whole text as it would be written.
    QString text() const;

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        QString raw;     // original text for Other lines and unchanged lines
        QString name;    // section name or key
        QString value;   // key value
        bool dirty = false;
    };

    bool parse(const QByteArray &bytes);
    qsizetype findSection(const QString &section) const;
    qsizetype findKey(qsizetype sectionLine, const QString &key) const;
    bool changed();

    QString path_;
    QString error_;
    std::vector<Line> lines_;
    bool autoSave_ = true;
    bool mustExist_ = false;
    bool readFailed_ = false;
};

} // namespace tabu
