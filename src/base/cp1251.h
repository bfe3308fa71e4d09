#pragma once

#include <QByteArray>
#include <QString>

namespace tabu {

// Windows-1251, the code page of the old configuration files and of scrambled values.
// Characters outside it become '?', as the old platform's conversion did.
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);
// True when every character of the text has a Windows-1251 byte.
bool fitsCp1251(const QString &text);

} // namespace tabu
