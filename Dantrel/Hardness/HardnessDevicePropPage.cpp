/*
 * Lets the user edit a hardness tester's test force, unit, lenses and indenters. The page edits
 * its own values: OnInitDialog builds the controls, LoadControls fills them, the selection
 * handlers follow the user's choices, and OnOK reads the controls back without touching the
 * device. OnRestoreDefaults goes the other way, changing the device first and then reloading the
 * page from it. Forces are kept in grams-force in m_arrTestForce, while the list shows them as
 * text in the display unit, so the two are matched by converting or comparing texts, not by
 * position.
 */
#include "Dantrel/Hardness/HardnessDevicePropPage.h"

#include "Dantrel/DantrelResource.h"
#include "Dantrel/Hardness/PopupHardnessLensModifyDlg.h"
#include "Dantrel/Hardness/PopupHardnessTestForceModifyDlg.h"
#include "Dantrel/Hardness/TestForceText.h"
#include "Dantrel/HardnessDeviceBase.h"
#include "Dantrel/ReplyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace {

using P = CHardnessDevicePropertiesBase;
using namespace TestForceText;

// The unit list: index 0, 1, 2, 3 stands for the codes 4, 3, 2, 1.
constexpr std::array<const char*, 4> kUnitEntries{"kgf", "N", "gf", "mN"};
// Codes run against the list order, so each is 4 minus the other: "N" has index 1 and code 3.
constexpr int kUnitCodeOfFirstEntry = 4;

// One fixed lens choice. The text without its "X" must read as the magnification, since OnOK takes
// the number back from the text.
struct LensEntry
{
    const char* text;
    double magnification;
};
// The ascending order matters: InsertInOrder stops at the first larger number, so a typed 15 lands
// between X10 and X20.
constexpr std::array<LensEntry, 9> kLensEntries{{{"NONE", 0},
                                                 {"X3", 3},
                                                 {"X5", 5},
                                                 {"X10", 10},
                                                 {"X20", 20},
                                                 {"X30", 30},
                                                 {"X40", 40},
                                                 {"X50", 50},
                                                 {"X100", 100}}};
// A magnification this near a table entry selects it.
constexpr double kLensTolerance = 1e-8;
// The position here is the stored indenter type: LoadIndenter selects by type and OnOK stores the
// index.
constexpr std::array<const char*, 3> kIndenterEntries{"NONE", "Vickers", "Knoop"};

int UnitIndex(int unit)
{
    // A unit outside 1 to 4 gives -1, which leaves the unit list without a selection.
    return unit >= 1 && unit <= kUnitCodeOfFirstEntry ? kUnitCodeOfFirstEntry - unit : -1;
}

QString ForceEntry(double shownValue, int unit)
{
    // Expects a value already converted to the unit, whereas EntryText is given grams-force.
    return NumberText(shownValue) + QLatin1Char(' ') + UnitName(unit);
}

QString LensText(double magnification)
{
    return QLatin1Char('X') + NumberText(magnification);
}

// The number of a lens entry: every "X" removed; "NONE" and the
// user-defined entry read as 0.
double LensNumber(const QString& text)
{
    return ReplyText::ReadNumber(QString(text).remove(QLatin1Char('X')).toStdWString());
}

QComboBox* DropDownList(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    return combo;
}

} // namespace

// An empty title falls back to the resource text. The device may be null; OnRestoreDefaults then
// does nothing.
CHardnessDevicePropPage::CHardnessDevicePropPage(CHardnessDeviceBase* device, const QString& title)
    : DantrelPropertyPage(title.isEmpty() ? DantrelResource::Text(L"dlg1003") : title), m_pDevice(device)
{
    setObjectName(QStringLiteral("CHardnessDevicePropPage"));
}

