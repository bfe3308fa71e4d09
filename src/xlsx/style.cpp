#include "xlsx/style.h"

namespace tabu::xlsx {

size_t qHash(const Style &s, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.fontName);
    seed = combine(seed, s.fontSize);
    seed = combine(seed, (int(s.bold) << 0) | (int(s.italic) << 1) | (int(s.underline) << 2)
                             | (int(s.halign) << 4) | (int(s.valign) << 8) | (int(s.wrap) << 12));
    seed = combine(seed, s.fontColor);
    seed = combine(seed, s.fillColor);
    seed = combine(seed, (int(s.borders.left) << 0) | (int(s.borders.right) << 2)
                             | (int(s.borders.top) << 4) | (int(s.borders.bottom) << 6));
    seed = combine(seed, s.rotation);
    seed = combine(seed, s.indent);
    seed = combine(seed, s.numberFormat);
    return seed;
}

} // namespace tabu::xlsx
