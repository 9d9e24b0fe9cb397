/*
 * Builds modal dialogs that ask for one number or for three coordinates with a unit, and keeps the
 * numbers in the registry between uses. A constructor adds its fields through AddNumberField, and
 * their order in m_fields is the order in which values are later handed over. The first show calls
 * OnInitDialog, which loads what was stored and fills the fields. Pressing OK runs accept, which
 * checks every field through TakeFields, passes the values to OnOK and closes only if both
 * succeed.
 */
#include "Engine/Construct/CombineOptionDialog.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/RegistryDouble.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Shared by the single-number dialogs, so each needs a value name of its own under this key.
constexpr const wchar_t* kCombineOptionKey = L"CombineOption";

// The field's number when the text is one: finite, and whole for a count.
std::optional<double> NumberOf(const QLineEdit& edit, bool integer)
{
    // Wholeness is judged by the value, not the spelling: 3.0 passes as a count and 3.5 does not.
    // Infinity and NaN are refused even if they parse.
    const std::optional<double> value = KyText::ParseDouble(edit.text().trimmed().toStdWString());
    if (!value || !std::isfinite(*value) || (integer && *value != std::floor(*value)))
        return std::nullopt;
    return value;
}

// What is written here is parsed again by NumberOf, so the format must stay one that it can read.
QString Format(double value)
{
    return QString::fromStdString(KyText::FormatShortest(value));
}

} // namespace

// The edit is not owned here; it and this widget are both created with the dialog as parent in
// AddNumberField. The buttons take no focus, so clicking them leaves the cursor in the edit, and
// auto-repeat makes a held button go on stepping.
CombineUpDown::CombineUpDown(QLineEdit* buddy, double lower, double upper, bool integer, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_lower(lower), m_upper(upper), m_integer(integer)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRepeat(true);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    for (QToolButton* button : {m_up, m_down}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    // Lets eventFilter see the edit's keys before the edit does.
    m_buddy->installEventFilter(this);
}

// Changes the bounds for stepping only. The text stays until the next step pulls it into range,
// and the NumberField has its own copy of the bounds, which TakeFields checks.
void CombineUpDown::SetRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}

// Unreadable text counts as the lower bound, and the value is clamped both before and after the
// step. In a range of 1 to 100, an empty field steps up to 2, and 150 becomes 100, then 101, then
// 100 again. Text is read as a plain number even for a count, so 7.4 steps up to 8.4 and is
// rounded to 8 instead of starting over at the lower bound.
void CombineUpDown::Step(int steps)
{
    const std::optional<double> value = NumberOf(*m_buddy, false);
    double next = std::clamp(value.value_or(m_lower), m_lower, m_upper) + steps;
    if (m_integer)
        next = std::round(next);
    m_buddy->setText(Format(std::clamp(next, m_lower, m_upper)));
}

// Returning true consumes the arrow key, so the edit does not handle it as well.
bool CombineUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The position in this list is the unit's code: AddUnitCombo selects by it and StoreCoordinates
// reads it back into m_nUnit. Reordering the names would change what a choice means.
const std::vector<QString>& CombineOptionDialog::UnitNames()
{
    static const std::vector<QString> names = {
        QStringLiteral("NanoMeter"), QStringLiteral("MicroMeter"), QStringLiteral("MilliMeter"),
        QStringLiteral("CentiMeter"), QStringLiteral("Meter"),     QStringLiteral("KiloMeter"),
        QStringLiteral("Mil"),        QStringLiteral("Inch"),      QStringLiteral("Feet"),
        QStringLiteral("Yard"),       QStringLiteral("Mile")};
    return names;
}

// The title comes from Text, which builds its key from m_templateId, so that member has to be set
// in the initialiser list.
CombineOptionDialog::CombineOptionDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId)
{
    setObjectName(QString::number(templateId));
    setWindowTitle(Text());
    setModal(true);
}

// Every way of closing other than acceptance, such as Escape, counts as cancel.
int CombineOptionDialog::DoModal()
{
    return exec() == QDialog::Accepted ? KyUi::IDOK : KyUi::IDCANCEL;
}

// An existing key is tried first and one is created only on request, so loading leaves the
// registry untouched. The result may be null, which callers take as nothing stored or nothing to
// write to.
std::unique_ptr<CKyRegistryKey> CombineOptionDialog::OpenKey(const std::wstring& subKey, bool create)
{
    CEngineApplicationManager* application = EngineApplicationManager();
    const std::wstring path =
        L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName() + L"\\" + subKey;
    std::unique_ptr<CKyRegistryKey> key = CKyRegistryKey::Open(path, false);
    if (!key && create)
        key = CKyRegistryKey::Open(path, true);
    return key;
}

