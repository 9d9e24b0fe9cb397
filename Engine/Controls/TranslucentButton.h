#pragma once
// CTranslucentButton: a picture button of a translucent dialog with five state
// pictures (normal, disabled, hover, pressed, checked; only the normal one is
// required) and a caption. Hover begins at the first mouse move over it and
// ends when the mouse leaves; a release inside emits clicked() and, for the
// check-box and radio-button styles, toggles the checked state. The dialog is
// asked for a new composition only when the picture to show changes.

#include "Engine/Controls/TranslucentCaption.h"
#include "Engine/Controls/TranslucentWnd.h"
#include "Engine/Foundation/EngineExport.h"

#include <cstdint>

class ENGINE_API CTranslucentButton : public CTranslucentWnd, public TranslucentCaption
{
    Q_OBJECT

public:
    // The state pictures.
    enum : int
    {
        TWS_NORMAL = 0,
        TWS_DISABLED = 1,
        TWS_MOUSEOVER = 2,
        TWS_PRESSED = 3,
        TWS_SELECTED = 4,
        TWS_BUTTON_NUM = 5,
    };
    // Button styles (the low byte of the style).
    static constexpr uint32_t BS_PUSHBUTTON = 0;
    static constexpr uint32_t BS_DEFPUSHBUTTON = 1;
    static constexpr uint32_t BS_CHECKBOX = 2;
    static constexpr uint32_t BS_AUTOCHECKBOX = 3;
    static constexpr uint32_t BS_RADIOBUTTON = 4;
    static constexpr uint32_t BS_AUTORADIOBUTTON = 9;

    explicit CTranslucentButton(QWidget* parent = nullptr);
    ~CTranslucentButton() override;

    // Frees the pictures, then loads the five from files or from resources (a
    // null path or an id of 0: no picture). False when the normal picture is
    // missing or cannot be read; otherwise the normal picture is shown (without
    // a composition) and the button takes its size.
    bool LoadImageList(const wchar_t* const imageList[TWS_BUTTON_NUM]);
    bool LoadImageList(const uint32_t imageIDList[TWS_BUTTON_NUM], const wchar_t* lpszType,
                       const QString& hModule = {});

    void UpdateState() override;
    void SetChecked(bool bChecked);
    bool IsChecked() const { return m_bChecked; }
    bool IsHovered() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    // The state picture shown now; -1 before the pictures are loaded.
    int GetCurrentImageIndex() const { return m_current; }

    // The BS_ style.
    void SetButtonStyle(uint32_t nStyle) { m_nStyle = nStyle; }
    uint32_t GetButtonStyle() const { return m_nStyle; }

    // The caption's font, layout and colour come from TranslucentCaption.
    // The current picture stretched over the button, and the caption; nothing
    // without a current picture.
    void Render(QPainter& graphics) override;

signals:
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void OnMouseMove();
    void OnMouseHover();
    void OnMouseLeave();
    void OnLButtonDown();
    void OnLButtonUp(const QPoint& point);

private:
    bool FinishLoading();

    int m_current = -1;
    bool m_bHover = false;
    bool m_bPressed = false;
    bool m_bChecked = false;
    bool m_bTracking = false;
    uint32_t m_nStyle = BS_PUSHBUTTON;
};
