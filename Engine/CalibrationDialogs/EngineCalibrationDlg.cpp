/*
 * Builds a set of lens calibrations by pairing lengths measured in the picture with their real
 * lengths. The chosen input tool in the view gives a pixel length, and the user or the stage
 * readout gives the real one. Each pair becomes a table row, and adding a lens averages the rows
 * into one ratio of micrometres per pixel, stored as a node of the working set. The lens list
 * shows the working set's nodes by name, so list and set must keep the same order and unique
 * names. Edits stay in the working set until OK or an export writes it to the calibration store,
 * while an import replaces it from there.
 */
#include "Engine/CalibrationDialogs/EngineCalibrationDlg.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/CalibrationDialogs/CalibrationLensList.h"
#include "Engine/CalibrationDialogs/EngineCalibrationDrawViewStatic.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineDoubleUtils.h"

#include "Platform/Ui/KyMessageBox.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <set>

namespace {

constexpr int kTemplate = 8000;
// Dialog units of the template in pixels (1.5 x 1.625 a unit).
constexpr int kWidth = 999;
constexpr int kHeight = 681;
// Lengths have to be greater than this: 1e-8 itself is refused, and so is 0.
constexpr double kZero = 1e-8;

constexpr int kTextEnterName = 8009;
constexpr int kTextNoLength = 8010;
constexpr int kTextZeroLength = 8011;
constexpr int kTextNameExists = 8014;
constexpr int kTextExport = 8227;
constexpr int kTextImport = 8228;

// The row records: pixels and micrometres, on the "#" item.
constexpr int kPixelsRole = Qt::UserRole;
constexpr int kMicrometresRole = Qt::UserRole + 1;

// Builds the text key from template and control, so control 8003 asks for "dlg8000.8003".
QString ControlText(int control)
{
    return CalibrationManagementDialog::Text(L"dlg" + std::to_wstring(kTemplate) + L"." + std::to_wstring(control));
}

// Gives the widget its control id as object name and returns it with its own type, so creation and
// naming fit in one expression.
template <class Widget>
Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Qt treats push buttons inside a QDialog as auto-default unless told otherwise, so both
// properties are switched off here for every button of the dialog.
QPushButton* Button(QWidget* parent, int id)
{
    auto* button = Named(new QPushButton(ControlText(id), parent), id);
    // No default button: Enter never closes the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QFrame* Separator(QWidget* parent, int id)
{
    auto* line = Named(new QFrame(parent), id);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The finiteness test is needed as well as the comparison: infinity would pass "greater than
// kZero" and later spoil the average ratio of a lens.
bool PositiveLength(double value)
{
    return std::isfinite(value) && value > kZero;
}

} // namespace

// Only creates and arranges the controls. Their contents, the working set and the view follow in
// OnInitDialog, when the dialog is first shown.
CEngineCalibrationDlg::CEngineCalibrationDlg(const std::wstring& setName, const CKyImage& image, QWidget* parent)
    : CalibrationManagementDialog(image, kCalibrationDialog, parent), m_setName(setName)
{
    setWindowTitle(Text(L"dlg8000"));
    BuildControls();
    resize(kWidth, kHeight);
}

CEngineCalibrationDlg::~CEngineCalibrationDlg() = default;

// Creates the controls empty and hands them to Qt parents, which delete them. The three combo
// boxes are not connected here, because filling them in OnInitDialog would already set off their
// handlers.
void CEngineCalibrationDlg::BuildControls()
{
    m_lensList = Named(new CalibrationLensList(this, ControlText(8002)), 8002);
    auto* group = Named(new QGroupBox(ControlText(8003), this), 8003);
    m_nameEdit = Named(new QLineEdit(group), 8005);
    m_addLensButton = Button(group, 8006);
    m_inputTypeCombo = Named(new QComboBox(group), 8011);
    m_methodCombo = Named(new QComboBox(group), 8012);
    m_unitCombo = Named(new QComboBox(group), 8015);
    m_realLengthEdit = Named(new QLineEdit(group), 8017);
    m_addLengthButton = Button(group, 8018);
    m_lengthList = Named(new QTableWidget(0, 3, group), 8013);

    auto* fields = new QGridLayout(group);
    fields->addWidget(Named(new QLabel(ControlText(8004), group), 8004), 0, 0);
    fields->addWidget(m_nameEdit, 0, 1);
    fields->addWidget(m_addLensButton, 0, 2);
    fields->addWidget(Separator(group, 8007), 1, 0, 1, 3);
    fields->addWidget(Named(new QLabel(ControlText(8008), group), 8008), 2, 0);
    fields->addWidget(m_inputTypeCombo, 2, 1, 1, 2);
    fields->addWidget(Named(new QLabel(ControlText(8009), group), 8009), 3, 0);
    fields->addWidget(m_methodCombo, 3, 1, 1, 2);
    fields->addWidget(Named(new QLabel(ControlText(8014), group), 8014), 4, 0);
    fields->addWidget(m_unitCombo, 4, 1, 1, 2);
    fields->addWidget(Named(new QLabel(ControlText(8016), group), 8016), 5, 0);
    fields->addWidget(m_realLengthEdit, 5, 1);
    fields->addWidget(m_addLengthButton, 5, 2);
    fields->addWidget(Separator(group, 8010), 6, 0, 1, 3);
    fields->addWidget(m_lengthList, 7, 0, 1, 3);

    m_importButton = Button(this, 8000);
    m_exportButton = Button(this, 8001);
    m_okButton = Button(this, 1);
    m_cancelButton = Button(this, 2);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_importButton);
    buttons->addWidget(m_exportButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* left = new QVBoxLayout();
    left->addWidget(m_lensList, 1);
    left->addWidget(group);
    left->addLayout(buttons);

    // The columns are nested layouts without a container widget, so the picture view keeps the
    // dialog itself as its parent.
    auto* right = new QVBoxLayout();
    right->addLayout(MakePictureArea(), 1);
    right->addWidget(Named(new QLabel(ControlText(8021), this), 8021));
    GetInfoBox()->setFixedHeight(130);
    right->addWidget(GetInfoBox());

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addLayout(right, 1);

    connect(m_addLensButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonNew(); });
    connect(m_addLengthButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonAddlength(); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonImport(); });
    connect(m_exportButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonExport(); });
    // OK goes through OnOK, which saves before it closes; Cancel goes straight to reject and
    // leaves the working set unsaved.
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    // The filter sees key presses before these three widgets do, which lets eventFilter turn Enter
    // and Delete into dialog actions.
    m_nameEdit->installEventFilter(this);
    m_realLengthEdit->installEventFilter(this);
    m_lengthList->installEventFilter(this);
}

