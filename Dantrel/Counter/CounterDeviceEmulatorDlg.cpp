/*
 * Shows a stage as a view with a crosshair at the current position, above a band of edit fields
 * with spins. Dragging the crosshair, stepping a spin or pressing Enter restarts one single-shot
 * timer, and its timeout reads the fields back and passes X, Y and Z to the report, so a burst of
 * changes ends in one report. The stage size, read from the registry at construction, sets the
 * scale between pixels and positions, with the origin in the middle of the view and Y growing
 * upwards.
 */
#include "Dantrel/Counter/CounterDeviceEmulatorDlg.h"

#include "Dantrel/DantrelResource.h"
#include "Dantrel/DialogDataExchange.h"
#include "Dantrel/SpinButton.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// The window's first size in pixels.
constexpr int kInitialWidth = 420;
constexpr int kInitialHeight = 420;
// How near the pointer must come to the crosshair's centre to take it, in pixels.
constexpr double kGrabDistance = 3.0;
const QColor kViewFill(238, 246, 255);
const QColor kViewOutline(58, 145, 233);
const QColor kCrosshair(218, 65, 65);

// The position spins' range before the stage size narrows X and Y.
constexpr int kPositionSpinLimit = 150;
constexpr int kStageLowest = 1;
constexpr int kStageHighest = 300;

// These values index kFields, m_edits, m_spins and the local arrays in BuildControls and
// UpdateData, so all of them must keep this order.
enum FieldIndex
{
    kX,
    kY,
    kZ,
    kWidth,
    kHeight,
    kFieldCount
};

struct FieldSpec
{
    int editId;
    int spinId;
    const char* name;
    double lowest; // the range data exchange accepts
    double highest;
    int spinLowest;
    int spinHighest;
};

constexpr FieldSpec kFields[kFieldCount] = {
    {CCounterDeviceEmulatorDlg::kXEditId, CCounterDeviceEmulatorDlg::kXSpinId, "X", -150, 150, -kPositionSpinLimit,
     kPositionSpinLimit},
    {CCounterDeviceEmulatorDlg::kYEditId, CCounterDeviceEmulatorDlg::kYSpinId, "Y", -150, 150, -kPositionSpinLimit,
     kPositionSpinLimit},
    {CCounterDeviceEmulatorDlg::kZEditId, CCounterDeviceEmulatorDlg::kZSpinId, "Z", -10, 10, -kPositionSpinLimit,
     kPositionSpinLimit},
    {CCounterDeviceEmulatorDlg::kWidthEditId, CCounterDeviceEmulatorDlg::kWidthSpinId, "Width", kStageLowest,
     kStageHighest, kStageLowest, kStageHighest},
    {CCounterDeviceEmulatorDlg::kHeightEditId, CCounterDeviceEmulatorDlg::kHeightSpinId, "Height", kStageLowest,
     kStageHighest, kStageLowest, kStageHighest},
};

// The whole part of a value, kept within int.
int WholePart(double value)
{
    // Converting NaN, an infinity or a value outside int is undefined, hence this test and the
    // clamp before the cast. Truncation goes towards zero, so -37.75 gives -37.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// A stored stage size: 8 bytes of a little-endian double. Another size gives
// none; a value that is not finite or whose half leaves the spins' int range
// counts as 0.
std::optional<double> StoredSize(const CKyRegistryKey& key, const wchar_t* name)
{
    const auto bytes = key.ReadBinary(name);
    if (!bytes || bytes->size() != sizeof(double))
        return std::nullopt;
    // Assembled from the lowest byte up, so the result does not depend on the machine's byte
    // order. The bytes 00 00 00 00 00 00 59 40 give 0x4059000000000000, which is 100.0.
    uint64_t bits = 0;
    for (size_t i = 0; i < bytes->size(); ++i)
        bits |= static_cast<uint64_t>((*bytes)[i]) << (8 * i);
    const double value = std::bit_cast<double>(bits);
    if (!std::isfinite(value) || std::fabs(value) / 2 >= static_cast<double>(INT_MAX))
        return 0.0;
    return value;
}

using DialogDataExchange::DoubleText;

} // namespace

