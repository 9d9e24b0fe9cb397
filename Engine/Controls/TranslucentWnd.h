#pragma once
// CTranslucentWnd: a child of a translucent dialog (CTranslucentDialog) that
// takes mouse and keyboard input as any widget does but never paints itself:
// the dialog calls its Render while it composes its window, and the child
// asks its listener (the dialog) for a new composition when its look changes.
// It keeps its state pictures (their number is set by the derived control),
// a visible flag that only ShowWindow changes, and a disabled flag that
// follows the widget's enabled state.

#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class IRenderListener;
class QPainter;

class ENGINE_API CTranslucentWnd : public QWidget
{
    Q_OBJECT

public:
    // ShowWindow's commands: SW_HIDE hides, every other one shows.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOW = 5;

    explicit CTranslucentWnd(QWidget* parent = nullptr);
    ~CTranslucentWnd() override;

    void SetRenderListener(IRenderListener* pRenderListener);
    IRenderListener* GetRenderListener() const { return m_pRenderListener; }
    // Asks the listener, when there is one, to compose again.
    void NotifyRender();
    // Shows or hides the widget and, when that changes the visible flag, asks
    // for a new composition. Non-zero when the widget was visible before.
    int ShowWindow(int nCmdShow);
    bool IsVisible() const { return m_bVisible; }
    bool IsDisabled() const { return m_bDisabled; }

    // Empties every state picture (the list keeps its length), or one.
    void DestroyImageList();
    void DestroyImage(uint32_t index);
    const std::vector<QImage>& GetImageList() const { return m_imageList; }

    // The caption (the window text of the control).
    void SetWindowText(const std::wstring& text) { m_windowText = text; }
    const std::wstring& GetWindowText() const { return m_windowText; }

    // Draws the control into the dialog's composition, in the dialog's coordinates.
    virtual void Render(QPainter& graphics) = 0;
    // Chooses the look after a change of state; here it asks for a composition.
    virtual void UpdateState();
    // Takes the visible and disabled flags from the widget's state.
    virtual void PreSubclassWindow();

protected:
    // The control's rectangle in the coordinates of the window composing it.
    QRectF RectInDialog() const;
    // Loads state picture `index` from a file or a resource; false when there
    // is no picture afterwards.
    bool LoadStateImage(uint32_t index, const wchar_t* lpszFilename);
    bool LoadStateImage(uint32_t index, uint32_t nID, const wchar_t* lpszType, const QString& hModule);

    void changeEvent(QEvent* event) override;
    // Presses and releases stay with the control and never reach the dialog,
    // which would take them for the start of a drag.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The enabled state changed: disabled := not enabled; UpdateState when the
    // flag changed.
    virtual void OnEnable(int bEnable);

    std::vector<QImage> m_imageList;

private:
    IRenderListener* m_pRenderListener = nullptr;
    bool m_bDisabled = false;
    bool m_bVisible = true;
    std::wstring m_windowText;
};
