/*
 * Hashes a Style so a QHash can find equal styles, and maps classic palette indexes to RGB
 * colours.
 */
#include "xlsx/style.h"

namespace tabu::xlsx {

size_t qHash(const Style &s, size_t seed) noexcept
{
    // Every field that operator== compares goes into the hash, so equal styles always hash alike;
    // a new Style field must be added here too.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, s.fontName);
    seed = combine(seed, s.fontSize);
    // Small fields share one int: bold at bit 0, italic at bit 1, underline at bits 2–3,
    // horizontal alignment from bit 4, vertical from bit 8 and wrap at bit 12, so no two fields
    // overlap.
    seed = combine(seed, (int(s.bold) << 0) | (int(s.italic) << 1) | (int(s.underline) << 2)
                             | (int(s.halign) << 4) | (int(s.valign) << 8) | (int(s.wrap) << 12));
    seed = combine(seed, s.fontColor);
    seed = combine(seed, s.fillColor);
    // Each border kind is 0 ... 3 and so fits two bits per side.
    seed = combine(seed, (int(s.borders.left) << 0) | (int(s.borders.right) << 2)
                             | (int(s.borders.top) << 4) | (int(s.borders.bottom) << 6));
    seed = combine(seed, s.rotation);
    seed = combine(seed, s.indent);
    seed = combine(seed, s.numberFormat);
    return seed;
}

uint32_t paletteColor(int index)
{
    static constexpr uint32_t kPalette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
    };
    // The index is 1-based: index 3 reads kPalette[2]; 0 or 57 give kNoColor.
    return index >= 1 && index <= 56 ? kPalette[index - 1] : kNoColor;
}

} // namespace tabu::xlsx