CCounterDeviceEmulatorDlg::Texts CCounterDeviceEmulatorDlg::Texts::Current()
{
    return {DantrelResource::Text(L"dlg1026"),      DantrelResource::Text(L"dlg1026.1017"),
            DantrelResource::Text(L"dlg1026.1018"), DantrelResource::Text(L"dlg1026.1019"),
            DantrelResource::Text(L"dlg1026.1023"), DantrelResource::Text(L"dlg1026.1024")};
}

CCounterDeviceEmulatorDlg::CCounterDeviceEmulatorDlg(Report report, const Texts& texts)
    : QDialog(nullptr), m_report(std::move(report))
{
    setObjectName(QStringLiteral("CCounterDeviceEmulatorDlg"));
    setWindowTitle(texts.caption);
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // change when the pointer merely passes over the crosshair.
    setMouseTracking(true);
    setSizeGripEnabled(true);
    m_reportTimer = new QTimer(this);
    m_reportTimer->setSingleShot(true);
    m_reportTimer->setInterval(kReportDelayMs);
    connect(m_reportTimer, &QTimer::timeout, this, &CCounterDeviceEmulatorDlg::OnReportTimer);

    // The order matters: the spins must exist before their ranges are set, and the stored size
    // must be read before it sets those ranges and fills the edits.
    BuildControls(texts);
    ReadStageSize();
    SetPositionSpinRanges(m_dStageWidth, m_dStageHeight);
    UpdateData(false);
    resize(kInitialWidth, kInitialHeight);
}

CCounterDeviceEmulatorDlg::~CCounterDeviceEmulatorDlg() = default;

void CCounterDeviceEmulatorDlg::BuildControls(const Texts& texts)
{
    const QString labels[kFieldCount] = {texts.x, texts.y, texts.z, texts.width, texts.height};
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("ControlBand"));
    band->setFixedHeight(kBandHeight);
    auto* grid = new QGridLayout(band);
    for (int i = 0; i < kFieldCount; ++i) {
        m_edits[i] = new QLineEdit(band);
        m_edits[i]->setObjectName(QStringLiteral("%1Edit").arg(QLatin1String(kFields[i].name)));
        m_spins[i] = new SpinButton(band);
        m_spins[i]->setObjectName(QStringLiteral("%1Spin").arg(QLatin1String(kFields[i].name)));
        m_spins[i]->SetBuddy(m_edits[i], true);
        m_spins[i]->SetRange(kFields[i].spinLowest, kFields[i].spinHighest);
        const bool stageSize = i == kWidth || i == kHeight;
        m_spins[i]->SetStepHandler([this, stageSize] {
            if (stageSize) {
                // A size typed or stepped in the edit has not reached the members yet, so the text
                // is used. Text that is no finite number falls back to the member.
                const auto typed = [this](int field, double fallback) {
                    const auto value = KyText::ParseDouble(m_edits[field]->text().toStdWString());
                    return value && std::isfinite(*value) ? *value : fallback;
                };
                SetPositionSpinRanges(typed(kWidth, m_dStageWidth), typed(kHeight, m_dStageHeight));
            }
            RestartReportTimer();
        });
        // Positions in the left columns, the stage size in the right ones.
        const int row = stageSize ? i - kWidth : i;
        // Label, edit and spin take neighbouring columns: 0 to 2 for positions, 3 to 5 for sizes.
        // Width, at index 3, lands in row 0 beside X.
        const int column = stageSize ? 3 : 0;
        grid->addWidget(new QLabel(labels[i], band), row, column);
        grid->addWidget(m_edits[i], row, column + 1);
        grid->addWidget(m_spins[i], row, column + 2);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the area above the band free of widgets; paintEvent draws the view there.
    layout->addStretch(1);
    layout->addWidget(band);
}