// Fills the controls, loads the working set, starts the view and prepares the first tool, in that
// order. The tool's start points depend on the picture, and live frames are let in last, when
// everything they touch is ready.
void CEngineCalibrationDlg::OnInitDialog()
{
    // The stage entry comes first when it is offered, so index 0 below selects it; otherwise the
    // dialog starts with the line.
    if (m_stageInput)
        m_inputTypeCombo->addItem(Text(kInputStage), kInputStage);
    m_inputTypeCombo->addItem(Text(kInputLine), kInputLine);
    m_inputTypeCombo->addItem(Text(kInputCircle), kInputCircle);
    m_inputTypeCombo->setCurrentIndex(0);
    m_methodCombo->addItem(Text(8005), kMethodManual);
    m_methodCombo->addItem(Text(8006), kMethodAutomatic);
    m_methodCombo->setCurrentIndex(0);

    m_lengthList->setHorizontalHeaderLabels({QStringLiteral("#"), Text(8007), Text(8008)});
    m_lengthList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_lengthList->setColumnWidth(0, 20);
    m_lengthList->setColumnWidth(1, 70);
    m_lengthList->setColumnWidth(2, 70);
    m_lengthList->verticalHeader()->hide();
    m_lengthList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lengthList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lengthList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lengthList->setShowGrid(true);

    // Units are added from 0 upwards without gaps, so an entry's index equals its unit.
    // SelectedUnit relies on this.
    for (int unit = 0; unit <= CEngineCalibrationManager::kLastUnit; ++unit)
        m_unitCombo->addItem(Text(L"dlg8000.8015." + std::to_wstring(unit)), unit);
    m_unitCombo->setCurrentIndex(kFirstUnit);
    m_realLengthEdit->setText(QStringLiteral("0"));

    // A set missing from the store is no error: the working set then keeps its initial content and
    // only receives the name, so a later save creates it under m_setName.
    CEngineCalibrationSet stored;
    if (!m_setName.empty() && EngineCalibrationManager()->GetSet(m_setName.c_str(), stored))
        m_workingSet = stored;
    m_workingSet.SetName(m_setName);
    FillLensList();

    StartView();
    // Connected only now, since adding items and setting the index above emit currentIndexChanged
    // and would have run the handlers before the view was started.
    connect(m_inputTypeCombo, &QComboBox::currentIndexChanged, this,
            [this] { OnCbnSelchangeComboCalibrationInputtype(); });
    connect(m_methodCombo, &QComboBox::currentIndexChanged, this,
            [this] { OnCbnSelchangeComboCalibrationDetecttype(); });
    connect(m_unitCombo, &QComboBox::currentIndexChanged, this, [this] { OnCbnSelchangeComboCalibrationUnit(); });
    // Called by hand because the first selection was made before the signals were connected.
    PrepareInputTool();
    EnableControls(1);
    StartLive();
}

