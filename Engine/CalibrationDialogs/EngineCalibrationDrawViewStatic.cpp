/*
 * Draws the calibration picture and turns mouse, wheel and tool activity into zoom, a measured
 * pixel length and messages to the parent dialog. InitView has to run before the view paints a
 * picture or forwards the mouse, because it wires the managers and gives the six tools one shared
 * callback. After that, mouse events go to the input manager, whose selected tool calls back into
 * OnInputDataUpdate, which stores the length, tells the parent when a detection starts or ends,
 * and asks for a repaint. Callbacks may come from another thread, so the length and the repaint
 * flag are atomic, and messages and repaints are posted instead of run directly.
 */
#include "Engine/CalibrationDialogs/EngineCalibrationDrawViewStatic.h"

#include "Engine/Input/InputEventForwarding.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStarting = 3;
constexpr int kEnded = 4;
// The six tools' types run from the line tool to the circle tool with angle.
constexpr int kFirstToolType = CEngineInputCalibrationObjectLine::kType;
// The loops over this range include both ends and use GetTool's result without a null check, so
// the types must stay consecutive and each needs a case there.
constexpr int kLastToolType = CEngineInputCalibrationObjectCircleAutoWithAngle::kType;

// Without an application object there is no GUI thread to compare with, and the caller counts as
// being on it.
bool OnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

// Straight distance in picture pixels between the tool's points 0 and 1: (10, 20) and (40, 60)
// give hypot(30, 40) = 50. A tool that lacks either point gives 0, which then replaces the
// previous length.
double PointDistance(CEngineInputObjectBase& tool)
{
    CKyPoint3D first;
    CKyPoint3D second;
    if (!tool.GetPoint(0, first) || !tool.GetPoint(1, second))
        return 0.0;
    return std::hypot(second.x - first.x, second.y - first.y);
}

} // namespace

CEngineCalibrationDrawViewStatic::CEngineCalibrationDrawViewStatic(QWidget* parent) : QWidget(parent)
{
    // The back buffer covers the whole control, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InputEventForwarding::PrepareHost(*this);
    // A click gives the view the keyboard focus; the Tab key passes it by.
    setFocusPolicy(Qt::ClickFocus);
}

CEngineCalibrationDrawViewStatic::~CEngineCalibrationDrawViewStatic()
{
    // The tools are declared after the input manager and so are destroyed before it; the selection
    // goes first, so that the manager is not left with a dead tool. The callbacks capture this
    // view and are cleared while its members still exist.
    m_inputManager.UnSelectInputObject();
    for (int type = kFirstToolType; type <= kLastToolType; ++type)
        GetTool(type)->SetInputDataUpdateCallBack({});
}

CEngineInputObjectBase* CEngineCalibrationDrawViewStatic::GetTool(int type)
{
    switch (type) {
    case CEngineInputCalibrationObjectLine::kType:
        return &m_lineTool;
    case CEngineInputCalibrationObjectCircle::kType:
        return &m_circleTool;
    case CEngineInputCalibrationObjectLineHough::kType:
        return &m_lineHoughTool;
    case CEngineInputCalibrationObjectCircleAuto::kType:
        return &m_circleAutoTool;
    case CEngineInputCalibrationObjectCameraAngle::kType:
        return &m_cameraAngleTool;
    case CEngineInputCalibrationObjectCircleAutoWithAngle::kType:
        return &m_stageCircleTool;
    default:
        return nullptr;
    }
}

