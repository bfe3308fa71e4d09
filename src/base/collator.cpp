/*
 * Builds the collator for the Russian, case-blind, number-aware order of names.
 */
#include "base/collator.h"

#include <QLocale>

namespace tabu {

QCollator russianCollator()
{
    QCollator c{QLocale(QLocale::Russian, QLocale::Russia)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    return c;
}

} // namespace tabu