// Puts node i on row i. OnLensItemRename uses one index for both, so this order has to survive
// every later change.
void CEngineCalibrationDlg::FillLensList()
{
    m_lensList->RemoveAll();
    for (int i = 0; i < m_workingSet.GetCountNodes(); ++i)
        m_lensList->AddItem(QString::fromStdWString(m_workingSet.GetNode(i).GetMagnification()));
}

// The index serves as the unit number; sorting the combo box or leaving out a unit would break the
// conversions.
int CEngineCalibrationDlg::SelectedUnit() const
{
    return m_unitCombo->currentIndex();
}

// For display only, with the application's decimal point. Calculations read the unformatted
// numbers kept on the row's first item, so formatting costs them no precision.
QString CEngineCalibrationDlg::Format(double value) const
{
    return QString::fromStdWString(
        CEngineDoubleUtils(value).GetString(EngineApplicationManager()->GetDecimalPoint(), 0));
}

// Chooses the tool for the input type and method, puts its points at their start places for the
// current picture size and makes it the view's active tool. The stage type is tested first because
// it ignores the method.
void CEngineCalibrationDlg::PrepareInputTool()
{
    const QSize size = GetPictureSize();
    const double w = size.width();
    const double h = size.height();

    const int type = m_inputTypeCombo->currentData().toInt();
    const bool automatic = m_methodCombo->currentData().toInt() == kMethodAutomatic;
    CEngineCalibrationDrawViewStatic& view = *GetView();
    CEngineInputObjectBase* tool = nullptr;
    int instruction = 0;
    // Sets the points by index in the order listed, so the order of the lists below decides which
    // point is which.
    const auto place = [](CEngineInputObjectBase& target, std::initializer_list<CKyPoint3D> points) {
        int index = 0;
        for (CKyPoint3D point : points)
            target.SetPoint(index++, point);
    };
    if (type == kInputStage) {
        tool = &view.GetCircleAutoWithAngleTool();
        instruction = 8101;
        // The tool picks the side of a double click by its picture's width.
        WithPicture([&](CKyImage& picture) { view.GetCircleAutoWithAngleTool().CopyImage(picture); });
    } else if (type == kInputCircle && automatic) {
        tool = &view.GetCircleAutoTool();
        instruction = 8016;
        place(*tool, {CKyPoint3D(w / 2, h / 2, 0)});
    } else if (type == kInputCircle) {
        tool = &view.GetCircleTool();
        instruction = 8013;
        // The two ends lie a sixth of the width from the sides at half height: in a 1200 x 900
        // picture at (200, 450) and (1000, 450).
        place(*tool, {CKyPoint3D(w / 6, h / 2, 0), CKyPoint3D(w - w / 6, h / 2, 0)});
    } else if (automatic) {
        tool = &view.GetLineHoughTool();
        instruction = 8015;
        // Four corners in order round a band 60 pixels high about the middle: for 1200 x 900 they
        // are (200, 420), (1000, 420), (1000, 480) and (200, 480).
        place(*tool, {CKyPoint3D(w / 6, h / 2 - 30, 0), CKyPoint3D(w - w / 6, h / 2 - 30, 0),
                      CKyPoint3D(w - w / 6, h / 2 + 30, 0), CKyPoint3D(w / 6, h / 2 + 30, 0)});
    } else {
        tool = &view.GetLineTool();
        instruction = 8012;
        place(*tool, {CKyPoint3D(w / 6, h / 2, 0), CKyPoint3D(w - w / 6, h / 2, 0)});
    }
    // Must be stored before EnableControls runs below, which reads it to decide what stays
    // disabled for the stage type.
    m_inputType.store(type);
    view.GetInputManager().SelectInputObject(tool);
    ShowInstruction(instruction);
    // Repaints the view; EnableControls sets the controls for the input type.
    view.OnInputDataUpdate(2);
    EnableControls(1);
}

