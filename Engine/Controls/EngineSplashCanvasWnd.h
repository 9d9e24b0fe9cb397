#pragma once
// CEngineSplashCanvasWnd: the child window that fills the splash screen and
// paints it: the maker's pictures, a row of five dots that slide in from the
// left and leave to the right in turn, and one line of information text. An
// animation runs its value from 1 to 500 in 1.5 seconds, over and over; every
// new value repaints the canvas at once.

#include "Engine/Foundation/EngineExport.h"

#include <QColor>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <string>

class CKyEvent;

class ENGINE_API CEngineSplashCanvasWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFirstValue = 1;
    static constexpr int kLastValue = 500;
    static constexpr int kRunMilliseconds = 1500;
    static constexpr int kDotCount = 5;

    CEngineSplashCanvasWnd(int type, int variant, QWidget* parent = nullptr);
    ~CEngineSplashCanvasWnd() override;

    // The event to set after every paint; null for none.
    void SetPaintedEvent(CKyEvent* painted) { m_painted = painted; }
    void StartAnimation();
    void StopAnimation();

    void SetInfoText(const std::wstring& text);
    std::wstring GetInfoText() const { return m_infoText; }

    // The x of dot k at animation value v in a canvas of width w; no value while
    // the dot is not drawn.
    static std::optional<double> DotX(int k, int v, int w, bool leaving);

    int GetAnimationValue() const { return m_value; }
    bool IsLeavingPhase() const { return m_leaving != 0; }
    bool IsIntroDone() const { return m_introDone != 0; }
    int GetPaintCount() const { return m_paintCount; }
    int GetRunCount() const { return m_runCount; }
    bool HasCornerPicture() const { return !m_cornerPicture.isNull(); }
    bool HasCentrePicture() const { return !m_centrePicture.isNull(); }
    bool HasTopPicture() const { return !m_topPicture.isNull(); }
    QColor GetBackgroundColour() const { return m_background; }
    QColor GetTextColour() const { return m_textColour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnAnimationValueChanged(const QVariant& value);
    void OnAnimationFinished();
    void PaintPictures(QPainter& painter);
    void PaintDots(QPainter& painter);

    QVariantAnimation m_animation;
    int m_type;
    int m_variant;
    QImage m_cornerPicture;
    QImage m_centrePicture;
    QImage m_topPicture;
    std::wstring m_infoText;
    int m_leaving = 0;
    int m_introDone = 0;
    CKyEvent* m_painted = nullptr;
    QColor m_background;
    QColor m_textColour;
    QColor m_dotFillStart;
    QColor m_dotFillEnd;
    QColor m_dotOutline;
    double m_dotRadius = 1.5;
    int m_value = kFirstValue;
    int m_paintCount = 0;
    int m_runCount = 0;
};
