#pragma once
// CEngineCalibrationDrawViewStatic: the picture control of the two calibration
// dialogs. It owns its renderer, zoom, scroll offsets, an object list that
// stays empty, the input manager and the six calibration tools; it paints its
// back buffer, zooms with the wheel and takes its own mouse input (a Qt widget
// receives it directly). Tool notifications reach the parent dialog as
// WM_USER+1 (recalculate the scroll bars) and WM_USER+2 (enable or disable the
// controls; wParam 1 or 0, lParam the tool type or 0), sent on the GUI thread.

#include "Engine/Draw/EngineDrawManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Foundation/EngineExport.h"
#include "Engine/Input/EngineInputCalibrationObjectCameraAngle.h"
#include "Engine/Input/EngineInputCalibrationObjectCircle.h"
#include "Engine/Input/EngineInputCalibrationObjectCircleAuto.h"
#include "Engine/Input/EngineInputCalibrationObjectCircleAutoWithAngle.h"
#include "Engine/Input/EngineInputCalibrationObjectLine.h"
#include "Engine/Input/EngineInputCalibrationObjectLineHough.h"
#include "Engine/Input/EngineInputManager.h"

#include "Platform/Ui/KyWindowMessage.h"

#include <QSize>
#include <QWidget>

#include <atomic>

class ENGINE_API CEngineCalibrationDrawViewStatic : public QWidget
{
public:
    static constexpr uint32_t kRecalcScrollbarMessage = KyUi::kUserMessage + 1;
    static constexpr uint32_t kEnableControlsMessage = KyUi::kUserMessage + 2;
    // A repaint asked for on another thread, posted to the view itself.
    static constexpr uint32_t kRepaintMessage = KyUi::kUserMessage + 101;
    // Wheel zoom: the step, the extra step with Shift, and the bounds.
    static constexpr double kWheelStep = 0.02;
    static constexpr double kWheelShiftStep = 0.09;
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 10.0;

    explicit CEngineCalibrationDrawViewStatic(QWidget* parent = nullptr);
    ~CEngineCalibrationDrawViewStatic() override;

    // Fits a picture of that size into the control and wires the managers and
    // tools (once); the caller uploads the picture afterwards.
    void InitView(int imageWidth, int imageHeight);
    // A picture of another size replaced the old one: the managers learn the
    // new size; the zoom stays.
    void SetImageSize(int imageWidth, int imageHeight);
    // The tools' data-update callback; kind 3 a detection starts, 4 it ended.
    void OnInputDataUpdate(int kind);
    // One wheel step towards the operator (delta < 0) or away, Shift adding
    // the larger step; the ratio kept to 1e-9 and within the bounds.
    void WheelZoom(int delta, bool shift);
    // The step of a wheel event, which is taken.
    void WheelZoom(QWheelEvent& event);
    static double WheelRatio(double ratio, int delta, bool shift);

    // The tool of a calibration tool type (300 to 305), or null.
    CEngineInputObjectBase* GetTool(int type);
    // The last pixel length of a length tool.
    double GetPixelLength() const { return m_pixelLength.load(); }
    QSize GetImageSize() const { return m_imageSize; }

    CEngineDrawManager& GetDrawManager() { return m_drawManager; }
    CEngineZoomManager& GetZoomManager() { return m_zoomManager; }
    CEngineOffsetManager& GetOffsetManager() { return m_offsetManager; }
    CEngineObjectManager& GetObjectManager() { return m_objectManager; }
    CEngineInputManager& GetInputManager() { return m_inputManager; }
    CEngineInputCalibrationObjectLine& GetLineTool() { return m_lineTool; }
    CEngineInputCalibrationObjectCircle& GetCircleTool() { return m_circleTool; }
    CEngineInputCalibrationObjectLineHough& GetLineHoughTool() { return m_lineHoughTool; }
    CEngineInputCalibrationObjectCircleAuto& GetCircleAutoTool() { return m_circleAutoTool; }
    CEngineInputCalibrationObjectCameraAngle& GetCameraAngleTool() { return m_cameraAngleTool; }
    CEngineInputCalibrationObjectCircleAutoWithAngle& GetCircleAutoWithAngleTool() { return m_stageCircleTool; }

    // A repaint asked for from any thread; from another thread one message is
    // posted until the view has handled it, so stage readings at the
    // counter's rate do not flood the GUI thread.
    void QueueRepaint();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // WM_USER+2 to the parent: sent on the GUI thread, posted from any other.
    void NotifyParent(uint32_t message, uintptr_t wParam, intptr_t lParam);

    CEngineZoomManager m_zoomManager;
    CEngineOffsetManager m_offsetManager;
    CEngineObjectManager m_objectManager;
    CEngineInputManager m_inputManager;
    CEngineDrawManager m_drawManager;
    CEngineInputCalibrationObjectLine m_lineTool;
    CEngineInputCalibrationObjectCircle m_circleTool;
    CEngineInputCalibrationObjectLineHough m_lineHoughTool;
    CEngineInputCalibrationObjectCircleAuto m_circleAutoTool;
    CEngineInputCalibrationObjectCameraAngle m_cameraAngleTool;
    CEngineInputCalibrationObjectCircleAutoWithAngle m_stageCircleTool;
    std::atomic<double> m_pixelLength{0.0};
    std::atomic<bool> m_repaintPosted{false};
    QSize m_imageSize;
    bool m_initialised = false;
};