// Switches the input controls as a group. OK and Cancel are not in the list and keep their state.
void CEngineCalibrationDlg::EnableControls(int enable)
{
    const bool on = enable != 0;
    for (QWidget* control :
         {static_cast<QWidget*>(m_lensList), static_cast<QWidget*>(m_nameEdit), static_cast<QWidget*>(m_realLengthEdit),
          static_cast<QWidget*>(m_addLengthButton), static_cast<QWidget*>(m_addLensButton),
          static_cast<QWidget*>(m_inputTypeCombo), static_cast<QWidget*>(m_methodCombo),
          static_cast<QWidget*>(m_unitCombo), static_cast<QWidget*>(m_importButton),
          static_cast<QWidget*>(m_exportButton), static_cast<QWidget*>(m_lengthList)})
        control->setEnabled(on);
    // Runs after the loop so that it overrides it. With stage input the real length comes from the
    // readout and the method has no effect. The edit has to be disabled along with its button,
    // because Enter in the edit adds a length without going through the button.
    if (m_inputType.load() == kInputStage) {
        m_methodCombo->setEnabled(false);
        m_addLengthButton->setEnabled(false);
        m_realLengthEdit->setEnabled(false);
    }
}

// Passes the stage position on to the angle tool and asks for a repaint. With other input types
// the position is dropped, not kept for later.
void CEngineCalibrationDlg::SetCounterDRO(double x, double y, double z, int unit)
{
    if (m_inputType.load() != kInputStage)
        return;
    CEngineCalibrationDrawViewStatic* view = GetView();
    view->GetCircleAutoWithAngleTool().SetCounterDRO(x, y, z, unit);
    view->QueueRepaint();
}

// Both lengths must already have passed PositiveLength, because OnBnClickedButtonNew divides by
// the pixels without testing them. The record holds micrometres whatever unit is shown, and only
// the third column's text depends on the selected unit.
void CEngineCalibrationDlg::AppendRow(double pixels, double micrometres)
{
    const int row = m_lengthList->rowCount();
    m_lengthList->insertRow(row);
    auto* number = new QTableWidgetItem(QString::number(row + 1));
    number->setData(kPixelsRole, pixels);
    number->setData(kMicrometresRole, micrometres);
    m_lengthList->setItem(row, 0, number);
    m_lengthList->setItem(row, 1, new QTableWidgetItem(Format(pixels)));
    m_lengthList->setItem(
        row, 2, new QTableWidgetItem(Format(CEngineCalibrationManager::GetConvertUnit(micrometres, 1, SelectedUnit()))));
}

