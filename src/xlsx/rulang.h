#pragma once

// The language of report texts. Reports are laid out in code with every caption given in
// Russian and Ukrainian; the enterprise parameter RULang picks one ("1" Russian, "0"
// Ukrainian, empty: not chosen, which reads as Russian).

#include <QString>

namespace tabu::xlsx {

enum class Lang { Russian, Ukrainian };

// RULang as stored in TABU_PARAMS.
Lang langFromParameter(const QString &ruLang);

// One caption in both languages (UTF-8 literals).
struct Text {
    const char *ru;
    const char *uk;
};

QString text(Lang lang, const Text &t);

// Month names in the nominative ("Январь") and in the genitive ("января"), 1 ... 12.
QString monthName(Lang lang, int month);
QString monthNameGenitive(Lang lang, int month);

} // namespace tabu::xlsx
