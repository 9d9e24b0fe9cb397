/*
 * Paints the choices as a grid of icons and turns pointer positions back into cell numbers.
 * SetCombineOptions fills m_options and builds the picture from the same cell arithmetic that
 * CellAt reverses, so the two must change together. Moving the pointer updates m_nSelected and the
 * tooltip; releasing the left button works the cell out afresh and ends the dialog.
 */
#include "Engine/Construct/EngineMeasureCombineUISelectCombineUI.h"

#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Foundation/KyImage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

QImage IconPicture(uint32_t id)
{
    // A larger id would not fit the int parameter. The null image returned instead makes the
    // caller leave the cell blank.
    if (id > 0x7FFFFFFFu)
        return {};
    return EngineResourceManager()->GetResourcePicture(static_cast<int>(id));
}

} // namespace

CEngineMeasureCombineUISelectCombineUI::CEngineMeasureCombineUISelectCombineUI(QWidget* parent)
    : CTranslucentDialog(IDD, parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the tooltip would
    // not follow a plain hover.
    setMouseTracking(true);
}

// Defined here because the header only forward-declares QLabel, and unique_ptr needs the complete
// type to delete it.
CEngineMeasureCombineUISelectCombineUI::~CEngineMeasureCombineUISelectCombineUI() = default;

// The bin takes cell 0, so n options end at cell n. Four options give 4 * 91 + 71 = 435 by 71; a
// fifth starts a second row, 435 by 162.
QSize CEngineMeasureCombineUISelectCombineUI::PictureSize(int optionCount)
{
    const int n = std::max(optionCount, 0);
    return {std::min(n, kColumns - 1) * kPitch + kCell, n / kColumns * kPitch + kCell};
}

int CEngineMeasureCombineUISelectCombineUI::CellAt(QPoint point) const
{
    // Division truncates toward zero, so without this test x = -5 would count as column 0.
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const int column = point.x() / kPitch;
    const int row = point.y() / kPitch;
    // Beyond the 71 pixels of an icon, the rest of each pitch is a gap. Point (100, 95) leaves 9
    // and 4, column 1 and row 1, so cell 6; x = 80 lies in the gap after column 0.
    if (column >= kColumns || point.x() % kPitch >= kCell || point.y() % kPitch >= kCell)
        return -1;
    const int cell = column + kColumns * row;
    // Equality is allowed because the last option sits one cell after its index.
    return cell <= static_cast<int>(m_options.size()) ? cell : -1;
}

void CEngineMeasureCombineUISelectCombineUI::SetCombineOptions(const std::vector<CEngineMeasureCombineOption>& options)
{
    QImage picture(PictureSize(static_cast<int>(options.size())), QImage::Format_ARGB32);
    // A new QImage has undefined pixels; gaps and missing icons must be transparent.
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is handed on.
        QPainter painter(&picture);
        // Source mode copies the icon's alpha as it is instead of blending it, and that alpha
        // shapes the window.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        auto place = [&](int cell, uint32_t id) {
            const QImage icon = IconPicture(id);
            // A missing picture leaves its cell blank but still in use, so later options keep
            // their numbers.
            if (icon.isNull())
                return;
            // Cell 7 lands in column 2 of row 1, at (182, 91).
            const QPoint corner(cell % kColumns * kPitch, cell / kColumns * kPitch);
            painter.drawImage(QRect(corner, QSize(kCell, kCell)), icon);
        };
        place(0, kDeleteIcon);
        m_options.clear();
        for (const CEngineMeasureCombineOption& option : options) {
            m_options.push_back(option);
            // Taken after the push, the size is already the option's cell number: 1 for the first.
            place(static_cast<int>(m_options.size()), CEngineMeasureCombineManager::GetCombineObjectUIResource(option));
        }
    }
    CKyImage image;
    image.CreateFromHBITMAP(picture, 1);
    SetImage(&image, 1);
}

void CEngineMeasureCombineUISelectCombineUI::InitTranslucentChildren()
{
    // Without a parent widget, the label is owned by m_toolTip alone.
    m_toolTip = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::WindowStaysOnTopHint);
    m_toolTip->setObjectName(QStringLiteral("tooltip"));
    // A tooltip that took the activation would make changeEvent close this window.
    m_toolTip->setAttribute(Qt::WA_ShowWithoutActivating);
    m_toolTip->setWordWrap(true);
    m_toolTip->setMaximumWidth(kToolTipWidth);
    m_toolTip->setTextFormat(Qt::RichText);
    m_toolTip->hide();
}

void CEngineMeasureCombineUISelectCombineUI::mouseMoveEvent(QMouseEvent* event)
{
    CTranslucentDialog::mouseMoveEvent(event);
    if (!m_bMoved) {
        m_bMoved = 1;
        setCursor(Qt::PointingHandCursor);
    }
    m_nSelected = CellAt(event->position().toPoint());
    DescribeCell(m_nSelected, event->globalPosition().toPoint());
}

void CEngineMeasureCombineUISelectCombineUI::DescribeCell(int cell, QPoint globalPos)
{
    // Movement within one icon changes nothing, so the tooltip stays where it first appeared.
    // Passing through a gap sets the cell to -1, so the same icon can show it again.
    if (!m_toolTip || cell == m_nToolTipCell)
        return;
    m_nToolTipCell = cell;
    if (cell < 0) {
        m_toolTip->hide();
        return;
    }
    if (cell == 0) {
        m_toolTipTitle = QString::fromStdWString(EngineResourceManager()->GetResourceString(kDeleteName));
        m_toolTipText = QString::fromStdWString(EngineResourceManager()->GetResourceString(kDeleteDescription));
    } else {
        const CEngineMeasureCombineOption& option = m_options[static_cast<std::size_t>(cell - 1)];
        m_toolTipTitle = QString::fromStdWString(CEngineMeasureCombineManager::GetCombineObjectName(option));
        m_toolTipText = QString::fromStdWString(CEngineMeasureCombineManager::GetCombineObjectDescription(option));
    }
    ++m_toolTipChanges;
    // The label renders rich text, so the names are escaped to keep characters such as < literal.
    // The two-argument arg() fills both places in one pass, leaving a %2 inside the title alone.
    m_toolTip->setText(QStringLiteral("<b>%1</b><br>%2").arg(m_toolTipTitle.toHtmlEscaped(),
                                                             m_toolTipText.toHtmlEscaped()));
    m_toolTip->adjustSize();
    m_toolTip->move(globalPos + QPoint(16, 16));
    m_toolTip->show();
    m_toolTip->raise();
}

void CEngineMeasureCombineUISelectCombineUI::mouseReleaseEvent(QMouseEvent* event)
{
    CTranslucentDialog::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The release point decides: beside the icons is a click outside.
    m_nSelected = CellAt(event->position().toPoint());
    if (m_toolTip)
        m_toolTip->hide();
    if (m_nSelected < 0)
        reject();
    else
        accept();
}

void CEngineMeasureCombineUISelectCombineUI::keyPressEvent(QKeyEvent* event)
{
    // Handled here so that the base class does not see the key; other keys, Escape among them, go
    // on to it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CTranslucentDialog::keyPressEvent(event);
}

// The close is queued so that it runs after the activation event has been dealt with, not in the
// middle of it.
void CEngineMeasureCombineUISelectCombineUI::changeEvent(QEvent* event)
{
    CTranslucentDialog::changeEvent(event);
    // Losing the activation (a click elsewhere, another window) cancels.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