void CHardnessDevicePropPage::OnInitDialog()
{
    // Read before any list is filled, because it is both an entry of the lists and the mark that
    // IsUserDefined compares with.
    m_strUserDefined = DantrelResource::Text(L"1008");
    m_forceCombo = DropDownList(this, QStringLiteral("TestForceCombo"));
    m_unitCombo = DropDownList(this, QStringLiteral("UnitCombo"));
    for (const char* unit : kUnitEntries)
        m_unitCombo->addItem(QString::fromLatin1(unit));

    auto* forceGroup = new QGroupBox(DantrelResource::Text(L"dlg1003.forceGroup"), this);
    auto* forceLayout = new QGridLayout(forceGroup);
    forceLayout->addWidget(new QLabel(DantrelResource::Text(L"dlg1003.force"), forceGroup), 0, 0);
    // The layout makes the group box the parent of the combo, which was created on the page.
    forceLayout->addWidget(m_forceCombo, 0, 1);
    forceLayout->addWidget(new QLabel(DantrelResource::Text(L"dlg1003.unit"), forceGroup), 0, 2);
    forceLayout->addWidget(m_unitCombo, 0, 3);

    auto* lensGroup = new QGroupBox(DantrelResource::Text(L"dlg1003.lensGroup"), this);
    auto* lensLayout = new QGridLayout(lensGroup);
    for (int j = 0; j < kLensCount; ++j) {
        m_lensCombos[j] = DropDownList(this, QStringLiteral("LensCombo%1").arg(j));
        const std::wstring label = L"dlg1003.lens" + std::wstring(1, static_cast<wchar_t>(L'A' + j));
        // Two lenses share a row, each label left of its combo: j = 3 goes to row 1, with the
        // label in column 2 and the combo in column 3.
        lensLayout->addWidget(new QLabel(DantrelResource::Text(label), lensGroup), j / 2, (j % 2) * 2);
        lensLayout->addWidget(m_lensCombos[j], j / 2, (j % 2) * 2 + 1);
        connect(m_lensCombos[j], &QComboBox::activated, this, [this, j] { OnCbnSelchangeLens(j); });
    }

    auto* indenterGroup = new QGroupBox(DantrelResource::Text(L"dlg1003.indenterGroup"), this);
    auto* indenterLayout = new QGridLayout(indenterGroup);
    for (int j = 0; j < kIndenterCount; ++j) {
        m_indenterCombos[j] = DropDownList(this, QStringLiteral("IndenterCombo%1").arg(j));
        const std::wstring label = L"dlg1003.indenter" + std::wstring(1, static_cast<wchar_t>(L'A' + j));
        indenterLayout->addWidget(new QLabel(DantrelResource::Text(label), indenterGroup), 0, j * 2);
        indenterLayout->addWidget(m_indenterCombos[j], 0, j * 2 + 1);
    }

    auto* layout = new QGridLayout(this);
    layout->addWidget(forceGroup, 0, 0);
    layout->addWidget(lensGroup, 1, 0);
    layout->addWidget(indenterGroup, 2, 0);
    layout->setRowStretch(3, 1);

    // Only the user's choices call the handlers, as selection-change
    // notifications do.
    connect(m_unitCombo, &QComboBox::activated, this, [this] { OnCbnSelchangeTestForceUnit(); });
    connect(m_forceCombo, &QComboBox::activated, this, [this] { OnCbnSelchangeCurrentTestForce(); });
    LoadControls();
}

void CHardnessDevicePropPage::LoadControls()
{
    // Create sets the flag before OnInitDialog, so the first filling passes; a page never shown
    // has no combos to fill.
    if (!HasWindow())
        return;
    m_unitCombo->setCurrentIndex(UnitIndex(m_nTestForceUnit));
    // Must come before LoadForces, which writes its entries in the display unit.
    m_nDisplayUnit = m_nTestForceUnit;
    LoadForces();
    for (int j = 0; j < kLensCount; ++j)
        LoadLens(j);
    for (int j = 0; j < kIndenterCount; ++j)
        LoadIndenter(j);
}