std::optional<double> CombineOptionDialog::ReadDouble(const CKyRegistryKey& key, const std::wstring& name,
                                                      double lower, double upper)
{
    const auto bytes = key.ReadBinary(name);
    if (!bytes)
        return std::nullopt;
    const std::optional<double> value = RegistryDouble::FromBytes(*bytes);
    // The finite test is needed beside the bounds: NaN compares false with both and would
    // otherwise pass as in range.
    if (!value || !std::isfinite(*value) || *value < lower || *value > upper)
        return std::nullopt;
    return value;
}

std::optional<int> CombineOptionDialog::ReadInt(const CKyRegistryKey& key, const std::wstring& name, int lower,
                                                int upper)
{
    const std::optional<uint32_t> stored = key.ReadInt(name);
    if (!stored)
        return std::nullopt;
    // A DWORD holds negative numbers in their two's complement.
    const auto value = static_cast<int32_t>(*stored);
    // With a lower bound of 1, a stored 0xFFFFFFFF becomes -1 and is refused; as an unsigned
    // number it would have looked like a huge count.
    if (value < lower || value > upper)
        return std::nullopt;
    return value;
}

// For template 200 the title has the key dlg200 and the part "note" has dlg200.note.
QString CombineOptionDialog::Text(const std::wstring& part) const
{
    std::wstring key = L"dlg" + std::to_wstring(m_templateId);
    if (!part.empty())
        key += L"." + part;
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

CombineOptionDialog::NumberField CombineOptionDialog::AddNumberField(int editId, int upDownId, double lower,
                                                                    double upper, bool integer)
{
    NumberField field;
    field.edit = new QLineEdit(this);
    field.edit->setObjectName(QString::number(editId));
    field.edit->setAlignment(Qt::AlignRight);
    field.upDown = new CombineUpDown(field.edit, lower, upper, integer, this);
    field.upDown->setObjectName(QString::number(upDownId));
    field.editId = editId;
    field.lower = lower;
    field.upper = upper;
    field.integer = integer;
    // The dialog's copy and the returned one point to the same widgets; the caller uses its own
    // for the layout. The order of these calls fixes each field's index in m_fields and in the
    // values given to OnOK.
    m_fields.push_back(field);
    return field;
}

QComboBox* CombineOptionDialog::AddUnitCombo(int id)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::number(id));
    for (const QString& name : UnitNames())
        combo->addItem(name);
    const int unit = EngineCalibrationManager()->GetCurUnit();
    // A unit code outside the list would leave the combo without a valid choice, so millimetres
    // are selected instead.
    combo->setCurrentIndex(unit >= 0 && unit <= CEngineCalibrationManager::kLastUnit
                               ? unit
                               : CEngineCalibrationManager::kMillimetre);
    return combo;
}

