#pragma once
// The drawing value types that the engine's interfaces carry: a colour of four
// floats (red, green, blue, alpha in 0..1) and the font weight, style and stretch
// codes of text, with the numeric values the stored settings use.

#include <QColor>

struct D3DCOLORVALUE
{
    float r;
    float g;
    float b;
    float a;
};
using D2D1_COLOR_F = D3DCOLORVALUE;

inline bool operator==(const D3DCOLORVALUE& left, const D3DCOLORVALUE& right)
{
    return left.r == right.r && left.g == right.g && left.b == right.b && left.a == right.a;
}
inline bool operator!=(const D3DCOLORVALUE& left, const D3DCOLORVALUE& right)
{
    return !(left == right);
}

// A colour from 0..255 channels and an alpha fraction, as the defaults are given.
inline D3DCOLORVALUE KyColorFromRgb(int red, int green, int blue, float alpha = 1.0f)
{
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
            static_cast<float>(blue) / 255.0f, alpha};
}

inline QColor ToQColor(const D3DCOLORVALUE& colour)
{
    return QColor::fromRgbF(colour.r, colour.g, colour.b, colour.a);
}

// A Windows colour value (0x00BBGGRR) as an opaque colour.
inline QColor ColorRefToQColor(unsigned int colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The red, green and blue of a colour as a Windows colour value (0x00BBGGRR).
inline unsigned int QColorToColorRef(const QColor& colour)
{
    return unsigned(colour.red()) | (unsigned(colour.green()) << 8) | (unsigned(colour.blue()) << 16);
}

enum DWRITE_FONT_WEIGHT : int
{
    DWRITE_FONT_WEIGHT_THIN = 100,
    DWRITE_FONT_WEIGHT_EXTRA_LIGHT = 200,
    DWRITE_FONT_WEIGHT_LIGHT = 300,
    DWRITE_FONT_WEIGHT_NORMAL = 400,
    DWRITE_FONT_WEIGHT_MEDIUM = 500,
    DWRITE_FONT_WEIGHT_SEMI_BOLD = 600,
    DWRITE_FONT_WEIGHT_BOLD = 700,
    DWRITE_FONT_WEIGHT_EXTRA_BOLD = 800,
    DWRITE_FONT_WEIGHT_BLACK = 900,
    DWRITE_FONT_WEIGHT_EXTRA_BLACK = 950,
};

enum DWRITE_FONT_STYLE : int
{
    DWRITE_FONT_STYLE_NORMAL = 0,
    DWRITE_FONT_STYLE_OBLIQUE = 1,
    DWRITE_FONT_STYLE_ITALIC = 2,
};

enum DWRITE_FONT_STRETCH : int
{
    DWRITE_FONT_STRETCH_UNDEFINED = 0,
    DWRITE_FONT_STRETCH_ULTRA_CONDENSED = 1,
    DWRITE_FONT_STRETCH_EXTRA_CONDENSED = 2,
    DWRITE_FONT_STRETCH_CONDENSED = 3,
    DWRITE_FONT_STRETCH_SEMI_CONDENSED = 4,
    DWRITE_FONT_STRETCH_NORMAL = 5,
    DWRITE_FONT_STRETCH_SEMI_EXPANDED = 6,
    DWRITE_FONT_STRETCH_EXPANDED = 7,
    DWRITE_FONT_STRETCH_EXTRA_EXPANDED = 8,
    DWRITE_FONT_STRETCH_ULTRA_EXPANDED = 9,
};
