/*
 * Shows the camera view above a row of controls and turns clicks and menu choices into calls on
 * the view, the camera manager and the engine's overlay settings. The application object holds the
 * camera list, setup entries and active index; the manager holds the active device; the view holds
 * the live state and zoom. A camera chosen by menu, restored at start or reopened after setup goes
 * through OnActivateDevice. UpdateDialogControls derives the controls' states from those sources
 * after a click and on a timer, so the handlers do not set them.
 */
#include "Velkaro/VelkaroDlg.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Optiren/OptirenManager.h"
#include "Optiren/VideoDeviceBase.h"
#include "Platform/Ui/KyInputKeys.h"
#include "Platform/Ui/KyMessageBox.h"
#include "Velkaro/VelkaroAboutDlg.h"
#include "Velkaro/VelkaroApp.h"
#include "Velkaro/VelkaroProfile.h"
#include "Velkaro/VelkaroResource.h"
#include "Velkaro/VelkaroView.h"
#include "Velkaro/VelkaroZoom.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

// The dialog is 484 x 310 dialog units; a unit is taken as 1.5 x 1.625 pixels.
constexpr int kDialogWidth = 726;
constexpr int kDialogHeight = 504;
// The view's margins in the client area.
constexpr int kViewMargin = 10;
// Larger than the 38 pixels kept for the row: at the starting height the view ends at 459 and the
// controls begin at 466.
constexpr int kViewBottomMargin = 45;
// The row of controls along the bottom edge.
constexpr int kRowTop = kDialogHeight - 38;
constexpr int kButtonWidth = 36;
constexpr int kLargeButtonWidth = 44;
constexpr int kButtonHeight = 32;
constexpr int kButtonGap = 4;
constexpr int kCheckBoxGap = 12;
constexpr int kCheckBoxWidth = 140;
constexpr int kIconSide = 24;
const QColor kTextColour(0, 0, 0);
const QColor kHotTextColour(37, 136, 190);

struct ButtonLayout
{
    int id;
    int tooltip;
    int normalPicture;
    int hotPicture;
};

// The order matters: CreateControls fills the slots in this order and GetControl finds them by id
// - IDC_SELECT_DEVICE, so the entries must follow the numbering of the ids.
constexpr ButtonLayout kButtons[] = {
    {CVelkaroDlg::IDC_SELECT_DEVICE, VelkaroResource::kTipSelectDevice, 129, 130},
    {CVelkaroDlg::IDC_SETUP_DEVICE, VelkaroResource::kTipSetupDevice, 131, 132},
    {CVelkaroDlg::IDC_LIVE_START, VelkaroResource::kTipLiveStart, 137, 138},
    {CVelkaroDlg::IDC_LIVE_STOP, VelkaroResource::kTipLiveStop, 133, 134},
    {CVelkaroDlg::IDC_CAPTURE_TO_FILE, VelkaroResource::kTipCaptureToFile, 135, 136},
    {CVelkaroDlg::IDC_ZOOM_IN, VelkaroResource::kTipZoomIn, 141, 142},
    {CVelkaroDlg::IDC_ZOOM_OUT, VelkaroResource::kTipZoomOut, 145, 146},
    {CVelkaroDlg::IDC_ZOOM_FIT, VelkaroResource::kTipZoomFit, 139, 140},
    {CVelkaroDlg::IDC_ZOOM_ACTUAL, VelkaroResource::kTipZoomActual, 143, 144},
};

// A flat button without borders whose text turns to the hot colour under the
// mouse, its picture to the hot picture.
class FlatButton : public QToolButton
{
public:
    explicit FlatButton(QWidget* parent) : QToolButton(parent)
    {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        SetTextColour(kTextColour);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        SetTextColour(kHotTextColour);
        QToolButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        SetTextColour(kTextColour);
        QToolButton::leaveEvent(event);
    }

private:
    void SetTextColour(const QColor& colour)
    {
        // Works on a copy of the palette, so the other colours stay; without a colour group,
        // setColor covers the disabled state too.
        QPalette colours = palette();
        colours.setColor(QPalette::ButtonText, colour);
        setPalette(colours);
    }
};

