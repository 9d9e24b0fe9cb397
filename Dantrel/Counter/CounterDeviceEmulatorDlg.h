#pragma once
// CCounterDeviceEmulatorDlg: the emulator's window (dialog 1026), a stage
// picture with a crosshair above a band of edits: X, Y and Z of the emulated
// position and the stage's width and height, each with a spin button. Typing
// (then Enter), a spin click or dragging the crosshair changes the position;
// 100 ms after the last change the window takes the edits' values, as the
// framework's data exchange does (a value outside its range is refused with
// the framework's message, and it and the values after it keep their last
// values), and reports the position.
//
// The stage size starts at 100 by 80, or "Width" and "Height" of the registry
// key "SOFTWARE\Corvane\Tolm\CounterEmulator" (8 bytes each, a little-endian
// double; another size is ignored, a value that is not finite or too large
// for the spin ranges counts as 0). The window lives on the GUI thread;
// Escape and closing it do nothing, its device destroys it.

#include "Dantrel/DantrelExport.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QTimer;
class SpinButton;

class DANTREL_API CCounterDeviceEmulatorDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 1026;
    static constexpr int kXEditId = 1014, kYEditId = 1015, kZEditId = 1016;
    static constexpr int kWidthEditId = 1025, kHeightEditId = 1026;
    static constexpr int kXSpinId = 1020, kYSpinId = 1021, kZSpinId = 1022;
    static constexpr int kWidthSpinId = 1027, kHeightSpinId = 1028;
    // The band of controls at the bottom of the client area, in pixels.
    static constexpr int kBandHeight = 110;
    static constexpr int kReportDelayMs = 100;
    static constexpr const wchar_t* kSettingsKey = L"SOFTWARE\\Corvane\\Tolm\\CounterEmulator";

    // The texts of the window, taken from the current module when it is made.
    struct Texts
    {
        QString caption, x, y, z, width, height;
        static Texts Current();
    };
    // Receives each report: x, y, z.
    using Report = std::function<void(double x, double y, double z)>;

    CCounterDeviceEmulatorDlg(Report report, const Texts& texts);
    ~CCounterDeviceEmulatorDlg() override;

    // The framework's data exchange: false takes the members into the edits;
    // true takes and checks the edits' values in the order x, y, z, width,
    // height and stops at the first refused one. True when all were taken.
    bool UpdateData(bool saveAndValidate);

    double m_dX = 0, m_dY = 0, m_dZ = 0;
    double m_dStageWidth = 100, m_dStageHeight = 80;
    int m_bDragging = 0;

    QLineEdit* Edit(int id) const;
    SpinButton* Spin(int id) const;
    QTimer* ReportTimer() const { return m_reportTimer; }
    // The stage view's height and the crosshair's centre in the client area.
    int ViewHeight() const;
    QPointF CrosshairCentre() const;

public slots:
    // Escape does not close the window.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void BuildControls(const Texts& texts);
    void ReadStageSize();
    // The X and Y spins run over half the stage each way.
    void SetPositionSpinRanges(double stageWidth, double stageHeight);
    bool HasStage() const;
    bool NearCrosshair(QPointF point) const;
    void DragTo(QPointF point);
    void RestartReportTimer();
    void OnReportTimer();
    void OnEnter();

    Report m_report;
    QTimer* m_reportTimer = nullptr;
    QLineEdit* m_edits[5] = {};
    SpinButton* m_spins[5] = {};
};
