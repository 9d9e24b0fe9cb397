#include "Engine/Controls/EngineCustomInferfaceRibbonQuickStepsButton.h"

#include "Engine/Foundation/KyDrawTypes.h"

#include <QGridLayout>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidgetAction>

namespace {

// Squares per row of the pop-up.
constexpr int kPaletteColumns = 8;

} // namespace

CEngineCustomInferfaceRibbonQuickStepsButton::CEngineCustomInferfaceRibbonQuickStepsButton(
    uint32_t nID, const std::wstring& lpszText, QWidget* parent)
    : QToolButton(parent), m_nID(nID)
{
    setText(QString::fromStdWString(lpszText));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(this);
    m_palette = new QWidget(m_menu);
    m_layout = new QGridLayout(m_palette);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    auto* action = new QWidgetAction(m_menu);
    action->setDefaultWidget(m_palette);
    m_menu->addAction(action);
    setMenu(m_menu);
}

CEngineCustomInferfaceRibbonQuickStepsButton::~CEngineCustomInferfaceRibbonQuickStepsButton() = default;

void CEngineCustomInferfaceRibbonQuickStepsButton::ClearPalette()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void CEngineCustomInferfaceRibbonQuickStepsButton::UpdateQuickGroups(const std::vector<QuickGroup>& groups)
{
    ClearPalette();
    m_imageList.assign(groups.size(), QImage());
    for (size_t i = 0; i < groups.size(); ++i) {
        QImage square(kPaletteImageSize, kPaletteImageSize, QImage::Format_RGB888);
        square.fill(ColorRefToQColor(groups[i].color));
        m_imageList[i] = square;

        auto* item = new QToolButton(m_palette);
        item->setIcon(QIcon(QPixmap::fromImage(square)));
        item->setIconSize(QSize(kPaletteImageSize, kPaletteImageSize));
        item->setAutoRaise(true);
        const int index = int(i);
        connect(item, &QToolButton::clicked, this, [this, index] {
            m_menu->close();
            emit groupClicked(index);
        });
        m_layout->addWidget(item, index / kPaletteColumns, index % kPaletteColumns);
    }
    m_palette->adjustSize();
    update();
}

int CEngineCustomInferfaceRibbonQuickStepsButton::GetPaletteItemCount() const
{
    return m_layout->count();
}
