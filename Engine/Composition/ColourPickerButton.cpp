/*
 * Builds a tool button whose menu holds a panel of colour entries, and keeps the picked colour as
 * one packed number. Clicks in the panel end in Choose, which closes the menu, stores the colour
 * through SetColor and then emits the signal; a direct call to SetColor stores and redraws without
 * emitting. ShowColour derives the button's icon and text from m_colour alone. The palette is one
 * table shared by the buttons, and its entries are known by their index.
 */
#include "Engine/Composition/ColourPickerButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

constexpr int kPaletteRows = 4;
const QString kNoneText = QStringLiteral("None");
const QString kOtherText = QStringLiteral("Other...");

QIcon Swatch(const QColor& colour)
{
    QPixmap square(ColourPickerButton::kSwatchSide, ColourPickerButton::kSwatchSide);
    square.fill(colour);
    return QIcon(square);
}

std::vector<uint32_t> MakePalette()
{
    std::vector<uint32_t> palette;
    const int columns = ColourPickerButton::kPaletteColumns;
    // A row of greys from black to white, then the hues of the circle dark, full and light.
    for (int column = 0; column < columns; ++column) {
        // Dividing by columns - 1 makes both ends exact: column 0 gives 0, column 1 gives 19 and
        // column 13 gives 255.
        const int level = column * 255 / (columns - 1);
        palette.push_back(ColourPickerButton::ToColourRef(QColor(level, level, level)));
    }
    for (const int lightness : {64, 128, 192}) {
        // Hues divide by the full column count, since hue 360 is hue 0 again and would repeat red:
        // column 1 gives 25, column 13 gives 334.
        for (int column = 0; column < columns; ++column)
            palette.push_back(ColourPickerButton::ToColourRef(QColor::fromHsl(column * 360 / columns, 255, lightness)));
    }
    return palette;
}

} // namespace

ColourPickerButton::ColourPickerButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_popup = new QMenu(this);

    auto* panel = new QWidget(m_popup);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* none = new QToolButton(panel);
    none->setText(kNoneText);
    none->setObjectName(QStringLiteral("None"));
    none->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(none, &QToolButton::clicked, this, &ColourPickerButton::ChooseNone);
    layout->addWidget(none);

    auto* grid = new QGridLayout();
    grid->setSpacing(1);
    const std::vector<uint32_t>& palette = Palette();
    for (int index = 0; index < static_cast<int>(palette.size()); ++index) {
        auto* square = new QToolButton(panel);
        square->setAutoRaise(true);
        square->setIcon(Swatch(FromColourRef(palette[static_cast<size_t>(index)])));
        square->setObjectName(QStringLiteral("Palette%1").arg(index));
        // The index is captured by value because the loop variable is gone by the time of a click.
        connect(square, &QToolButton::clicked, this, [this, index] { ChoosePaletteColour(index); });
        grid->addWidget(square, index / kPaletteColumns, index % kPaletteColumns);
    }
    layout->addLayout(grid);

    auto* other = new QToolButton(panel);
    other->setText(kOtherText);
    other->setObjectName(QStringLiteral("Other"));
    other->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(other, &QToolButton::clicked, this, &ColourPickerButton::ChooseOther);
    layout->addWidget(other);

    // A menu takes only actions, so the panel is wrapped in one, which then owns it.
    auto* action = new QWidgetAction(m_popup);
    action->setDefaultWidget(panel);
    m_popup->addAction(action);
    setMenu(m_popup);
    ShowColour();
}

ColourPickerButton::~ColourPickerButton() = default;

const std::vector<uint32_t>& ColourPickerButton::Palette()
{
    static const std::vector<uint32_t> palette = MakePalette();
    return palette;
}

// Red goes into the lowest byte and alpha is dropped: (37, 135, 190) becomes 0x00BE8725.
uint32_t ColourPickerButton::ToColourRef(const QColor& colour)
{
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

// The top byte is ignored, so kNoColour would come out as white; callers test for it first.
QColor ColourPickerButton::FromColourRef(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

void ColourPickerButton::SetColor(uint32_t colour)
{
    // kNoColour is tested before masking, which would otherwise turn it into white, 0x00FFFFFF.
    m_colour = colour == kNoColour ? kNoColour : (colour & 0x00FFFFFFu);
    ShowColour();
}

void ColourPickerButton::ShowColour()
{
    if (m_colour == kNoColour) {
        setIcon(QIcon());
        setText(kNoneText);
        return;
    }
    setIcon(Swatch(FromColourRef(m_colour)));
    const QColor colour = FromColourRef(m_colour);
    setText(colour.name(QColor::HexRgb).toUpper());
}

void ColourPickerButton::Choose(uint32_t colour)
{
    // A click on a widget inside the menu does not close the menu by itself.
    m_popup->hide();
    SetColor(colour);
    // Emitted after the colour is stored, so a slot calling GetColor sees the new one; choosing
    // the same colour again is reported too.
    emit colourChosen(m_colour);
}

void ColourPickerButton::ChooseNone()
{
    Choose(kNoColour);
}

void ColourPickerButton::ChoosePaletteColour(int index)
{
    const std::vector<uint32_t>& palette = Palette();
    if (index >= 0 && index < static_cast<int>(palette.size()))
        Choose(palette[static_cast<size_t>(index)]);
}

void ColourPickerButton::ChooseOther()
{
    m_popup->hide();
    const QColor start = m_colour == kNoColour ? QColor(Qt::white) : FromColourRef(m_colour);
    // A cancelled dialog returns an invalid colour, which leaves the current one in place and
    // emits nothing.
    const QColor chosen = QColorDialog::getColor(start, window());
    if (chosen.isValid())
        Choose(ToColourRef(chosen));
}
