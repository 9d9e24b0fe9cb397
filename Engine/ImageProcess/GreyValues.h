#pragma once
// GreyValues: the grey value of a picture's pixel exactly as
// CKyImage::GetPixelGray gives it, read straight from the stored bytes for
// 8-bit pictures with a full palette and for 24-bit pictures, and through
// GetPixelGray for every other kind. The edge searches read thousands of
// pixels per scan, and GetPixelGray's checks of every pixel cost more than
// the reading.

#include "Engine/Foundation/KyImage.h"

#include <array>
#include <cstddef>
#include <cstdint>

class GreyValues
{
public:
    // Borrows the image, which must outlive it and keep its format. A reader
    // of many pixels asks for the palette's grey values to be tabled first.
    enum class Palette
    {
        Direct,
        Tabled,
    };
    explicit GreyValues(const CKyImage& image, Palette palette = Palette::Direct)
        : m_image(image), m_bits(const_cast<CKyImage&>(image).GetBits(0)), m_stride(image.GetEffWidth())
    {
        if (m_bits == nullptr)
            return;
        const uint32_t colours = image.GetNumColors();
        m_palette = image.GetPalette();
        if (image.GetBpp() == 8 && colours == 256 && m_palette != nullptr) {
            m_kind = Kind::Indexed;
            if (palette == Palette::Tabled) {
                for (std::size_t i = 0; i < m_table.size(); ++i)
                    m_table[i] = Weighted(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue);
                m_kind = Kind::Tabled;
            }
        } else if (image.GetBpp() == 24 && colours == 0) {
            m_kind = Kind::Colour;
        }
    }

    // x and y inside the picture; y counts stored rows from the bottom.
    int At(int x, int y) const
    {
        switch (m_kind) {
        case Kind::Indexed:
            return Entry(Row(y)[x]);
        case Kind::Tabled:
            return m_table[Row(y)[x]];
        case Kind::Colour:
            return Weighted(Row(y) + 3 * static_cast<std::size_t>(x));
        default:
            return m_image.GetPixelGray(x, y);
        }
    }

    // For an 8-bit picture with a full palette, the stored row y of palette
    // indices (a reader may table its own answer per index); else null.
    const uint8_t* IndexRow(int y) const
    {
        return m_kind == Kind::Indexed || m_kind == Kind::Tabled ? Row(y) : nullptr;
    }
    // The grey value of a palette index (IndexRow pictures only).
    int IndexGrey(uint8_t index) const { return Entry(index); }

    // The pixels (x, y), (x + 1, y), (x, y - 1) and (x + 1, y - 1), all inside.
    void Quad(int x, int y, double& g00, double& g10, double& g01, double& g11) const
    {
        if (m_kind == Kind::Tabled) {
            const uint8_t* row = Row(y);
            const uint8_t* below = row - m_stride;
            g00 = m_table[row[x]];
            g10 = m_table[row[x + 1]];
            g01 = m_table[below[x]];
            g11 = m_table[below[x + 1]];
        } else if (m_kind == Kind::Indexed) {
            const uint8_t* row = Row(y);
            const uint8_t* below = row - m_stride;
            g00 = Entry(row[x]);
            g10 = Entry(row[x + 1]);
            g01 = Entry(below[x]);
            g11 = Entry(below[x + 1]);
        } else if (m_kind == Kind::Colour) {
            const uint8_t* row = Row(y) + 3 * static_cast<std::size_t>(x);
            const uint8_t* below = row - m_stride;
            g00 = Weighted(row);
            g10 = Weighted(row + 3);
            g01 = Weighted(below);
            g11 = Weighted(below + 3);
        } else {
            g00 = At(x, y);
            g10 = At(x + 1, y);
            g01 = At(x, y - 1);
            g11 = At(x + 1, y - 1);
        }
    }

private:
    enum class Kind
    {
        Other,
        Indexed,
        Tabled,
        Colour,
    };

    // GetPixelGray's weights.
    static int Weighted(int red, int green, int blue) { return (red * 306 + green * 601 + blue * 117) >> 10; }
    // A stored pixel: blue, green, red.
    static int Weighted(const uint8_t* p) { return Weighted(p[2], p[1], p[0]); }
    int Entry(uint8_t index) const
    {
        const RGBQUAD& c = m_palette[index];
        return Weighted(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    const uint8_t* Row(int y) const { return m_bits + static_cast<std::size_t>(y) * m_stride; }

    const CKyImage& m_image;
    const uint8_t* m_bits;
    std::size_t m_stride;
    const RGBQUAD* m_palette = nullptr;
    Kind m_kind = Kind::Other;
    std::array<int, 256> m_table{};
};