void CHardnessDevicePropPage::LoadForces()
{
    m_forceCombo->clear();
    int current = -1;
    for (size_t i = 0; i < m_arrTestForce.size(); ++i) {
        m_forceCombo->addItem(EntryText(m_arrTestForce[i], m_nDisplayUnit));
        // Compared exactly and in grams-force, so the rounding of the shown text plays no part.
        if (m_arrTestForce[i] == m_dCurrentTestForce)
            current = static_cast<int>(i);
    }
    // Stands last, and InsertInOrder stops at it, so no number is placed behind it.
    m_forceCombo->addItem(m_strUserDefined);
    if (current < 0) {
        // A current force the list lacks joins it in order.
        const double shown = FromGramsForce(m_dCurrentTestForce, m_nDisplayUnit);
        current = InsertInOrder(m_forceCombo, shown, EntryText(m_dCurrentTestForce, m_nDisplayUnit), false);
        // The combo's index also fits the array, because the entries were added in array order.
        // With 100, 200 and 500 listed and 300 current, both get it at index 2.
        m_arrTestForce.insert(m_arrTestForce.begin() + current, m_dCurrentTestForce);
    }
    m_forceCombo->setCurrentIndex(current);
    // Kept so that a cancelled user-defined dialog can return to this entry.
    m_nTestForceSel = current;
}

void CHardnessDevicePropPage::LoadLens(int j)
{
    QComboBox* combo = m_lensCombos[j];
    combo->clear();
    for (const LensEntry& entry : kLensEntries)
        combo->addItem(QString::fromLatin1(entry.text));
    combo->addItem(m_strUserDefined);
    const double value = m_dLensMagnification[j];
    // The entries X3 to X100 first, then NONE.
    int selected = -1;
    for (size_t i = 1; i <= kLensEntries.size() && selected < 0; ++i) {
        const size_t entry = i % kLensEntries.size();
        if (std::fabs(kLensEntries[entry].magnification - value) <= kLensTolerance)
            selected = static_cast<int>(entry);
    }
    // A magnification such as 2.5 matches no fixed entry and gets its own, between NONE and X3.
    if (selected < 0)
        selected = InsertInOrder(combo, value, LensText(value), true);
    combo->setCurrentIndex(selected);
    m_nLensSel[j] = selected;
}

void CHardnessDevicePropPage::LoadIndenter(int j)
{
    QComboBox* combo = m_indenterCombos[j];
    combo->clear();
    for (const char* entry : kIndenterEntries)
        combo->addItem(QString::fromLatin1(entry));
    const int type = m_nIndenterType[j];
    // A type other than Vickers or Knoop is shown as NONE, and the next OnOK stores it as such.
    combo->setCurrentIndex(type == P::kIndenterVickers || type == P::kIndenterKnoop ? type : P::kIndenterNone);
}

bool CHardnessDevicePropPage::IsUserDefined(const QComboBox* combo, int index) const
{
    // Found by text, because insertions and deletions move the entry. An index out of range, such
    // as -1 for no selection, counts as not user-defined.
    return index >= 0 && index < combo->count() && combo->itemText(index) == m_strUserDefined;
}

// Places the text before the first entry with a larger number, or before the user-defined entry,
// and returns its index. An equal number goes behind the one already there. The caller selects the
// entry.
int CHardnessDevicePropPage::InsertInOrder(QComboBox* combo, double number, const QString& text, bool lensNumbers)
{
    int at = 0;
    for (; at < combo->count(); ++at) {
        if (IsUserDefined(combo, at))
            break;
        const QString entry = combo->itemText(at);
        if ((lensNumbers ? LensNumber(entry) : EntryNumber(entry)) > number)
            break;
    }
    combo->insertItem(at, text);
    return at;
}

void CHardnessDevicePropPage::OnCbnSelchangeTestForceUnit()
{
    SetModified();
    // The rebuild keeps the order and number of entries, so this index still names the same force
    // afterwards.
    const int kept = m_forceCombo->currentIndex();
    const int index = m_unitCombo->currentIndex();
    const int unit = index >= 0 && index < static_cast<int>(kUnitEntries.size()) ? kUnitCodeOfFirstEntry - index
                                                                                   : P::kUnitGramForce;
    const int previous = m_nDisplayUnit;
    m_nDisplayUnit = unit;

    std::vector<double> numbers;
    for (int i = 0; i < m_forceCombo->count(); ++i) {
        if (!IsUserDefined(m_forceCombo, i))
            numbers.push_back(EntryNumber(m_forceCombo->itemText(i)));
    }
    m_forceCombo->clear();
    for (const double number : numbers) {
        // Converted by way of grams-force: 1 kgf becomes 1000 gf and then 9.80665 N. Choosing the
        // same unit again skips this, so no rounding is added. The array stays as it is.
        const double shown = previous == unit ? number : FromGramsForce(ToGramsForce(number, previous), unit);
        m_forceCombo->addItem(ForceEntry(shown, unit));
    }
    m_forceCombo->addItem(m_strUserDefined);
    m_forceCombo->setCurrentIndex(kept);
}