// Rewrites the visible numbers after a deletion: when row 2 of 1, 2, 3 goes, the old 3 becomes 2.
// The measurements on the same items are untouched.
void CEngineCalibrationDlg::RenumberRows()
{
    for (int row = 0; row < m_lengthList->rowCount(); ++row)
        if (QTableWidgetItem* number = m_lengthList->item(row, 0))
            number->setText(QString::number(row + 1));
}

void CEngineCalibrationDlg::DeleteSelectedRows()
{
    std::set<int> rows;
    for (const QModelIndex& index : m_lengthList->selectionModel()->selectedRows())
        rows.insert(index.row());
    // Removes from the bottom up, since removing a row shifts those below it. With rows 1 and 3
    // selected, taking 1 first would move the old row 3 to 2, and the next removal would hit the
    // wrong row.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        m_lengthList->removeRow(*row);
    RenumberRows();
}

// Pairs the active tool's pixel length with the typed real length, converted from the selected
// unit to micrometres. The start text "0" is refused like any other length that is not positive.
void CEngineCalibrationDlg::OnBnClickedButtonAddlength()
{
    const double pixels = GetView()->GetPixelLength();
    bool parsed = false;
    const double real = m_realLengthEdit->text().trimmed().toDouble(&parsed);
    // Text that is not a number gives 0 micrometres and ends in the same message as a zero length.
    const double micrometres = parsed ? CEngineCalibrationManager::GetConvertUnit(real, SelectedUnit(), 1) : 0.0;
    // The converted value is tested too, because the conversion can push a tiny length below the
    // limit.
    if (!parsed || !PositiveLength(pixels) || !PositiveLength(real) || !PositiveLength(micrometres)) {
        Message(kTextZeroLength, KyUi::MB_OK);
        return;
    }
    AppendRow(pixels, micrometres);
}

// Converts anew from the stored micrometres instead of from the text shown, so switching units
// back and forth adds up no rounding errors.
void CEngineCalibrationDlg::OnCbnSelchangeComboCalibrationUnit()
{
    for (int row = 0; row < m_lengthList->rowCount(); ++row) {
        const QTableWidgetItem* number = m_lengthList->item(row, 0);
        if (!number)
            continue;
        const double micrometres = number->data(kMicrometresRole).toDouble();
        m_lengthList->item(row, 2)->setText(
            Format(CEngineCalibrationManager::GetConvertUnit(micrometres, 1, SelectedUnit())));
    }
}

// Makes a lens from the name and the measured rows. The checks run in the order name, rows,
// duplicate, and the first that fails shows its message and leaves everything as it was.
void CEngineCalibrationDlg::OnBnClickedButtonNew()
{
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty()) {
        Message(kTextEnterName, KyUi::MB_OK);
        return;
    }
    const int rows = m_lengthList->rowCount();
    if (rows == 0) {
        Message(kTextNoLength, KyUi::MB_OK);
        return;
    }
    // Names must be unique because removing and moving a lens find its node by name. The
    // comparison is exact, so names that differ only in case count as different.
    for (int i = 0; i < m_lensList->GetCount(); ++i)
        if (m_lensList->GetItemText(i) == name) {
            Message(kTextNameExists, KyUi::MB_OK);
            return;
        }
    // Averages the ratios of the rows, not the total lengths, so a short measurement weighs as
    // much as a long one. Rows of 50 micrometres over 100 pixels and 120 over 200 give 0.5 and
    // 0.6, hence 0.55 micrometres per pixel. There is at least one row here, so the division below
    // is defined.
    double sum = 0.0;
    for (int row = 0; row < rows; ++row) {
        const QTableWidgetItem* number = m_lengthList->item(row, 0);
        sum += number->data(kMicrometresRole).toDouble() / number->data(kPixelsRole).toDouble();
    }
    const double perPixel = sum / rows;
    const QSize size = GetPictureSize();
    CEngineCalibrationNode node;
    node.SetMagnification(name.toStdWString());
    // One ratio serves both axes; the picture size is kept with it as the size at which it was
    // measured.
    node.SetUPPX(perPixel);
    node.SetUPPY(perPixel);
    node.SetImgWidth(size.width());
    node.SetImgHeight(size.height());
    m_workingSet.AddNode(node);
    m_lensList->AddItem(name);
    // Clears the inputs and rows, so the next lens does not average in measurements of this one.
    m_nameEdit->clear();
    m_realLengthEdit->setText(QStringLiteral("0"));
    m_lengthList->setRowCount(0);
}