// The view's place in a client area of that size, within the margins.
QRect ViewGeometry(int width, int height)
{
    // A 726 x 504 client gives 706 x 449 at (10, 10). The clamp keeps a window smaller than its
    // margins from yielding a negative size.
    return QRect(kViewMargin, kViewMargin, std::max(0, width - 2 * kViewMargin),
                 std::max(0, height - kViewMargin - kViewBottomMargin));
}

// Steps of the zoom buttons: tenths up to 1.0, whole ratios above.
double ZoomInStep(double ratio)
{
    return VelkaroZoom::RoundRatio(ratio < 1.0 ? ratio + 0.1 : ratio + 1.0);
}

// The test includes 1.0, unlike the one in ZoomInStep: 2.0 goes to 1.0 and 1.0 to 0.9, where a
// whole step would reach 0.
double ZoomOutStep(double ratio)
{
    return VelkaroZoom::RoundRatio(ratio <= 1.0 ? ratio - 0.1 : ratio - 1.0);
}

// The wait cursor for the lifetime of the object.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so a copy would pop one entry too many.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Keeps a reference to the application, which must outlive the dialog. The controls and view are
// built by the time the constructor returns; exec then shows them.
CVelkaroDlg::CVelkaroDlg(CVelkaroApp& app, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_app(app)
{
    OnInitDialog();
}

CVelkaroDlg::~CVelkaroDlg()
{
    m_updateTimer.stop();
    // The view is also a Qt child of the dialog; deleting it here takes it off the parent's list,
    // so it is not deleted twice.
    m_view.reset();
}

void CVelkaroDlg::OnInitDialog()
{
    setWindowTitle(VelkaroResource::Text(L"dlg102"));
    resize(kDialogWidth, kDialogHeight);
    const QIcon icon(VelkaroResource::PicturePath(VelkaroResource::kIconProgram));
    setWindowIcon(icon);
    WaitCursor wait;

    m_view = std::make_unique<CVelkaroView>(m_app.GetCameraManager(), this);
    m_view->setObjectName(QStringLiteral("VelkaroView"));
    m_view->setGeometry(ViewGeometry(width(), height()));
    m_view->OnInitialUpdate();

    CreateControls();
    // Needs the view in place, because OnActivateDevice uses it without a check.
    RestoreLastCamera();

    connect(&m_updateTimer, &QTimer::timeout, this, &CVelkaroDlg::UpdateDialogControls);
    m_updateTimer.start(kUpdateIntervalMs);
    UpdateDialogControls();
}

void CVelkaroDlg::CreateControls()
{
    int x = kViewMargin;
    size_t slot = 0;
    for (const ButtonLayout& layout : kButtons) {
        auto* button = new FlatButton(this);
        const int buttonWidth = layout.id == IDC_LIVE_START ? kLargeButtonWidth : kButtonWidth;
        button->setGeometry(x, kRowTop, buttonWidth, kButtonHeight);
        button->setIcon(VelkaroResource::ButtonIcon(layout.normalPicture, layout.hotPicture));
        button->setIconSize(QSize(kIconSide, kIconSide));
        button->setToolTip(VelkaroResource::Text(layout.tooltip));
        button->setObjectName(QString::number(layout.id));
        m_controls[slot++] = button;
        x += buttonWidth + kButtonGap;
    }
    auto* crosshair = new QCheckBox(VelkaroResource::Text(L"dlg102.1009"), this);
    // x already includes one button gap, which is taken back: nine buttons leave it at 378, and
    // 378 + 12 - 4 puts the box at 386.
    crosshair->setGeometry(x + kCheckBoxGap - kButtonGap, kRowTop, kCheckBoxWidth, kButtonHeight);
    crosshair->setObjectName(QString::number(IDC_CROSSHAIR));
    crosshair->setFocusPolicy(Qt::NoFocus);
    m_controls[slot] = crosshair;
    // Stores the distance from the row's top to the bottom edge, here 504 - 466 = 38; at a height
    // of 700 resizeEvent places the controls at 662.
    for (size_t i = 0; i < m_controls.size(); ++i)
        m_controlBottom[i] = kDialogHeight - m_controls[i]->y();

    const std::pair<int, void (CVelkaroDlg::*)()> handlers[] = {
        {IDC_SELECT_DEVICE, &CVelkaroDlg::OnSelectDevice}, {IDC_SETUP_DEVICE, &CVelkaroDlg::OnSetupDevice},
        {IDC_LIVE_START, &CVelkaroDlg::OnLiveStart},       {IDC_LIVE_STOP, &CVelkaroDlg::OnLiveStop},
        {IDC_CAPTURE_TO_FILE, &CVelkaroDlg::OnCaptureToFile}, {IDC_ZOOM_IN, &CVelkaroDlg::OnZoomIn},
        {IDC_ZOOM_OUT, &CVelkaroDlg::OnZoomOut},           {IDC_ZOOM_FIT, &CVelkaroDlg::OnZoomFit},
        {IDC_ZOOM_ACTUAL, &CVelkaroDlg::OnZoomActual},     {IDC_CROSSHAIR, &CVelkaroDlg::OnCrosshair},
    };
    for (const auto& [id, handler] : handlers) {
        // Uses clicked, which setChecked does not emit, so UpdateDialogControls can set the
        // crosshair box without running OnCrosshair.
        connect(GetControl(id), &QAbstractButton::clicked, this, [this, handler = handler] {
            (this->*handler)();
            UpdateDialogControls();
        });
    }
}

// Opens the first listed camera that matches the stored one, through the same path as a menu
// choice. A negative stored type or no match leaves the viewer without a camera.
void CVelkaroDlg::RestoreLastCamera()
{
    const VelkaroProfile::LastCamera stored = VelkaroProfile::ReadLastCamera(m_app.GetProfileSection());
    if (stored.type < 0)
        return;
    const auto& list = m_app.GetDeviceList();
    for (size_t index = 0; index < list.size(); ++index) {
        if (VelkaroProfile::IsSameCamera(stored, list[index])) {
            OnActivateDevice(kCameraMenuFirst + static_cast<int>(index));
            return;
        }
    }
}

// Gives null for an id outside the row; the callers here use the result unchecked, so they must
// pass a control's id.
QAbstractButton* CVelkaroDlg::GetControl(int id) const
{
    const int slot = id - IDC_SELECT_DEVICE;
    return slot >= 0 && slot < kControlCount ? m_controls[static_cast<size_t>(slot)] : nullptr;
}

bool CVelkaroDlg::IsCameraActive() const
{
    return m_app.GetCameraManager().GetActiveDevice() != nullptr;
}

void CVelkaroDlg::ShowMessage(int stringId)
{
    KyUi::ShowMessageBox(QApplication::activeWindow(), VelkaroResource::String(stringId),
                         VelkaroResource::kProgramName, KyUi::MB_OK);
}

void CVelkaroDlg::OnSelectDevice()
{
    const auto& list = m_app.GetDeviceList();
    if (list.empty()) {
        ShowMessage(VelkaroResource::kNoDevice);
        return;
    }
    QMenu menu(this);
    // Entries past the id range get no menu item, since OnActivateDevice would refuse their ids.
    const size_t count = std::min(list.size(), static_cast<size_t>(kCameraMenuLast - kCameraMenuFirst + 1));
    for (size_t index = 0; index < count; ++index) {
        QAction* action = menu.addAction(QString::fromStdWString(list[index].DisplayName));
        action->setData(kCameraMenuFirst + static_cast<int>(index));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(index) == m_app.GetActiveIndex());
    }
    if (QAction* chosen = menu.exec(QCursor::pos()))
        OnActivateDevice(chosen->data().toInt());
}

