#pragma once
// CEngineCustomInterfaceDlgTabWnd: a tab window whose tabs hold dialogs (or
// any windows). A tab's close button closes the tab's window before the tab
// goes.

#include "Engine/Foundation/EngineExport.h"

#include <QTabWidget>

#include <cstdint>
#include <string>

class ENGINE_API CEngineCustomInterfaceDlgTabWnd : public QTabWidget
{
    Q_OBJECT

public:
    // Where the tabs are.
    enum Location : int
    {
        LOCATION_BOTTOM = 0,
        LOCATION_TOP = 1,
    };

    explicit CEngineCustomInterfaceDlgTabWnd(QWidget* parent = nullptr);
    ~CEngineCustomInterfaceDlgTabWnd() override;

    // Places the tab window over the rectangle of the parent, with its id, the
    // tabs' location and (non-zero) a close button on every tab; true.
    bool Create(const QRect& rect, QWidget* pParentWnd, uint32_t nID, Location location = LOCATION_TOP,
                int bCloseButton = 0);
    uint32_t GetDlgCtrlID() const { return m_nID; }

    // Adds a tab showing the window, which the tab window takes as its child.
    void AddTab(QWidget* pTabWnd, const std::wstring& label);
    // Removes a tab; its window is not deleted. 0 for an index outside the tabs.
    int RemoveTab(int iTab, int bRecalcLayout = 1);
    void RecalcLayout();
    // The active tab (0 first); -1 without tabs.
    int GetActiveTab() const { return currentIndex(); }
    // 0 for an index outside the tabs.
    int SetActiveTab(int iTab);
    int GetTabsNum() const { return count(); }
    // The tab of a window; -1 for a null window or one without a tab.
    int GetTabFromHwnd(QWidget* pWnd) const;

    // The tab's close button: closes the window, then removes its tab.
    virtual void OnClickCloseButton(QWidget* pWndTab);

    void SetVisualManagerStyle(int bVisualManagerStyle) { m_bVisualManagerStyle = bVisualManagerStyle; }
    int GetVisualManagerStyle() const { return m_bVisualManagerStyle; }

private:
    uint32_t m_nID = 0;
    int m_bVisualManagerStyle = 0;
};
