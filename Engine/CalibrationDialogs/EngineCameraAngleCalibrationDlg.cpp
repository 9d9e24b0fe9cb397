/*
 * Lets the operator measure the camera angle with two detections, left and right, and stores each
 * new result at once. OnInitDialog starts the view, selects the camera-angle tool and shows the
 * stored angle; the two buttons then only start a detection. Its start and end come back through
 * OnEnableControls, which locks the buttons meanwhile and afterwards shows and stores a new angle.
 * No copy of the set is kept between these steps: StoreAngle reads it from the store each time,
 * changes the angle and writes it back.
 */
#include "Engine/CalibrationDialogs/EngineCameraAngleCalibrationDlg.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/CalibrationDialogs/EngineCalibrationDrawViewStatic.h"
#include "Engine/Foundation/EngineDoubleUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 8011;
// Dialog units of the template in pixels (1.5 x 1.625 a unit).
constexpr int kWidth = 789;
// In template units, 789 / 1.5 is 526 across and 681 / 1.625 is just over 419 down.
constexpr int kHeight = 681;
constexpr int kInstruction = 8098;

// Builds the text key from template and control: 8037 gives "dlg8011.8037".
QString ControlText(int control)
{
    return CalibrationManagementDialog::Text(L"dlg" + std::to_wstring(kTemplate) + L"." + std::to_wstring(control));
}

QPushButton* Button(QWidget* parent, int id)
{
    auto* button = new QPushButton(ControlText(id), parent);
    button->setObjectName(QString::number(id));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then start a
    // detection or reset the stored angle.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CEngineCameraAngleCalibrationDlg::CEngineCameraAngleCalibrationDlg(const std::wstring& setName, const CKyImage& image,
                                                                   QWidget* parent)
    : CalibrationManagementDialog(image, kCameraAngleDialog, parent), m_setName(setName)
{
    setWindowTitle(Text(L"dlg8011"));
    auto* group = new QGroupBox(ControlText(8037), this);
    group->setObjectName(QStringLiteral("8037"));
    auto* label = new QLabel(ControlText(8038), group);
    label->setObjectName(QStringLiteral("8038"));
    m_angleEdit = new QLineEdit(group);
    m_angleEdit->setObjectName(QStringLiteral("8034"));
    // The field is for display; the stored angle never comes from its text.
    m_angleEdit->setReadOnly(true);
    m_angleEdit->setAlignment(Qt::AlignCenter);
    m_leftButton = Button(group, 8035);
    m_rightButton = Button(group, 8036);
    m_resetButton = Button(group, 8079);
    auto* fields = new QGridLayout(group);
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_angleEdit, 0, 1);
    fields->addWidget(m_resetButton, 0, 2);
    fields->addWidget(m_leftButton, 1, 0, 1, 2);
    fields->addWidget(m_rightButton, 1, 2);

    auto* info = new QLabel(ControlText(8021), this);
    info->setObjectName(QStringLiteral("8021"));
    GetInfoBox()->setFixedHeight(110);
    auto* bottom = new QHBoxLayout();
    auto* texts = new QVBoxLayout();
    texts->addWidget(info);
    texts->addWidget(GetInfoBox());
    bottom->addLayout(texts, 1);
    bottom->addWidget(group);
    auto* layout = new QVBoxLayout(this);
    // The picture area has the only stretch here and the information box a fixed height, so a
    // taller dialog gives its extra height to the picture.
    layout->addLayout(MakePictureArea(), 1);
    layout->addLayout(bottom);

    connect(m_leftButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonCameraAngleCalibrationLeft(); });
    connect(m_rightButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonCameraAngleCalibrationRight(); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonCameraAngleReset(); });
    resize(kWidth, kHeight);
}

CEngineCameraAngleCalibrationDlg::~CEngineCameraAngleCalibrationDlg() = default;

void CEngineCameraAngleCalibrationDlg::OnInitDialog()
{
    ShowInstruction(kInstruction);
    StartView();
    CEngineCalibrationDrawViewStatic& view = *GetView();
    // The view reports a detection by its selected tool; without this selection, the start and end
    // messages would not be sent and no angle would be stored.
    view.GetInputManager().SelectInputObject(&view.GetCameraAngleTool());
    CEngineCalibrationSet set;
    EngineCalibrationManager()->GetSet(m_setName.c_str(), set);
    ShowAngle(set.GetCameraAngle());
    StartLive();
}

QString CEngineCameraAngleCalibrationDlg::GetAngleText() const
{
    return m_angleEdit->text();
}

void CEngineCameraAngleCalibrationDlg::ShowAngle(double degrees)
{
    m_angleEdit->setText(QString::fromStdWString(CEngineDoubleUtils(degrees).GetStringRemoveZero(0)));
}

// Reading the set first and changing just the angle carries its other contents through the SetSet
// below.
void CEngineCameraAngleCalibrationDlg::StoreAngle(double degrees)
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    CEngineCalibrationSet set;
    store->GetSet(m_setName.c_str(), set);
    // A set the store lacks is made under the dialog's set name.
    set.SetName(m_setName);
    set.SetCameraAngle(degrees);
    store->SetSet(m_setName.c_str(), set);
    // Has to follow SetSet, so that the archive is written with the new angle.
    store->Save();
}

// Covers the two detection buttons, so no second detection can be started from them while one
// runs; the reset button stays usable.
void CEngineCameraAngleCalibrationDlg::EnableControls(int enable)
{
    m_leftButton->setEnabled(enable != 0);
    m_rightButton->setEnabled(enable != 0);
}

// Starts the left detection only; the result arrives later through OnEnableControls.
void CEngineCameraAngleCalibrationDlg::OnBnClickedButtonCameraAngleCalibrationLeft()
{
    GetView()->GetCameraAngleTool().RunTransfer(CEngineInputCalibrationAngleBase::kLeft);
}

void CEngineCameraAngleCalibrationDlg::OnBnClickedButtonCameraAngleCalibrationRight()
{
    GetView()->GetCameraAngleTool().RunTransfer(CEngineInputCalibrationAngleBase::kRight);
}

// Stores 0 at once, without a confirmation, and leaves the tool itself untouched.
void CEngineCameraAngleCalibrationDlg::OnBnClickedButtonCameraAngleReset()
{
    m_angleEdit->setText(QStringLiteral("0"));
    StoreAngle(0.0);
}

void CEngineCameraAngleCalibrationDlg::OnEnableControls(int enable, int)
{
    // Comes before the check for an angle, so the buttons are released even after a detection that
    // found nothing. The tool type is ignored, as the end message of this tool carries 0 there.
    EnableControls(enable);
    CEngineInputCalibrationObjectCameraAngle& tool = GetView()->GetCameraAngleTool();
    // No angle, or a detection that found nothing and left the old angle.
    if (!enable || !HasNewAngle(tool))
        return;
    ShowAngle(tool.GetAngle());
    // Passes on the tool's own value and not the formatted text, so the display format cannot
    // change what is stored.
    StoreAngle(tool.GetAngle());
}

// Runs on the counter thread, so it changes no widget directly: the reading goes to the tool, and
// QueueRepaint posts the redraw, with at most one message waiting however fast readings arrive.
void CEngineCameraAngleCalibrationDlg::SetCounterDRO(double x, double y, double z, int unit)
{
    CEngineCalibrationDrawViewStatic* view = GetView();
    view->GetCameraAngleTool().SetCounterDRO(x, y, z, unit);
    view->QueueRepaint();
}