// Switches to the camera behind a menu id; kCameraMenuFirst + 2 is list entry 2. The old camera's
// setup entries and index are dropped before the new one is opened, so after a failure the index
// stays -1 and the setup button stays disabled. Choosing the current camera again reopens it,
// which OnSetupDeviceItem relies on.
void CVelkaroDlg::OnActivateDevice(int id)
{
    auto& list = m_app.GetDeviceList();
    const int index = id - kCameraMenuFirst;
    if (index < 0 || id > kCameraMenuLast || index >= static_cast<int>(list.size()))
        return;
    COptirenManager& cameras = m_app.GetCameraManager();
    m_view->SetLive(0);
    m_app.GetSetupProps().clear();
    m_app.SetActiveIndex(-1);
    m_view->SetCameraActive(false);
    cameras.UnactivateDevice();

    const int opened = cameras.ActivateDevice(list[static_cast<size_t>(index)]);
    // An unopened camera stays the active device until the next choice.
    m_view->SetCameraActive(cameras.GetActiveDevice() != nullptr);
    if (!opened) {
        ShowMessage(VelkaroResource::kDeviceInitFailed);
        return;
    }
    m_app.SetActiveIndex(index);
    cameras.GetActiveDevicePropAvailable(m_app.GetSetupProps());
    // Reached only after a successful opening, so a camera that fails does not replace the stored
    // one.
    VelkaroProfile::WriteLastCamera(m_app.GetProfileSection(), list[static_cast<size_t>(index)]);
}