// Looks the node up by the name on the list row, so that row must still hold the name when this
// runs. It stops at the first match, as names are unique and the removal shifts later nodes.
void CEngineCalibrationDlg::OnLensItemRemove(int index)
{
    const std::wstring name = m_lensList->GetItemText(index).toStdWString();
    for (int i = 0; i < m_workingSet.GetCountNodes(); ++i)
        if (m_workingSet.GetNode(i).GetMagnification() == name) {
            m_workingSet.RemoveNode(i);
            return;
        }
}

// The list already shows the new text while the node still has the old name. A blank or duplicate
// name is therefore undone by writing the node's name back to the row.
void CEngineCalibrationDlg::OnLensItemRename(int index)
{
    const QString text = m_lensList->GetItemText(index);
    const QString oldName = QString::fromStdWString(m_workingSet.GetNode(index).GetMagnification());
    int refusal = 0;
    if (text.trimmed().isEmpty())
        refusal = kTextEnterName;
    // Skips the renamed row itself, which would otherwise always match its own text.
    for (int i = 0; refusal == 0 && i < m_lensList->GetCount(); ++i)
        if (i != index && m_lensList->GetItemText(i) == text)
            refusal = kTextNameExists;
    if (refusal != 0) {
        Message(refusal, KyUi::MB_OK);
        m_lensList->SetItemText(index, oldName);
        return;
    }
    // Changes a copy and puts it back, so the lens keeps its ratios and picture size.
    CEngineCalibrationNode node = m_workingSet.GetNode(index);
    node.SetMagnification(text.toStdWString());
    m_workingSet.SetNode(index, node);
}

// Repeats in the working set a move the list has already made; index is the row's new place. If C
// moves up in A, B, C, the list shows A, C, B and index is 1: node C is found at 2, removed, and
// inserted at 1. A move down works the same way.
void CEngineCalibrationDlg::OnLensItemMove(int index)
{
    const std::wstring name = m_lensList->GetItemText(index).toStdWString();
    for (int i = 0; i < m_workingSet.GetCountNodes(); ++i) {
        // Has to be a copy, because the node is removed before it is inserted again.
        const CEngineCalibrationNode node = m_workingSet.GetNode(i);
        if (node.GetMagnification() == name) {
            m_workingSet.RemoveNode(i);
            m_workingSet.InsertAt(index, node);
            return;
        }
    }
}

// When the angle tool's detection ends, takes over its result: the angle goes to the working set
// and the pixel and stage lengths become a new row. Other tools only have the controls switched.
void CEngineCalibrationDlg::OnEnableControls(int enable, int toolType)
{
    EnableControls(enable);
    if (!enable || toolType != CEngineInputCalibrationObjectCircleAutoWithAngle::kType)
        return;
    CEngineInputCalibrationObjectCircleAutoWithAngle& tool = GetView()->GetCircleAutoWithAngleTool();
    // No angle, or a detection that found nothing and left the old pair.
    if (!HasNewAngle(tool))
        return;
    const double angle = tool.GetAngle();
    const double pixels = tool.GetPixelLength();
    const double stage = tool.GetDroLength();
    // Tested before the angle is set, so a refused measurement changes neither the angle nor the
    // rows. The stage length goes into the row as micrometres without conversion.
    if (!PositiveLength(pixels) || !PositiveLength(stage)) {
        Message(kTextZeroLength, KyUi::MB_OK);
        return;
    }
    m_workingSet.SetCameraAngle(angle);
    AppendRow(pixels, stage);
}

