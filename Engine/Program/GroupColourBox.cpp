/*
 * Lets the user pick a colour from a combo box and keeps it in m_colour as a packed value. The
 * entries are the standard colours, then at most one entry for a colour not among them, then the
 * one that opens the colour dialog. The constructor and the dialog set the colour through
 * SetColor, which keeps entries and selection in step; choosing a colour entry just reads its item
 * data.
 */
#include "Engine/Program/GroupColourBox.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Foundation/KyDrawTypes.h"

#include <QColorDialog>
#include <QPixmap>

namespace {

constexpr int kSwatchSide = 12;

QIcon Swatch(const QColor& colour)
{
    QPixmap square(kSwatchSide, kSwatchSide);
    square.fill(colour);
    return QIcon(square);
}

QString NameOf(const QColor& colour)
{
    return colour.name(QColor::HexRgb).toUpper();
}

} // namespace

GroupColourBox::GroupColourBox(uint32_t colour, QWidget* parent) : QComboBox(parent)
{
    for (int index = 0; index < kStandardColours; ++index) {
        const QColor standard = QColorDialog::standardColor(index);
        addItem(Swatch(standard), NameOf(standard), QColorToColorRef(standard));
    }
    addItem(QString::fromStdWString(EngineResourceManager()->GetResourceString(kOtherColoursString)));
    SetColor(colour);
    connect(this, &QComboBox::activated, this, &GroupColourBox::OnActivated);
}

GroupColourBox::~GroupColourBox() = default;

void GroupColourBox::SetColor(uint32_t colour)
{
    // The top byte is cleared so that a value set there cannot hide a match with a standard
    // colour.
    m_colour = colour & 0x00FFFFFFu;
    int found = -1;
    for (int index = 0; index < kStandardColours && found < 0; ++index)
        if (itemData(index).toUInt() == m_colour)
            found = index;
    if (found < 0) {
        const QColor own = ColorRefToQColor(m_colour);
        // The own entry is reused for each further colour and removed once SetColor gets a
        // standard one, so the dialog entry stays last.
        if (!HasOwnEntry())
            insertItem(kStandardColours, QString());
        setItemIcon(kStandardColours, Swatch(own));
        setItemText(kStandardColours, NameOf(own));
        setItemData(kStandardColours, m_colour);
        found = kStandardColours;
    } else if (HasOwnEntry()) {
        removeItem(kStandardColours);
    }
    setCurrentIndex(found);
}

void GroupColourBox::OnActivated(int index)
{
    if (index == OtherColoursIndex())
        ChooseOtherColour();
    else
        m_colour = itemData(index).toUInt();
}

void GroupColourBox::ChooseOtherColour()
{
    QColorDialog dialog(ColorRefToQColor(m_colour), window());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling leaves the dialog entry selected in the box; setting the old colour again moves
    // the selection back to it.
    if (dialog.exec() == QDialog::Accepted && dialog.selectedColor().isValid())
        SetColor(QColorToColorRef(dialog.selectedColor()));
    else
        SetColor(m_colour);
}
