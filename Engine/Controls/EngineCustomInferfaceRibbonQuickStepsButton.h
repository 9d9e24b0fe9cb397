#pragma once
// CEngineCustomInferfaceRibbonQuickStepsButton: a tool button with a palette
// pop-up that shows one plain 16 x 16 colour square per group of a caller's
// list, so that a ribbon can offer the groups by colour. Choosing a square
// emits groupClicked with its index.

#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <vector>

class QGridLayout;
class QMenu;
class QWidget;

class ENGINE_API CEngineCustomInferfaceRibbonQuickStepsButton : public QToolButton
{
    Q_OBJECT

public:
    // A group of the caller's list: only its colour (0x00BBGGRR) is read.
    struct QuickGroup
    {
        uint32_t color = 0;
    };

    static constexpr int kPaletteImageSize = 16;

    CEngineCustomInferfaceRibbonQuickStepsButton(uint32_t nID, const std::wstring& lpszText,
                                                 QWidget* parent = nullptr);
    ~CEngineCustomInferfaceRibbonQuickStepsButton() override;

    uint32_t GetID() const { return m_nID; }

    // Replaces the palette by one square per group, in the list's order.
    void UpdateQuickGroups(const std::vector<QuickGroup>& groups);

    // The palette's pictures (24-bit colour), one per group.
    const std::vector<QImage>& GetImageList() const { return m_imageList; }
    // The palette's items: the buttons of the pop-up.
    int GetPaletteItemCount() const;
    QWidget* GetPalette() const { return m_palette; }

signals:
    void groupClicked(int index);

private:
    void ClearPalette();

    uint32_t m_nID;
    std::vector<QImage> m_imageList;
    QMenu* m_menu = nullptr;
    QWidget* m_palette = nullptr;
    QGridLayout* m_layout = nullptr;
};