void CHardnessDevicePropPage::OnCbnSelchangeCurrentTestForce()
{
    SetModified();
    if (IsUserDefined(m_forceCombo, m_forceCombo->currentIndex())) {
        CPopupHardnessTestForceModifyDlg dialog(this);
        dialog.m_nUnit = m_nDisplayUnit;
        dialog.m_strUnit = UnitName(m_nDisplayUnit);
        // The dialog gets a copy, so the page's list changes only in the two calls after it.
        dialog.m_arrTestForce = m_arrTestForce;
        const int result = dialog.DoModal();
        // The typed force is in the display unit, the deleted ones are in grams-force. This call
        // also moves the selection off the user-defined entry before any entries are removed.
        TakeTypedForce(result, dialog.m_dTestForce);
        // Deletions count whatever the dialog's end.
        TakeDeletedForces(dialog.m_arrDeletedTestForce);
    }
    // Read after the deletions, since removing an entry can shift the selection.
    m_nTestForceSel = m_forceCombo->currentIndex();
    // A typed force was appended at the end; this restores the ascending order.
    std::sort(m_arrTestForce.begin(), m_arrTestForce.end());
}

void CHardnessDevicePropPage::TakeTypedForce(int result, double force)
{
    if (result != KyUi::IDOK) {
        m_forceCombo->setCurrentIndex(m_nTestForceSel);
        return;
    }
    // Written as a negation so that NaN also ends here, with the first entry selected.
    if (!(force > 0)) {
        m_forceCombo->setCurrentIndex(0);
        return;
    }
    for (int i = 0; i < m_forceCombo->count(); ++i) {
        // A number already listed is selected again and not added twice.
        if (!IsUserDefined(m_forceCombo, i) && EntryNumber(m_forceCombo->itemText(i)) == force) {
            m_forceCombo->setCurrentIndex(i);
            return;
        }
    }
    const int at = InsertInOrder(m_forceCombo, force, ForceEntry(force, m_nDisplayUnit), false);
    // The list and the array get different numbers: with kgf shown, a typed 0.5 appears as 0.5 and
    // is stored as 500.
    m_arrTestForce.push_back(ToGramsForce(force, m_nDisplayUnit));
    // Selecting from code does not emit activated, so the handler is not entered again.
    m_forceCombo->setCurrentIndex(at);
}

void CHardnessDevicePropPage::TakeDeletedForces(const std::vector<double>& deleted)
{
    for (const double force : deleted) {
        // Exact equality finds only a value that equals a listed one in every digit; a force not
        // found still has its entry looked up below.
        const auto found = std::find(m_arrTestForce.begin(), m_arrTestForce.end(), force);
        if (found != m_arrTestForce.end())
            m_arrTestForce.erase(found);
        const QString text = EntryText(force, m_nDisplayUnit);
        for (int i = 0; i < m_forceCombo->count(); ++i) {
            if (!m_forceCombo->itemText(i).startsWith(text, Qt::CaseInsensitive))
                continue;
            // Asked before the removal, which moves the current index by itself.
            const bool selected = i == m_forceCombo->currentIndex();
            m_forceCombo->removeItem(i);
            if (selected)
                m_forceCombo->setCurrentIndex(0);
            break;
        }
    }
}

