#pragma once

#include <QString>

namespace tabu::updater {

// What testing an archive found.
struct ArchiveTest {
    enum Kind {
        Ok,
        CannotOpen, // not readable as an archive of a known format
        Damaged,    // a header or a file's data does not read back (checksums, truncation, password)
        Unsafe,     // an entry would land outside the target folder or is not a plain file, folder or link
    } kind = Ok;
    QString detail;  // the reader's text, or the refused entry
    int entries = 0; // entries read when Ok
};

// Reads every entry of the archive to its end (RAR4, RAR5, zip, tar; compressed tar as well)
// and checks every name: no "..", no absolute path, no link that leads out of the folder
// the archive is unpacked into, no path that passes through a link of the archive, and
// nothing but files, folders and links.
ArchiveTest testArchive(const QString &archivePath);

// Unpacks a tested archive into targetFolder, replacing existing files: everything is
// first unpacked into a staging folder inside targetFolder and then moved into place
// file by file; when anything fails, the files already moved are put back, so the folder
// holds either the previous version or the new one. Throws (UserError for a refused
// archive, std::runtime_error with the system's text otherwise).
void installArchive(const QString &archivePath, const QString &targetFolder);

} // namespace tabu::updater