// Goes into the last column of the given row. As the default button it also answers Enter, and the
// size constraint holds the dialog at the size its contents need.
void CombineOptionDialog::AddOkButton(QGridLayout* layout, int row, int columns)
{
    auto* ok = new QPushButton(Text(L"1"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CombineOptionDialog::accept);
    layout->addWidget(ok, row, columns - 1, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CombineOptionDialog::ShowNumber(const NumberField& field, double value)
{
    field.edit->setText(Format(value));
}

// All or nothing: the first field that is unreadable or out of range is reported and selected for
// retyping, and no values are returned. On success there is one value for each entry of m_fields,
// in the same order.
std::optional<std::vector<double>> CombineOptionDialog::TakeFields()
{
    std::vector<double> values;
    for (const NumberField& field : m_fields) {
        const std::optional<double> value = NumberOf(*field.edit, field.integer);
        if (!value || *value < field.lower || *value > field.upper) {
            KyUi::ShowMessageBox(this, Text(std::to_wstring(field.editId) + L".range").toStdWString(),
                                 windowTitle().toStdWString(), KyUi::MB_OK | KyUi::MB_ICONEXCLAMATION);
            field.edit->setFocus();
            field.edit->selectAll();
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

// A dialog can be shown more than once, and the flag keeps a later show from overwriting what was
// typed. Filling waits for the show because a call from the base constructor would not reach the
// derived OnInitDialog.
void CombineOptionDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

// Returning without calling QDialog::accept keeps the dialog open with its text, either after a
// refused field or when OnOK returns false.
void CombineOptionDialog::accept()
{
    const std::optional<std::vector<double>> values = TakeFields();
    if (!values || !OnOK(*values))
        return;
    QDialog::accept();
}

CombineSegmentPointDialog::CombineSegmentPointDialog(int templateId, const wchar_t* valueName, double lower,
                                                     double upper, bool integer, QWidget* parent)
    : CombineOptionDialog(templateId, parent), m_valueName(valueName), m_integer(integer)
{
    auto* layout = new QGridLayout(this);
    auto* group = new QGroupBox(Text(L"group"), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(Text(L"label8025"), group));
    // The one field of this dialog, which is why OnInitDialog and OnOK can use front().
    const NumberField field = AddNumberField(8025, 8026, lower, upper, integer);
    row->addWidget(field.edit);
    row->addWidget(field.upDown);
    row->addStretch();
    layout->addWidget(group, 0, 0, 1, 2);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line, 1, 0, 1, 2);
    auto* note = new QLabel(Text(L"note"), this);
    note->setWordWrap(true);
    layout->addWidget(note, 2, 0, 1, 2);
    AddOkButton(layout, 3, 2);
}

// A stored value is passed to Store first and the field then shows Current(). When the key is
// missing or the value is refused, Store is not called and the value already held is shown. A
// count is read as an integer and any other number as bytes, matching how OnOK writes them.
void CombineSegmentPointDialog::OnInitDialog()
{
    const NumberField& field = m_fields.front();
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kCombineOptionKey, false)) {
        std::optional<double> stored;
        if (!m_integer)
            stored = ReadDouble(*key, m_valueName, field.lower, field.upper);
        else if (const auto count =
                     ReadInt(*key, m_valueName, static_cast<int>(field.lower), static_cast<int>(field.upper)))
            stored = *count;
        if (stored)
            Store(*stored);
    }
    ShowNumber(field, Current());
}

bool CombineSegmentPointDialog::OnOK(const std::vector<double>& values)
{
    // Stored before the registry is opened, so the number takes effect even when it cannot be
    // saved; the dialog closes in either case.
    Store(values.front());
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kCombineOptionKey, true)) {
        // The step through int32_t matters for negative counts: -1 is written as 0xFFFFFFFF, which
        // ReadInt turns back into -1. Converting a negative double straight to unsigned is
        // undefined.
        if (m_integer)
            key->WriteInt(m_valueName, static_cast<uint32_t>(static_cast<int32_t>(values.front())));
        else
            key->WriteBinary(m_valueName, RegistryDouble::ToBytes(values.front()));
    }
    return true;
}

// Takes rows 0 and 1 of m_layout and adds no OK button, so whatever is added afterwards belongs in
// row 2 or below.
CombineCoordinateDialog::CombineCoordinateDialog(int templateId, const wchar_t* subKey, QWidget* parent)
    : CombineOptionDialog(templateId, parent), m_subKey(subKey)
{
    m_layout = new QGridLayout(this);
    auto* note = new QLabel(Text(L"note"), this);
    note->setWordWrap(true);
    m_layout->addWidget(note, 0, 0);
    auto* group = new QGroupBox(Text(L"group"), this);
    auto* grid = new QGridLayout(group);
    const wchar_t* const names[] = {L"X :", L"Y :", L"Z :"};
    // The ids go in pairs of edit and up-down: 8081 and 8082 for X, 8083 and 8084 for Y, 8085 and
    // 8086 for Z, which leaves 8087 for the unit.
    for (int i = 0; i < 3; ++i) {
        const NumberField field =
            AddNumberField(8081 + 2 * i, 8082 + 2 * i, -kLargestCoordinate, kLargestCoordinate, false);
        grid->addWidget(new QLabel(QString::fromWCharArray(names[i]), group), i, 0);
        grid->addWidget(field.edit, i, 1);
        grid->addWidget(field.upDown, i, 2);
    }
    m_unitCombo = AddUnitCombo(8087);
    grid->addWidget(m_unitCombo, 0, 3);
    m_layout->addWidget(group, 1, 0);
}

void CombineCoordinateDialog::OnInitDialog()
{
    double* const members[] = {&m_dX, &m_dY, &m_dZ};
    const wchar_t* const names[] = {L"X", L"Y", L"Z"};
    const std::unique_ptr<CKyRegistryKey> key = OpenKey(m_subKey, false);
    // Each coordinate is loaded on its own. One that is missing or refused keeps the member's
    // present value, so X and Z can come from the registry while Y does not.
    for (int i = 0; i < 3; ++i) {
        if (key)
            if (const auto stored = ReadDouble(*key, names[i], -kLargestCoordinate, kLargestCoordinate))
                *members[i] = *stored;
        ShowNumber(m_fields[static_cast<std::size_t>(i)], *members[i]);
    }
}

// Expects the values in field order: X, Y, Z. The members are set even when the key cannot be
// opened. The unit goes only into m_nUnit, not to the registry, and the open key is returned so
// that a caller can write more under it after checking for null.
std::unique_ptr<CKyRegistryKey> CombineCoordinateDialog::StoreCoordinates(const std::vector<double>& values)
{
    m_dX = values[0];
    m_dY = values[1];
    m_dZ = values[2];
    m_nUnit = m_unitCombo->currentIndex();
    std::unique_ptr<CKyRegistryKey> key = OpenKey(m_subKey, true);
    if (key) {
        key->WriteBinary(L"X", RegistryDouble::ToBytes(m_dX));
        key->WriteBinary(L"Y", RegistryDouble::ToBytes(m_dY));
        key->WriteBinary(L"Z", RegistryDouble::ToBytes(m_dZ));
    }
    return key;
}
