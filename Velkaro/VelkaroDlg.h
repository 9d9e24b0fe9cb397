#pragma once
// CVelkaroDlg: the viewer's main window, a dialog with the live view above a
// row of ten controls: choose a camera, set it up, start and stop the live
// picture, capture to a file, zoom in, zoom out, fit, actual size and the
// crosshair check box. The command handlers run on the window thread; the
// update handlers set the controls' state after every command and on a short
// timer.

#include "Velkaro/VelkaroZoom.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>

class CVelkaroApp;
class CVelkaroView;
class QAbstractButton;

class CVelkaroDlg : public QDialog
{
    Q_OBJECT

public:
    // Control ids of the dialog.
    static constexpr int IDC_SELECT_DEVICE = 1000;
    static constexpr int IDC_SETUP_DEVICE = 1001;
    static constexpr int IDC_LIVE_START = 1002;
    static constexpr int IDC_LIVE_STOP = 1003;
    static constexpr int IDC_CAPTURE_TO_FILE = 1004;
    static constexpr int IDC_ZOOM_IN = 1005;
    static constexpr int IDC_ZOOM_OUT = 1006;
    static constexpr int IDC_ZOOM_FIT = 1007;
    static constexpr int IDC_ZOOM_ACTUAL = 1008;
    static constexpr int IDC_CROSSHAIR = 1009;
    static constexpr int kControlCount = 10;
    // Menu command ranges: one camera or setup entry per id.
    static constexpr int kCameraMenuFirst = 18000;
    static constexpr int kCameraMenuLast = 18099;
    static constexpr int kSetupMenuFirst = 18100;
    static constexpr int kSetupMenuLast = 18199;
    // The About command.
    static constexpr int IDM_ABOUTBOX = 0x10;
    // Zoom bounds and steps of the buttons.
    static constexpr double kMinZoom = VelkaroZoom::kMinRatio;
    static constexpr double kMaxZoom = VelkaroZoom::kMaxRatio;
    // The frame that Fit assumes without a camera.
    static constexpr int kFitWidth = 640;
    static constexpr int kFitHeight = 480;
    static constexpr int kUpdateIntervalMs = 100;

    explicit CVelkaroDlg(CVelkaroApp& app, QWidget* parent = nullptr);
    CVelkaroDlg(const CVelkaroDlg&) = delete;
    CVelkaroDlg& operator=(const CVelkaroDlg&) = delete;
    // Destroys the view, which stops its grab thread.
    ~CVelkaroDlg() override;

    void OnSelectDevice();
    void OnActivateDevice(int id);
    void OnSetupDevice();
    void OnSetupDeviceItem(int id);
    void OnLiveStart();
    void OnLiveStop();
    void OnCaptureToFile();
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomFit();
    void OnZoomActual();
    void OnCrosshair();
    void OnSysCommand(int id);
    // The update handlers of every control.
    void UpdateDialogControls();

    CVelkaroView* GetView() { return m_view.get(); }
    // The control of that id (1000 to 1009), or null.
    QAbstractButton* GetControl(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnInitDialog();
    void CreateControls();
    void RestoreLastCamera();
    // Applies a new zoom ratio and updates the view.
    void ApplyZoom(double ratio);
    void ShowMessage(int stringId);
    bool IsCameraActive() const;

    CVelkaroApp& m_app;
    std::array<QAbstractButton*, kControlCount> m_controls{};
    // Distance of each control's top edge from the bottom of the dialog.
    std::array<int, kControlCount> m_controlBottom{};
    std::unique_ptr<CVelkaroView> m_view;
    QTimer m_updateTimer;
};