void CEngineCalibrationDrawViewStatic::InitView(int imageWidth, int imageHeight)
{
    m_imageSize = QSize(imageWidth, imageHeight);
    const int clientWidth = width();
    const int clientHeight = height();
    // The smaller ratio makes the whole picture fit: 1600 x 1200 in a control of 800 x 500 gives
    // min(500 / 1200, 800 / 1600), about 0.417. With an empty picture or control the zoom stays as
    // it was, which also avoids a division by zero.
    if (imageWidth > 0 && imageHeight > 0 && clientWidth > 0 && clientHeight > 0)
        m_zoomManager.SetZoomRatio(std::min(double(clientHeight) / imageHeight, double(clientWidth) / imageWidth));

    // Later calls only refit the zoom and pass on the sizes; running this block again would add
    // the object managers a second time.
    if (!m_initialised) {
        m_initialised = true;
        m_drawManager.Create(this);
        m_drawManager.SetZoomManager(&m_zoomManager);
        m_drawManager.SetOffsetManager(&m_offsetManager);
        m_drawManager.AddObjectManager(&m_objectManager);
        m_drawManager.SetBackgroundGradientMode(0);
        m_drawManager.SetBackgroundColor(D2D1_COLOR_F{1.0f, 1.0f, 1.0f, 1.0f});
        m_inputManager.SetOffsetManager(&m_offsetManager);
        m_inputManager.SetZoomManager(&m_zoomManager);
        m_drawManager.AddObjectManager(&m_inputManager);
        const auto callback = [this](int kind) { OnInputDataUpdate(kind); };
        for (int type = kFirstToolType; type <= kLastToolType; ++type)
            GetTool(type)->SetInputDataUpdateCallBack(callback);
        m_inputManager.AddObjectManager(&m_objectManager);
    }
    m_inputManager.SetClientSize(QSizeF(clientWidth, clientHeight));
    SetImageSize(imageWidth, imageHeight);
    m_drawManager.ResizeRenderSize();
    // Comes last because on the GUI thread the parent handles the message before this call
    // returns, and by then the zoom and the sizes are final.
    NotifyParent(kRecalcScrollbarMessage, 0, 0);
}

void CEngineCalibrationDrawViewStatic::SetImageSize(int imageWidth, int imageHeight)
{
    m_imageSize = QSize(imageWidth, imageHeight);
    m_inputManager.SetImageSize(QSizeF(imageWidth, imageHeight));
    m_inputManager.SetImgWidth(imageWidth);
    m_inputManager.SetImgHeight(imageHeight);
    m_objectManager.SetImgWidth(imageWidth);
    m_objectManager.SetImgHeight(imageHeight);
}

void CEngineCalibrationDrawViewStatic::OnInputDataUpdate(int kind)
{
    // The callback does not say which tool fired, so the selected one decides. With none selected
    // the type is 0, no case applies and only the repaint is left.
    CEngineInputObjectBase* tool = m_inputManager.GetSelectedInputObject();
    const int type = tool ? tool->GetType() : 0;
    switch (type) {
    case CEngineInputCalibrationObjectLine::kType:
    case CEngineInputCalibrationObjectCircle::kType:
        m_pixelLength.store(PointDistance(*tool));
        break;
    case CEngineInputCalibrationObjectLineHough::kType:
    case CEngineInputCalibrationObjectCircleAuto::kType:
    case CEngineInputCalibrationObjectCameraAngle::kType:
        // Start sends 0 with the tool type, end sends 1 with 0, so the receiver cannot tell from
        // the end message which tool finished. The average distance below is taken for every kind,
        // not just these two; the camera angle tool has no length and leaves the old one.
        if (kind == kStarting)
            NotifyParent(kEnableControlsMessage, 0, type);
        else if (kind == kEnded)
            NotifyParent(kEnableControlsMessage, 1, 0);
        if (type == CEngineInputCalibrationObjectLineHough::kType)
            m_pixelLength.store(m_lineHoughTool.GetAvgDist());
        else if (type == CEngineInputCalibrationObjectCircleAuto::kType)
            m_pixelLength.store(m_circleAutoTool.GetAvgDist());
        break;
    case CEngineInputCalibrationObjectCircleAutoWithAngle::kType:
        // Unlike the tools above, this one sends its type at the end as well, and it never changes
        // the pixel length.
        if (kind == kStarting || kind == kEnded)
            NotifyParent(kEnableControlsMessage, kind == kEnded ? 1 : 0, type);
        break;
    default:
        break;
    }
    QueueRepaint();
}

