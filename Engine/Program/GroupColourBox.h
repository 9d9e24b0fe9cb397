#pragma once
// GroupColourBox: the colour cell of the group manager's grid, a drop-down of
// the standard colours of the colour dialog, then the cell's own colour when
// it is none of them, then an entry (string 8135) that opens the colour dialog
// for any other colour. Colours are Windows colour values (0x00BBGGRR).

#include "Engine/Foundation/EngineExport.h"

#include <QComboBox>

#include <cstdint>

class ENGINE_API GroupColourBox : public QComboBox
{
    Q_OBJECT

public:
    // The colour dialog's standard colours.
    static constexpr int kStandardColours = 48;
    static constexpr int kOtherColoursString = 8135;

    explicit GroupColourBox(uint32_t colour, QWidget* parent = nullptr);
    ~GroupColourBox() override;

    uint32_t GetColor() const { return m_colour; }
    // Shows the colour: its standard entry, or an entry of its own.
    void SetColor(uint32_t colour);
    // The index of the entry that opens the colour dialog (the last).
    int OtherColoursIndex() const { return count() - 1; }

private:
    void OnActivated(int index);
    // The colour dialog, started at the cell's colour; cancelled, it changes nothing.
    void ChooseOtherColour();
    bool HasOwnEntry() const { return count() > kStandardColours + 1; }

    uint32_t m_colour = 0;
};