// Puts the working set into the store under its name first, then has the store save itself, and
// returns that result.
int CEngineCalibrationDlg::Save()
{
    CEngineCalibrationManager* store = EngineCalibrationManager();
    store->SetSet(m_setName.c_str(), m_workingSet);
    return store->Save();
}

void CEngineCalibrationDlg::OnOK()
{
    Save();
    accept();
}

// Replaces the working set with the store's after the import, so lens edits not yet saved are
// lost, and the measured rows with them. Answering No or an import that does not succeed leaves
// both as they were.
void CEngineCalibrationDlg::OnBnClickedButtonImport()
{
    if (Message(kTextImport, KyUi::MB_YESNO) != KyUi::IDYES)
        return;
    CEngineCalibrationManager* store = EngineCalibrationManager();
    if (!store->Import(this))
        return;
    m_lengthList->setRowCount(0);
    // The lists show the store's set afterwards, and the working set is what
    // they show: an empty set when the store has none of that name.
    CEngineCalibrationSet imported;
    if (m_setName.empty() || !store->GetSet(m_setName.c_str(), imported))
        imported = CEngineCalibrationSet();
    m_workingSet = imported;
    // Set again because the set may be a new, empty one, which does not carry the name.
    m_workingSet.SetName(m_setName);
    FillLensList();
}

// Saves first, because the export works on the store, which does not yet have the dialog's edits.
// After that, Cancel no longer discards them.
void CEngineCalibrationDlg::OnBnClickedButtonExport()
{
    if (Message(kTextExport, KyUi::MB_YESNO) != KyUi::IDYES)
        return;
    Save();
    EngineCalibrationManager()->Export(this);
}

// Handles the lens list's messages, whose WParam is the row. Up and down share one handler because
// it needs just the new place, not the direction. False reports a message as not handled.
bool CEngineCalibrationDlg::OnDialogMessage(const KyUi::KyMessageEvent& message)
{
    const int index = int(message.WParam());
    switch (message.Message()) {
    case CalibrationLensList::kRemoveMessage:
        OnLensItemRemove(index);
        return true;
    case CalibrationLensList::kRenameMessage:
        OnLensItemRename(index);
        return true;
    case CalibrationLensList::kMoveUpMessage:
    case CalibrationLensList::kMoveDownMessage:
        OnLensItemMove(index);
        return true;
    default:
        return false;
    }
}

// Returning true keeps the key from the widget and ends its handling; other events go on to the
// base class.
bool CEngineCalibrationDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CalibrationManagementDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == m_nameEdit) {
        OnBnClickedButtonNew();
        return true;
    }
    if (enter && watched == m_realLengthEdit) {
        OnBnClickedButtonAddlength();
        return true;
    }
    // On the numeric keypad Delete shares its key with the decimal point and arrives as a period
    // with Num Lock on, so it is accepted as Delete in the table.
    const bool keypadPoint = key->key() == Qt::Key_Period && (key->modifiers() & Qt::KeypadModifier);
    if (watched == m_lengthList && (key->key() == Qt::Key_Delete || keypadPoint)) {
        DeleteSelectedRows();
        return true;
    }
    return CalibrationManagementDialog::eventFilter(watched, event);
}

// Covers Enter pressed in controls without the event filter. QDialog's own handler would click a
// default button on that key, so the event is accepted here and does not reach it.
void CEngineCalibrationDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter closes nothing; Escape still cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CalibrationManagementDialog::keyPressEvent(event);
}
