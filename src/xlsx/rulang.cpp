/*
 * Maps the RULang parameter to a language and picks the Russian or Ukrainian form of fixed
 * captions, including the month names in two grammatical cases indexed by month number.
 */
#include "xlsx/rulang.h"

namespace tabu::xlsx {

Lang langFromParameter(const QString &ruLang)
{
    // Only "0", with any surrounding spaces, selects Ukrainian; "1", an empty value or anything
    // else reads as Russian.
    return ruLang.trimmed() == u"0" ? Lang::Ukrainian : Lang::Russian;
}

QString text(Lang lang, const Text &t)
{
    // A caption with no Ukrainian form falls back to Russian, and a null Russian form gives an
    // empty string.
    const char *s = lang == Lang::Ukrainian && t.uk ? t.uk : t.ru;
    return QString::fromUtf8(s ? s : "");
}

namespace {

constexpr Text kMonths[12] = {
    {"Январь", "Січень"},   {"Февраль", "Лютий"}, {"Март", "Березень"},  {"Апрель", "Квітень"},
    {"Май", "Травень"},     {"Июнь", "Червень"},  {"Июль", "Липень"},    {"Август", "Серпень"},
    {"Сентябрь", "Вересень"}, {"Октябрь", "Жовтень"}, {"Ноябрь", "Листопад"}, {"Декабрь", "Грудень"},
};

constexpr Text kMonthsGenitive[12] = {
    {"января", "січня"},   {"февраля", "лютого"}, {"марта", "березня"},   {"апреля", "квітня"},
    {"мая", "травня"},     {"июня", "червня"},    {"июля", "липня"},      {"августа", "серпня"},
    {"сентября", "вересня"}, {"октября", "жовтня"}, {"ноября", "листопада"}, {"декабря", "грудня"},
};

} // namespace

QString monthName(Lang lang, int month)
{
    // Month 1 reads index 0; 0, 13 or a negative month gives an empty string instead of reading
    // past the table.
    return month >= 1 && month <= 12 ? text(lang, kMonths[month - 1]) : QString();
}

QString monthNameGenitive(Lang lang, int month)
{
    return month >= 1 && month <= 12 ? text(lang, kMonthsGenitive[month - 1]) : QString();
}

} // namespace tabu::xlsx
