#pragma once
// CEngineApplicationSplashDlg: the splash screen, a borderless window in the
// middle of the screen that its canvas fills. It lives on the GUI thread; the
// application manager opens, updates and closes it.

#include "Engine/Controls/EngineSplashCanvasWnd.h"
#include "Engine/Foundation/EngineExport.h"

#include <QWidget>

#include <functional>
#include <string>

class CKyEvent;

class ENGINE_API CEngineApplicationSplashDlg : public QWidget
{
    Q_OBJECT

public:
    // 298 x 145 dialog units of the 8-point dialog font.
    static constexpr int kWidth = 447;
    static constexpr int kHeight = 236;

    CEngineApplicationSplashDlg(int type, int variant, CKyEvent* painted, QWidget* parent = nullptr);
    ~CEngineApplicationSplashDlg() override;

    // Called once when the dialog ends, before it is destroyed.
    void SetEndedCallback(std::function<void()> ended) { m_ended = std::move(ended); }

    // Shows the dialog centred on the screen, starts the animation, paints the
    // canvas at once and brings the dialog to the front.
    void Open();
    void SetInfoText(const std::wstring& text);

    CEngineSplashCanvasWnd* GetCanvas() { return &m_canvas; }
    int GetType() const { return m_type; }
    int GetVariant() const { return m_variant; }

private:
    CEngineSplashCanvasWnd m_canvas;
    CKyEvent* m_painted;
    int m_type;
    int m_variant;
    std::function<void()> m_ended;
};
