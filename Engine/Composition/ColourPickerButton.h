#pragma once
// ColourPickerButton: a button that shows a colour and, when pressed, a
// pop-up to choose another: the automatic entry "None" (colour -1, shown as
// the text), a palette of 14 columns and "Other", which opens the colour
// dialog. Colours are 0x00BBGGRR; kNoColour is -1 as an unsigned value. A
// choice made by the user (not SetColor) is reported by colourChosen.

#include "Engine/Foundation/EngineExport.h"

#include <QColor>
#include <QToolButton>

#include <cstdint>
#include <vector>

class QMenu;

class ENGINE_API ColourPickerButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr uint32_t kNoColour = 0xFFFFFFFFu;
    static constexpr int kPaletteColumns = 14;
    static constexpr int kSwatchSide = 16;

    explicit ColourPickerButton(QWidget* parent = nullptr);
    ~ColourPickerButton() override;

    uint32_t GetColor() const { return m_colour; }
    void SetColor(uint32_t colour);
    // The palette in order, row by row.
    static const std::vector<uint32_t>& Palette();
    static uint32_t ToColourRef(const QColor& colour);
    static QColor FromColourRef(uint32_t colour);

    // What the pop-up's entries do; public for the dialog and for tests.
    void ChooseNone();
    void ChoosePaletteColour(int index);
    void ChooseOther();
    QMenu* GetPopup() const { return m_popup; }

signals:
    void colourChosen(uint32_t colour);

private:
    void Choose(uint32_t colour);
    void ShowColour();

    QMenu* m_popup = nullptr;
    uint32_t m_colour = kNoColour;
};
