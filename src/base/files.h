#pragma once

#include <QByteArray>
#include <QString>

namespace tabu {

// Writes data to a temporary file beside path (created with the given mode), flushes
// it to disk and renames it over path. On failure nothing changes under path, the
// temporary file is removed, and *error (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &data, unsigned mode, QString *error = nullptr);

} // namespace tabu