void CCounterDeviceEmulatorDlg::ReadStageSize()
{
    // A missing key or an unusable value leaves that member as it was, and width and height are
    // judged separately.
    const auto key = CKyRegistryKey::Open(kSettingsKey, false);
    if (!key)
        return;
    if (const auto width = StoredSize(*key, L"Width"))
        m_dStageWidth = *width;
    if (const auto height = StoredSize(*key, L"Height"))
        m_dStageHeight = *height;
}

void CCounterDeviceEmulatorDlg::SetPositionSpinRanges(double stageWidth, double stageHeight)
{
    // The origin is the stage's middle, so each axis reaches half the size both ways: a width of
    // 100 gives -50 to 50, and 75.5 gives -37 to 37.
    m_spins[kX]->SetRange(WholePart(-stageWidth / 2), WholePart(stageWidth / 2));
    m_spins[kY]->SetRange(WholePart(-stageHeight / 2), WholePart(stageHeight / 2));
}

QLineEdit* CCounterDeviceEmulatorDlg::Edit(int id) const
{
    // An id that belongs to no field gives null.
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFields[i].editId == id)
            return m_edits[i];
    }
    return nullptr;
}

SpinButton* CCounterDeviceEmulatorDlg::Spin(int id) const
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFields[i].spinId == id)
            return m_spins[i];
    }
    return nullptr;
}

bool CCounterDeviceEmulatorDlg::UpdateData(bool saveAndValidate)
{
    double* members[kFieldCount] = {&m_dX, &m_dY, &m_dZ, &m_dStageWidth, &m_dStageHeight};
    if (!saveAndValidate) {
        for (int i = 0; i < kFieldCount; ++i)
            m_edits[i]->setText(DoubleText(*members[i]));
        return true;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        // Fields are taken in index order and the first refusal ends the pass. If Z is refused, X
        // and Y already hold their new values while Z, width and height keep the old ones.
        const auto value = DialogDataExchange::TakeDouble(this, m_edits[i], kFields[i].lowest, kFields[i].highest);
        if (!value)
            return false;
        *members[i] = *value;
    }
    return true;
}

int CCounterDeviceEmulatorDlg::ViewHeight() const
{
    return height() - kBandHeight;
}

bool CCounterDeviceEmulatorDlg::HasStage() const
{
    // CrosshairCentre divides by both sizes, so callers check this first. A stored size may be
    // zero or negative, which leaves the view without a crosshair.
    return m_dStageWidth > 0 && m_dStageHeight > 0;
}

QPointF CCounterDeviceEmulatorDlg::CrosshairCentre() const
{
    const double w = width();
    const double h = ViewHeight();
    const double sx = w / m_dStageWidth;
    const double sy = h / m_dStageHeight;
    // In a window 420 pixels wide, a stage width of 100 gives 4.2 pixels per unit, so X = 10 lies
    // at 42 + 210 = 252. Y is subtracted because pixel rows grow downwards.
    return {m_dX * sx + w / 2, h / 2 - m_dY * sy};
}

bool CCounterDeviceEmulatorDlg::NearCrosshair(QPointF point) const
{
    if (!HasStage())
        return false;
    const QPointF centre = CrosshairCentre();
    // Each axis is tested by itself, so the grab area is a square reaching 3 pixels from the
    // centre, not a circle.
    return std::fabs(point.x() - centre.x()) <= kGrabDistance && std::fabs(point.y() - centre.y()) <= kGrabDistance;
}

void CCounterDeviceEmulatorDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int h = ViewHeight();
    const QRect view(QPoint(0, 0), QPoint(width() - 1, h));
    painter.fillRect(view, kViewFill);
    painter.setPen(QPen(kViewOutline, 1));
    // With a one-pixel pen, drawRect reaches one pixel past the rectangle on the right and at the
    // bottom; the adjustment keeps the outline inside the filled area.
    painter.drawRect(view.adjusted(0, 0, -1, -1));
    if (!HasStage())
        return;
    const QPointF centre = CrosshairCentre();
    painter.setPen(QPen(kCrosshair, 2));
    painter.drawLine(QPointF(centre.x(), 0), QPointF(centre.x(), h));
    painter.drawLine(QPointF(0, centre.y()), QPointF(width(), centre.y()));
}

void CCounterDeviceEmulatorDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && NearCrosshair(event->position())) {
        // Set only when NearCrosshair accepted the point, which needs a stage of positive size, so
        // DragTo starts with sizes it can divide by.
        m_bDragging = 1;
        setCursor(Qt::SizeAllCursor);
        return;
    }
    QDialog::mousePressEvent(event);
}

void CCounterDeviceEmulatorDlg::mouseMoveEvent(QMouseEvent* event)
{
    // During a drag the pointer may run ahead of the crosshair, so its distance no longer matters.
    if (m_bDragging) {
        DragTo(event->position());
        return;
    }
    if (NearCrosshair(event->position()))
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
    QDialog::mouseMoveEvent(event);
}

void CCounterDeviceEmulatorDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_bDragging) {
        m_bDragging = 0;
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CCounterDeviceEmulatorDlg::DragTo(QPointF point)
{
    const double w = width();
    const double h = ViewHeight();
    // Qt keeps sending moves to this window while the button is held, even from outside it, so the
    // point is first brought back into the view.
    const double px = std::clamp(point.x(), 0.0, w - 1);
    const double py = std::clamp(point.y(), 0.0, std::max(h, 0.0));
    // The inverse of CrosshairCentre: at 420 pixels and a stage width of 100, pixel 252 gives 42 /
    // 4.2 = 10. Pixel 0 gives -50, but the last pixel, 419, gives only about 49.76.
    m_dX = (px - w / 2) / (w / m_dStageWidth);
    m_dY = (h / 2 - py) / (h / m_dStageHeight);
    m_spins[kX]->SetPos(WholePart(m_dX));
    m_spins[kY]->SetPos(WholePart(m_dY));
    // Written after the spins are set, so that the text with three decimals is what stays in the
    // edits. The timeout reads this text back, which rounds the position: 10.45678 is reported as
    // 10.457.
    m_edits[kX]->setText(QString::fromStdString(KyText::Format("%.3f", m_dX)));
    m_edits[kY]->setText(QString::fromStdString(KyText::Format("%.3f", m_dY)));
    update();
    RestartReportTimer();
}

void CCounterDeviceEmulatorDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter applies the fields here instead of reaching QDialog, where it could press a default
    // button. Escape is swallowed because QDialog would call reject.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnEnter();
        return;
    case Qt::Key_Escape:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CCounterDeviceEmulatorDlg::OnEnter()
{
    // The result is not needed: after a refusal the steps below work with the members as they then
    // stand, including fields accepted before the refused one.
    UpdateData(true);
    SetPositionSpinRanges(m_dStageWidth, m_dStageHeight);
    update();
    RestartReportTimer();
}

// Empty, so that no dismissal through QDialog hides the window. Together with closeEvent this
// leaves its removal to the device that opened it.
void CCounterDeviceEmulatorDlg::reject() {}

void CCounterDeviceEmulatorDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void CCounterDeviceEmulatorDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The crosshair's pixel position depends on the window size, so the whole view has to be
    // redrawn and not just the newly exposed part.
    update();
}

void CCounterDeviceEmulatorDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    update();
}

void CCounterDeviceEmulatorDlg::RestartReportTimer()
{
    // Starting a running timer begins its interval again, so a steady drag reports nothing until
    // the changes pause for kReportDelayMs.
    m_reportTimer->start();
}

void CCounterDeviceEmulatorDlg::OnReportTimer()
{
    m_reportTimer->stop();
    // A refused value is reported as it stood before.
    UpdateData(true);
    // This must stay the last step. The report runs the owner's code, which may destroy the
    // device; DestroyWindow then postpones deleting this window until control is back in the event
    // loop.
    if (m_report)
        m_report(m_dX, m_dY, m_dZ);
}
