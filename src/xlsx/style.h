#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>

namespace tabu::xlsx {

// Colours are 0xRRGGBB; kNoColor means "automatic" (font, border) or "no fill".
inline constexpr uint32_t kNoColor = 0xFFFF'FFFFu;

enum class Border : uint8_t { None, Thin, Medium, Thick };
enum class HAlign : uint8_t { General, Left, Center, Right, Fill, Justify, CenterAcross };
enum class VAlign : uint8_t { Bottom, Top, Center, Justify };
enum class Underline : uint8_t { None, Single, Double };

struct Borders {
    Border left = Border::None;
    Border right = Border::None;
    Border top = Border::None;
    Border bottom = Border::None;

    static constexpr Borders all(Border b) { return {b, b, b, b}; }
    constexpr bool operator==(const Borders &) const = default;
};

// How a cell looks: a plain value, compared field by field. Build one with the chained
// setters (or designated initializers) and copy it to make variants:
//     const Style head = Style().setFont(u"Arial"_s, 10).setBold().setBorders(Border::Thin)
//                            .setAlign(HAlign::Center, VAlign::Center).setWrap();
//     Style date = body;
//     date.numberFormat = u"dd.mm.yyyy hh:mm"_s;
// A workbook keeps each distinct style once (Workbook::styleId); cells refer to it by number.
struct Style {
    QString fontName;         // empty: the workbook's default font (Calibri)
    double fontSize = 0;      // points, 1 ... 409; 0: the default size (11)
    bool bold = false;
    bool italic = false;
    Underline underline = Underline::None;
    uint32_t fontColor = kNoColor;
    uint32_t fillColor = kNoColor;  // a solid fill
    Borders borders;
    HAlign halign = HAlign::General;
    VAlign valign = VAlign::Bottom;
    bool wrap = false;
    int rotation = 0;         // degrees -90 ... 90, or 270 for letters stacked top to bottom
    int indent = 0;           // 0 ... 15
    QString numberFormat;     // Excel format code ("0.00", "dd.mm.yyyy", "@"); empty: General

    Style &setFont(const QString &name, double size = 0) { fontName = name; fontSize = size; return *this; }
    Style &setFontSize(double size) { fontSize = size; return *this; }
    Style &setBold(bool on = true) { bold = on; return *this; }
    Style &setItalic(bool on = true) { italic = on; return *this; }
    Style &setUnderline(Underline u = Underline::Single) { underline = u; return *this; }
    Style &setFontColor(uint32_t rgb) { fontColor = rgb; return *this; }
    Style &setFill(uint32_t rgb) { fillColor = rgb; return *this; }
    Style &setBorders(Border all) { borders = Borders::all(all); return *this; }
    Style &setBorders(Borders b) { borders = b; return *this; }
    Style &setAlign(HAlign h) { halign = h; return *this; }
    Style &setAlign(HAlign h, VAlign v) { halign = h; valign = v; return *this; }
    Style &setVAlign(VAlign v) { valign = v; return *this; }
    Style &setWrap(bool on = true) { wrap = on; return *this; }
    Style &setRotation(int degrees) { rotation = degrees; return *this; }
    Style &setIndent(int level) { indent = level; return *this; }
    Style &setNumberFormat(const QString &code) { numberFormat = code; return *this; }

    bool operator==(const Style &) const = default;
    bool isDefault() const { return *this == Style(); }
};

size_t qHash(const Style &s, size_t seed = 0) noexcept;

// The colour of a spreadsheet's classic 56-colour palette by its index (1 black, 2 white,
// ..., 35 light green, 38 rose, ... 56), as old layouts give "colour index 35";
// kNoColor outside 1 ... 56.
uint32_t paletteColor(int index);

// Cells refer to styles by this number; 0 is the default style.
using StyleId = uint32_t;

} // namespace tabu::xlsx
