#pragma once
// CEngineCustomInterfaceHistogramSlider: a two-thumb range slider for an
// interval of pixel values (0 to 255 by default) under the histogram of one
// colour channel. The main thumb is the upper level, the sub thumb, drawn 6
// pixels to its left, the lower one; lower bound <= sub <= main <= upper bound
// always holds. An optional square button at the left edge switches between
// selecting the interval and selecting its two outer parts.
//
// The slider posts to its parent (KyUi::PostMessage, wParam its control id)
// "ENGINE_CUSTOMINTERFACE_HISTOGRAMSLIDER_MOVING" with the dragged thumb's new
// position while a thumb is dragged, and "..._MOVED" with the main position
// after every left-button release and every handled key.

#include "Engine/Foundation/EngineExport.h"

#include <QWidget>

#include <cstdint>

class ENGINE_API CEngineCustomInterfaceHistogramSlider : public QWidget
{
    Q_OBJECT

public:
    // Histogram types: the colour of the drawing and the button's letter.
    enum : int
    {
        HISTOGRAM_GRAY = 0,
        HISTOGRAM_RED = 1,
        HISTOGRAM_GREEN = 2,
        HISTOGRAM_BLUE = 3,
    };
    // The thumb being dragged.
    enum : int
    {
        THUMB_NONE = 0,
        THUMB_MAIN = 1,
        THUMB_SUB = 2,
    };

    explicit CEngineCustomInterfaceHistogramSlider(int HistogramType = HISTOGRAM_GRAY, QWidget* parent = nullptr);
    ~CEngineCustomInterfaceHistogramSlider() override;

    // The id sent as wParam; 0 by default.
    void SetDlgCtrlID(int nID) { m_nCtrlID = nID; }
    int GetDlgCtrlID() const { return m_nCtrlID; }

    // Bounds of the scale; positions outside are moved in.
    void SetRangeMin(int nMin, int bRedraw = 0);
    void SetRangeMax(int nMax, int bRedraw = 0);
    void SetRange(int nMin, int nMax, int bRedraw = 0);
    void GetRange(int& nMin, int& nMax) const;
    int GetRangeMin() const { return m_nRangeMin; }
    int GetRangeMax() const { return m_nRangeMax; }

    // The main position, lowered to the upper bound, then raised to the sub position.
    void SetPos(int nPos);
    // The sub position, lowered to the main position, then raised to the lower bound.
    void SetSubPos(int nPos);
    int GetPos() const { return m_nMainPos; }
    int GetSubPos() const { return m_nSubPos; }

    // The step of the page keys; returns the previous one.
    int SetPageSize(int nSize);
    int GetPageSize() const { return m_nPageSize; }
    // Non-zero selects the two outer parts; no repaint.
    void SetInvert(int bInvert) { m_bInvert = bInvert; }
    int GetInvert() const { return m_bInvert; }
    void SetEnableButtonInvert(int bEnable);
    int GetEnableButtonInvert() const { return m_bEnableButton; }
    int GetDraggedThumb() const { return m_nDraggedThumb; }

    // Scale value to client pixel and back; an empty range (or a client too
    // narrow for the scale) maps to the left end.
    int Pos2Pixel(int nPos) const;
    int Pixel2Pos(int nPixel) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void OnLButtonDown(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp();
    // True for the keys the slider handles.
    bool OnKeyDown(int key);

private:
    int LeftMargin() const;
    void Post(uint32_t message, intptr_t lParam);
    void Draw(QPainter& painter, double w, double h) const;
    void DrawInvertButton(QPainter& painter, double h, const QColor& strong) const;

    int m_nHistogramType;
    int m_nCtrlID = 0;
    int m_nRangeMin = 0;
    int m_nRangeMax = 255;
    int m_nMainPos = 0;
    int m_nSubPos = 0;
    int m_nPageSize = 20;
    int m_nThumbWidth = 6;
    int m_nHalfThumb = 3;
    int m_nClientW = 0;
    int m_nClientH = 0;
    int m_nDragOffset = 0;
    int m_bInvert = 0;
    int m_bDragging = 0;
    int m_bEnableButton = 0;
    int m_nDraggedThumb = THUMB_NONE;
};