void CVelkaroDlg::OnSetupDevice()
{
    const auto& entries = m_app.GetSetupProps();
    if (entries.empty())
        return;
    if (entries.size() == 1) {
        OnSetupDeviceItem(kSetupMenuFirst);
        return;
    }
    QMenu menu(this);
    const size_t count = std::min(entries.size(), static_cast<size_t>(kSetupMenuLast - kSetupMenuFirst + 1));
    for (size_t index = 0; index < count; ++index) {
        QAction* action = menu.addAction(QString::fromStdWString(entries[index].Name));
        action->setData(kSetupMenuFirst + static_cast<int>(index));
    }
    if (QAction* chosen = menu.exec(QCursor::pos()))
        OnSetupDeviceItem(chosen->data().toInt());
}

void CVelkaroDlg::OnSetupDeviceItem(int id)
{
    const auto& entries = m_app.GetSetupProps();
    const int index = id - kSetupMenuFirst;
    if (index < 0 || id > kSetupMenuLast || index >= static_cast<int>(entries.size()))
        return;
    COptirenManager& cameras = m_app.GetCameraManager();
    cameras.SetupDevice(entries[static_cast<size_t>(index)].Id);
    // A capture device takes a new frame size only when it is opened again.
    CVideoDeviceBase* device = cameras.GetActiveDevice();
    // An index of -1 marks a camera that did not open, which is not retried here. The call clears
    // the list that entries refers to, so entries must not be used after it.
    if (device != nullptr && device->GetDeviceType() == 1 && m_app.GetActiveIndex() >= 0)
        OnActivateDevice(kCameraMenuFirst + m_app.GetActiveIndex());
}

void CVelkaroDlg::OnLiveStart()
{
    m_view->SetLive(1);
}

void CVelkaroDlg::OnLiveStop()
{
    m_view->SetLive(0);
}

void CVelkaroDlg::OnCaptureToFile()
{
    if (m_view)
        m_view->CaptureToFile();
}

void CVelkaroDlg::ApplyZoom(double ratio)
{
    m_view->GetZoomManager()->SetZoomRatio(ratio);
    // This only queues a repaint, so the painting happens after the scroll sizes below are
    // updated.
    m_view->viewport()->update();
    m_view->UpdateScrollSizes();
}

void CVelkaroDlg::OnZoomIn()
{
    const double ratio = ZoomInStep(m_view->GetZoomManager()->GetZoomRatio());
    // A step beyond the limit is dropped, not cut to it, so the ratio stays as it was.
    if (ratio <= kMaxZoom)
        ApplyZoom(ratio);
}

void CVelkaroDlg::OnZoomOut()
{
    const double ratio = ZoomOutStep(m_view->GetZoomManager()->GetZoomRatio());
    if (ratio >= kMinZoom)
        ApplyZoom(ratio);
}