void CEngineCalibrationDrawViewStatic::NotifyParent(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // A sent message runs the parent's handler at once on the calling thread, and that handler may
    // touch widgets, so other threads have to post.
    if (OnGuiThread())
        KyUi::SendMessage(parent, message, wParam, lParam);
    else
        KyUi::PostMessage(parent, message, wParam, lParam);
}

void CEngineCalibrationDrawViewStatic::QueueRepaint()
{
    if (OnGuiThread())
        update();
    else if (!m_repaintPosted.exchange(true))
        KyUi::PostMessage(this, kRepaintMessage, 0, 0);
}

double CEngineCalibrationDrawViewStatic::WheelRatio(double ratio, int delta, bool shift)
{
    // Only the sign of delta counts, so 240 moves no further than 120. From 1.0, one step up gives
    // 1.02, or 1.11 with Shift. Rounding to nine decimals keeps binary errors from piling up over
    // many steps, and the bound cuts the last step short: 0.11 down gives 0.09, held at 0.1.
    const double step = kWheelStep + (shift ? kWheelShiftStep : 0.0);
    const double next = std::round((delta < 0 ? ratio - step : ratio + step) * 1e9) / 1e9;
    return delta < 0 ? std::max(kMinZoom, next) : std::min(kMaxZoom, next);
}

void CEngineCalibrationDrawViewStatic::WheelZoom(int delta, bool shift)
{
    m_zoomManager.SetZoomRatio(WheelRatio(m_zoomManager.GetZoomRatio(), delta, shift));
    NotifyParent(kRecalcScrollbarMessage, 0, 0);
    update();
}

bool CEngineCalibrationDrawViewStatic::event(QEvent* event)
{
    if (event->type() == KyUi::KyMessageEvent::EventType() &&
        static_cast<KyUi::KyMessageEvent*>(event)->Message() == kRepaintMessage) {
        // Cleared before update(), so that a request arriving from now on posts a new message and
        // is not lost.
        m_repaintPosted.store(false);
        update();
        return true;
    }
    // The view takes moves and the left button; keys and the right button stay
    // with the dialog.
    bool mouse = false;
    switch (event->type()) {
    case QEvent::MouseMove:
        mouse = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        mouse = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        break;
    default:
        break;
    }
    // Until InitView has run, the input manager has no zoom or offsets to work with, and mouse
    // events take the normal widget path.
    if (mouse && m_initialised) {
        if (event->type() == QEvent::MouseButtonPress)
            setFocus(Qt::MouseFocusReason);
        InputEventForwarding::Forward(m_inputManager, *this, *event);
        return true;
    }
    return QWidget::event(event);
}

void CEngineCalibrationDrawViewStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is marked opaque, so Qt clears nothing beforehand; when there is no rendered
    // buffer, the white fill has to cover the whole area.
    if (!m_initialised || m_drawManager.Render(0, 1, nullptr, 0) != CEngineDrawManager::kResultOk) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    m_drawManager.PaintRenderTarget(painter);
}

void CEngineCalibrationDrawViewStatic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The renderer is created in InitView, which reads the control's size itself, so earlier
    // resizes can be dropped. Later ones keep the zoom, and the parent recalculates the scroll
    // bars.
    if (!m_initialised)
        return;
    m_drawManager.ResizeRenderSize();
    m_inputManager.SetClientSize(QSizeF(width(), height()));
    NotifyParent(kRecalcScrollbarMessage, 0, 0);
    update();
}

void CEngineCalibrationDrawViewStatic::WheelZoom(QWheelEvent& event)
{
    // Some platforms turn a wheel with Shift into a horizontal one.
    const int delta = event.angleDelta().y() != 0 ? event.angleDelta().y() : event.angleDelta().x();
    if (delta != 0)
        WheelZoom(delta, (event.modifiers() & Qt::ShiftModifier) != 0);
    // Accepted even when both deltas are 0, since Qt would otherwise offer the event to the parent
    // widget.
    event.accept();
}

void CEngineCalibrationDrawViewStatic::wheelEvent(QWheelEvent* event)
{
    WheelZoom(*event);
}