void CHardnessDevicePropPage::OnCbnSelchangeLens(int j)
{
    SetModified();
    QComboBox* combo = m_lensCombos[j];
    if (IsUserDefined(combo, combo->currentIndex())) {
        CPopupHardnessLensModifyDlg dialog(this);
        dialog.m_dMagnification = 1.0;
        if (dialog.DoModal() == KyUi::IDOK) {
            const double m = dialog.m_dMagnification;
            int selected = -1;
            for (int i = 0; i < combo->count() && selected < 0; ++i) {
                // A magnification already in the list is selected, so typing 10 picks X10.
                if (!IsUserDefined(combo, i) && LensNumber(combo->itemText(i)) == m)
                    selected = i;
            }
            if (selected < 0)
                selected = InsertInOrder(combo, m, LensText(m), true);
            combo->setCurrentIndex(selected);
        } else {
            combo->setCurrentIndex(m_nLensSel[j]);
        }
    }
    // OnOK reads the lens from this index, not from the combo's selection, so it must be updated
    // after each choice.
    m_nLensSel[j] = combo->currentIndex();
}

std::optional<double> CHardnessDevicePropPage::SelectedForce() const
{
    const int index = m_forceCombo->currentIndex();
    // No selection, or the user-defined entry, gives no force.
    if (index < 0 || IsUserDefined(m_forceCombo, index))
        return std::nullopt;
    const QString text = m_forceCombo->itemText(index);
    // The listed force that shows as this entry; the list and the entries may
    // stand in different orders.
    for (const double force : m_arrTestForce) {
        // Returning the listed value keeps the digits that the shown text may have rounded away.
        if (EntryText(force, m_nDisplayUnit) == text)
            return force;
    }
    // An entry without a listed counterpart is read from its own text and converted back to
    // grams-force.
    return ToGramsForce(EntryNumber(text), m_nDisplayUnit);
}

void CHardnessDevicePropPage::OnOK()
{
    if (!HasWindow())
        return;
    std::sort(m_arrTestForce.begin(), m_arrTestForce.end());
    // unique removes only neighbouring equals, so the sort has to come first.
    m_arrTestForce.erase(std::unique(m_arrTestForce.begin(), m_arrTestForce.end()), m_arrTestForce.end());
    // With no force entry left the current force stays as it was.
    if (const std::optional<double> force = SelectedForce())
        m_dCurrentTestForce = *force;
    // Only now does the shown unit become the stored one; a cancelled page keeps its earlier unit.
    m_nTestForceUnit = m_nDisplayUnit;
    for (int j = 0; j < kLensCount; ++j) {
        const QString text = m_lensCombos[j]->itemText(m_nLensSel[j]);
        // "X10" gives 10 and "NONE" gives 0. The removal works on a copy, since it changes the
        // string in place.
        m_dLensMagnification[j] = QString(text).remove(QLatin1Char('X')) == QLatin1String("NONE") ? 0 : LensNumber(text);
    }
    for (int j = 0; j < kIndenterCount; ++j) {
        // Without a selection the stored type is kept.
        if (const int index = m_indenterCombos[j]->currentIndex(); index >= 0)
            m_nIndenterType[j] = index;
    }
}

void CHardnessDevicePropPage::OnRestoreDefaults()
{
    if (!m_pDevice)
        return;
    // The model's defaults replace the tester's settings at once, whatever the sheet's end.
    m_pDevice->SetDefaultProperties();
    {
        // Taken only after SetDefaultProperties has returned and held just while the values are
        // copied; the controls are refilled after its release.
        std::lock_guard lock(m_pDevice->DeviceMutex());
        const CHardnessDevicePropertiesBase& p = *m_pDevice->GetHardnessProperties();
        m_nTestForceUnit = p.GetTestForceUnit();
        m_dCurrentTestForce = p.GetCurrentTestForce();
        // Copies the whole array, so the page can use it later without the lock.
        m_arrTestForce = *p.GetTestForceArrayPtr();
        for (int j = 0; j < kLensCount; ++j)
            m_dLensMagnification[j] = p.GetLensMagnification(j);
        for (int j = 0; j < kIndenterCount; ++j)
            m_nIndenterType[j] = p.GetIndenterType(j);
    }
    // The device already has these values, so nothing is left to apply. Refilling the lists does
    // not set the mark again, because only the user's choices reach the handlers.
    SetModified(false);
    LoadControls();
}