void CVelkaroDlg::OnZoomFit()
{
    int frameWidth = kFitWidth;
    int frameHeight = kFitHeight;
    if (IsCameraActive()) {
        frameWidth = m_app.GetCameraManager().GetWidth();
        frameHeight = m_app.GetCameraManager().GetHeight();
    }
    const QSize client = m_view->viewport()->size();
    // A camera without a frame size yet, or a view without area, gives no ratio.
    if (frameWidth <= 0 || frameHeight <= 0 || client.isEmpty())
        return;
    // The smaller ratio keeps the whole frame visible: a 700 x 450 client and a 1400 x 1000 frame
    // give 0.45 and 0.5, and 0.45 shows it at 630 x 450. The casts avoid integer division, which
    // would give 0 here.
    ApplyZoom(std::min(static_cast<double>(client.height()) / frameHeight,
                       static_cast<double>(client.width()) / frameWidth));
}

void CVelkaroDlg::OnZoomActual()
{
    ApplyZoom(1.0);
}

void CVelkaroDlg::OnCrosshair()
{
    CEngineApplicationManager* engine = EngineApplicationManager();
    CEngineDrawOverlayProperties* overlay = engine->GetEngineOverlayChartPropertiesPtr();
    // Flips the engine's setting rather than reading the check box, which UpdateDialogControls
    // then sets from the same property.
    overlay->SetCrosshairsShow(overlay->IsCrosshairsShow() ? 0 : 1);
    engine->SaveOverlayChartProperties();
    m_view->viewport()->update();
}

void CVelkaroDlg::OnSysCommand(int id)
{
    // Windows uses the low four bits of a system command itself, so they are masked off;
    // IDM_ABOUTBOX must have them clear to match.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CVelkaroAboutDlg about(this);
        about.exec();
    }
}

// Recomputes the states from current data and keeps nothing between calls. Start needs an active
// camera that is not live; stop, capture, zoom and crosshair need one that is.
void CVelkaroDlg::UpdateDialogControls()
{
    if (!m_view)
        return;
    const bool active = IsCameraActive();
    const bool live = m_view->GetLive() != 0;
    const bool liveActive = active && live;
    const double ratio = m_view->GetZoomManager()->GetZoomRatio();
    GetControl(IDC_SETUP_DEVICE)->setEnabled(active && !m_app.GetSetupProps().empty());
    GetControl(IDC_LIVE_START)->setEnabled(active && !live);
    for (int id : {IDC_LIVE_STOP, IDC_CAPTURE_TO_FILE, IDC_ZOOM_FIT, IDC_ZOOM_ACTUAL})
        GetControl(id)->setEnabled(liveActive);
    GetControl(IDC_ZOOM_IN)->setEnabled(liveActive && ratio + 1.0 <= kMaxZoom);
    GetControl(IDC_ZOOM_OUT)->setEnabled(liveActive && ratio - 0.1 >= kMinZoom);
    QAbstractButton* crosshair = GetControl(IDC_CROSSHAIR);
    crosshair->setEnabled(liveActive);
    crosshair->setChecked(EngineApplicationManager()->GetEngineOverlayChartPropertiesPtr()->IsCrosshairsShow() != 0);
}

void CVelkaroDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter, Escape and Alt+F4 never close the dialog; only its close button does.
    if (KyUi::IsDialogCloseKey(*event)) {
        // Handled without the base call, since QDialog's own handler would reject the dialog on
        // Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CVelkaroDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The controls follow the bottom edge; the view grows both ways.
    for (size_t i = 0; i < m_controls.size(); ++i) {
        if (m_controls[i])
            m_controls[i]->move(m_controls[i]->x(), height() - m_controlBottom[i]);
    }
    if (m_view)
        m_view->setGeometry(ViewGeometry(width(), height()));
}

void CVelkaroDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Covers both directions, as restoring the window sends the same event.
    if (event->type() == QEvent::WindowStateChange && m_view)
        m_view->SetMainWindowMinimized(isMinimized());
}

void CVelkaroDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The About entry the window menu would carry.
    const QString about = VelkaroResource::Text(VelkaroResource::kAboutMenu);
    if (about.isEmpty())
        return;
    QMenu menu(this);
    QAction* action = menu.addAction(about);
    // A dismissed menu returns null, which does not equal the action.
    if (menu.exec(event->globalPos()) == action)
        OnSysCommand(IDM_ABOUTBOX);
}
