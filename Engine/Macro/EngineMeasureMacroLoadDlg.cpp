/*
 * Lets the user choose a macro from two tables, one filled from a folder and one from the recent
 * list in the registry. m_strSelection serves both ways: it brings in the folder and takes out the
 * key of the chosen macro, so Fill saves the folder before a choice overwrites it, and the caller
 * must set it again before another DoModal. Selecting a row enables OK, a double click also
 * accepts, and accept updates the recent list before the dialog closes.
 */
#include "Engine/Macro/EngineMeasureMacroLoadDlg.h"

#include "Engine/Macro/EngineMeasureMacroRecord.h"
#include "Engine/Macro/MacroDialogSupport.h"

#include "Platform/Registry/KyRegistry.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using MacroDialogs::Text;

namespace {

// Fill and accept both build the value names here, so what one writes the other finds; the first
// is "RecentMacro_0".
std::wstring RecentValueName(int index)
{
    return L"RecentMacro_" + std::to_wstring(index);
}

} // namespace

CEngineMeasureMacroLoadDlg::CEngineMeasureMacroLoadDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(L"dlg8009"));
    setModal(true);

    auto* allGroup = new QGroupBox(Text(L"dlg8009.group8029"), this);
    m_allGrid = MacroDialogs::GridInGroup(allGroup, 8029, 1000, 150, 200);
    auto* recentGroup = new QGroupBox(Text(L"dlg8009.group8030"), this);
    m_recentGrid = MacroDialogs::GridInGroup(recentGroup, 8030, 1001, 150, 200);

    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(Text(L"dlg8009.1"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("1"));
    m_okButton->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text(L"dlg8009.2"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CEngineMeasureMacroLoadDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEngineMeasureMacroLoadDlg::reject);

    for (QTableWidget* grid : {m_allGrid, m_recentGrid}) {
        // The signals do not say which table sent them, so each connection captures its own grid
        // for the shared handlers.
        connect(grid, &QTableWidget::itemSelectionChanged, this, [this, grid] { OnSelectionChanged(grid); });
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, grid](int row, int) { OnDoubleClick(grid, row); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(allGroup, 3);
    layout->addWidget(recentGroup, 2);
    layout->addWidget(buttons);
    resize(420, 480);
}

CEngineMeasureMacroLoadDlg::~CEngineMeasureMacroLoadDlg() = default;

int CEngineMeasureMacroLoadDlg::DoModal()
{
    Fill();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEngineMeasureMacroLoadDlg::Fill()
{
    // The object needs a name: a temporary would be destroyed at the end of this line, before the
    // files are read.
    const MacroDialogs::BusyCursor busy;
    m_folder = m_strSelection;
    m_allGrid->setRowCount(0);
    m_recentGrid->setRowCount(0);
    MacroDialogs::FillFromFolder(m_allGrid, m_folder);
    if (const auto key = CKyRegistryKey::Open(MacroDialogs::RegistryKeyPath(), false)) {
        for (int i = 0; i < kRecentCount; ++i) {
            // A missing value counts as empty, and an entry that ReadMacro does not accept gets no
            // row. As accept builds the new list from the rows, such entries leave the registry at
            // the next OK.
            const std::wstring value = key->ReadString(RecentValueName(i)).value_or(std::wstring());
            CEngineMeasureMacroRecord record;
            if (MacroDialogs::ReadMacro(m_folder, value, record))
                MacroDialogs::AddRow(m_recentGrid, record, value);
        }
    }
    m_allGrid->clearSelection();
    m_recentGrid->clearSelection();
    m_okButton->setEnabled(false);
}

void CEngineMeasureMacroLoadDlg::OnSelectionChanged(QTableWidget* grid)
{
    std::vector<int> rows = MacroDialogs::SelectedRows(grid);
    if (rows.empty()) {
        // Nothing chosen any more: OK waits for the next choice.
        m_okButton->setEnabled(false);
        return;
    }
    std::sort(rows.begin(), rows.end());
    // With several rows selected the lowest one on screen counts: rows 4 and 1 are sorted to 1 and
    // 4, and row 4 is taken.
    m_strSelection = MacroDialogs::KeyOf(grid, rows.back());
    m_okButton->setEnabled(true);
}

void CEngineMeasureMacroLoadDlg::OnDoubleClick(QTableWidget* grid, int row)
{
    m_strSelection = MacroDialogs::KeyOf(grid, row);
    // The button is enabled first because accept returns without effect while it is disabled.
    m_okButton->setEnabled(true);
    accept();
}

std::vector<std::wstring> CEngineMeasureMacroLoadDlg::UpdateRecentList(const std::vector<std::wstring>& list,
                                                                       const std::wstring& chosen)
{
    // The list is cut or padded with empty texts to exactly kRecentCount entries, and the result
    // keeps that length. With three slots holding a, b, c, choosing b gives b, a, c, while
    // choosing d gives d, a, b and drops c.
    std::vector<std::wstring> texts(list.begin(), list.begin() + std::min<std::size_t>(list.size(), kRecentCount));
    texts.resize(kRecentCount);
    const auto found = std::find(texts.begin(), texts.end(), chosen);
    if (found != texts.end()) {
        texts.erase(found);
        // Makes up for the erased entry, so the insert and the final resize drop only this filler
        // and no real entry.
        texts.emplace_back();
    }
    texts.insert(texts.begin(), chosen);
    texts.resize(kRecentCount);
    return texts;
}

void CEngineMeasureMacroLoadDlg::accept()
{
    // Covers calls that do not come from the button, so the dialog cannot close with OK before a
    // row is chosen.
    if (!m_okButton->isEnabled())
        return;
    std::vector<std::wstring> recent;
    for (int row = 0; row < m_recentGrid->rowCount(); ++row)
        recent.push_back(MacroDialogs::KeyOf(m_recentGrid, row));
    recent = UpdateRecentList(recent, m_strSelection);
    // A key that cannot be opened costs only the recent list; the choice still stands. Indexing up
    // to kRecentCount relies on the fixed length that UpdateRecentList returns.
    if (const auto key = CKyRegistryKey::Open(MacroDialogs::RegistryKeyPath(), true))
        for (int i = 0; i < kRecentCount; ++i)
            key->WriteString(RecentValueName(i), recent[i]);
    QDialog::accept();
}
