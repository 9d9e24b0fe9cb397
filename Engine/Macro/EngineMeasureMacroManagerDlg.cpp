/*
 * Shows the macro files of one folder as grid rows and applies each operation to the files at
 * once, not when the dialog closes. The handlers get from a selected row to its key and from the
 * key to a path in m_strFolder, and they change the grid only after the file operation has
 * succeeded. Failures are gathered while the loop goes on and reported together at the end.
 * DoModal fills the grid from m_strFolder, so the folder must be set before it.
 */
#include "Engine/Macro/EngineMeasureMacroManagerDlg.h"

#include "Engine/Foundation/Archive/KyArchiveFile.h"
#include "Engine/Macro/EngineMeasureMacroInfoDlg.h"
#include "Engine/Macro/EngineMeasureMacroRecord.h"
#include "Engine/Macro/MacroDialogSupport.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

using MacroDialogs::Text;

namespace {

// Registry value holding the folder of the last export, which the next export starts from.
constexpr const wchar_t* kLastExportValue = L"LastExportPath";

// The message of a failed operation, with the macro keys it failed for.
void ReportFailed(QWidget* owner, const wchar_t* textKey, const std::vector<std::wstring>& keys)
{
    // Handlers call this unconditionally; an empty list means that nothing failed and no message
    // appears.
    if (keys.empty())
        return;
    QString names;
    for (const std::wstring& key : keys)
        names += QStringLiteral("\n") + QString::fromStdWString(key);
    MacroDialogs::Message(owner, Text(textKey) + names, KyUi::MB_OK | KyUi::MB_ICONWARNING);
}

// Turns a text that cannot be converted into an empty result, so that no exception leaves a button
// handler. Export then counts every selected macro as failed, while import skips the file.
std::optional<std::filesystem::path> ChosenPath(const QString& chosen)
{
    try {
        return KyFolders::ToPath(chosen.toStdWString());
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

CEngineMeasureMacroManagerDlg::CEngineMeasureMacroManagerDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(Text(L"dlg8010"));
    setModal(true);

    auto* group = new QGroupBox(Text(L"dlg8010.group8029"), this);
    m_grid = MacroDialogs::GridInGroup(group, 8029, 1000, 200, 300);

    auto* actions = new QHBoxLayout;
    const auto addAction = [&](int id, void (CEngineMeasureMacroManagerDlg::*handler)()) {
        // The control number serves as both text key and object name: 8031 takes the text
        // "dlg8010.8031" and the name "8031".
        auto* button = new QPushButton(Text((L"dlg8010." + std::to_wstring(id)).c_str()), this);
        button->setObjectName(QString::number(id));
        // Qt makes push buttons in a dialog auto-default, and a focused one would then answer the
        // Enter key. Switching this off leaves Enter to the OK button rather than to an action
        // such as delete.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        actions->addWidget(button);
    };
    addAction(8031, &CEngineMeasureMacroManagerDlg::OnDelete);
    addAction(8032, &CEngineMeasureMacroManagerDlg::OnEdit);
    addAction(8033, &CEngineMeasureMacroManagerDlg::OnExport);
    addAction(8034, &CEngineMeasureMacroManagerDlg::OnImport);
    actions->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    // There is no cancel button, because nothing is held back that could be undone. IDCANCEL
    // results from Escape or from closing the window.
    QPushButton* ok = buttons->addButton(Text(L"dlg8010.1"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The clicked cell is ignored; OnEdit takes its row from the selection.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnEdit(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(actions);
    layout->addWidget(buttons);
    resize(560, 420);
}

CEngineMeasureMacroManagerDlg::~CEngineMeasureMacroManagerDlg() = default;

int CEngineMeasureMacroManagerDlg::DoModal()
{
    Fill();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CEngineMeasureMacroManagerDlg::Fill()
{
    const MacroDialogs::BusyCursor busy;
    m_grid->setRowCount(0);
    MacroDialogs::FillFromFolder(m_grid, m_strFolder);
}

bool CEngineMeasureMacroManagerDlg::AnySelected()
{
    if (!MacroDialogs::SelectedRows(m_grid).empty())
        return true;
    MacroDialogs::Message(this, Text(8096), KyUi::MB_OK);
    return false;
}

void CEngineMeasureMacroManagerDlg::OnDelete()
{
    if (!AnySelected())
        return;
    if (MacroDialogs::Message(this, Text(8097), KyUi::MB_YESNO) != KyUi::IDYES)
        return;
    std::vector<int> removed;
    std::vector<std::wstring> failed;
    // Rows are only noted here. Removing them inside the loop would shift the rows still to be
    // visited.
    for (int row : MacroDialogs::SelectedRows(m_grid)) {
        const std::wstring key = MacroDialogs::KeyOf(m_grid, row);
        const auto file = MacroDialogs::FileIn(m_strFolder, key);
        std::error_code error;
        // A file already gone is deleted all the same; one that stays keeps its row.
        if (file && (std::filesystem::remove(*file, error) || !error))
            removed.push_back(row);
        else
            failed.push_back(key);
    }
    // Sorting through reverse iterators gives descending order, so each removal leaves the smaller
    // row numbers valid. For rows 1 and 3, row 3 goes first; if row 1 went first, the old row 3
    // would move to 2 and removeRow(3) would hit the old row 4.
    std::sort(removed.rbegin(), removed.rend());
    for (int row : removed)
        m_grid->removeRow(row);
    m_grid->viewport()->update();
    ReportFailed(this, L"dlg8010.deletefailed", failed);
}

void CEngineMeasureMacroManagerDlg::OnEdit()
{
    if (!AnySelected())
        return;
    // With several rows selected, only the first one returned is edited.
    const int row = MacroDialogs::SelectedRows(m_grid).front();
    const std::wstring key = MacroDialogs::KeyOf(m_grid, row);
    CEngineMeasureMacroRecord record;
    // The whole record is read from the file because the write below replaces the file, steps
    // included, and the grid has only the texts.
    if (!MacroDialogs::ReadMacro(m_strFolder, key, record))
        return;
    CEngineMeasureMacroInfoDlg dialog(this);
    dialog.m_strName = record.GetName();
    dialog.m_strDescription = record.GetDescription();
    if (dialog.DoModal() != CEngineMeasureMacroInfoDlg::IDOK)
        return;
    record.SetName(dialog.m_strName);
    record.SetDescription(dialog.m_strDescription);
    // The target comes from the row's key, not from the file name stored in the record. The two
    // differ when SaveRecording was given a key of its own.
    const auto file = MacroDialogs::FileIn(m_strFolder, key);
    if (!file || !record.WritePropertyFile(*file)) {
        ReportFailed(this, L"dlg8010.writefailed", {key});
        return;
    }
    m_grid->item(row, 0)->setText(QString::fromStdWString(record.GetName()));
    m_grid->item(row, 1)->setText(QString::fromStdWString(record.GetDescription()));
    m_grid->viewport()->update();
}

void CEngineMeasureMacroManagerDlg::OnExport()
{
    if (!AnySelected())
        return;
    std::wstring start;
    if (const auto key = CKyRegistryKey::Open(MacroDialogs::RegistryKeyPath(), false))
        start = key->ReadString(kLastExportValue).value_or(std::wstring());

    QFileDialog browser(this, QString(), QString::fromStdWString(start));
    browser.setAcceptMode(QFileDialog::AcceptOpen);
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    browser.setOption(QFileDialog::DontUseNativeDialog);
    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return;
    const QString picked = browser.selectedFiles().front();
    const auto target = ChosenPath(picked);

    std::vector<std::wstring> failed;
    // An unusable target does not end the export early: each selected key goes through the loop
    // and is listed as failed.
    for (int row : MacroDialogs::SelectedRows(m_grid)) {
        const std::wstring key = MacroDialogs::KeyOf(m_grid, row);
        const auto file = MacroDialogs::FileIn(m_strFolder, key);
        std::optional<std::string> bytes;
        if (file)
            bytes = KyArchive::ReadWholeFile(*file);
        // The order of the tests matters: target is checked before it is dereferenced, and bytes
        // are present only if file is. The bytes are copied as they stand under the same file
        // name, without loading the macro.
        if (!target || !bytes || !KyArchive::ReplaceFile(*target / file->filename(), *bytes))
            failed.push_back(key);
    }
    // The folder is remembered even when some of the copies failed.
    if (const auto key = CKyRegistryKey::Open(MacroDialogs::RegistryKeyPath(), true))
        key->WriteString(kLastExportValue, picked.toStdWString());
    ReportFailed(this, L"dlg8010.exportfailed", failed);
}

void CEngineMeasureMacroManagerDlg::OnImport()
{
    QFileDialog chooser(this);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFiles);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = chooser.selectedFiles();

    const MacroDialogs::BusyCursor busy;
    std::vector<std::wstring> failed;
    for (const QString& path : chosen) {
        const auto file = ChosenPath(path);
        CEngineMeasureMacroRecord record;
        // Read through the chosen path itself; what does not read is skipped.
        if (!file || !record.ReadPropertyFile(*file))
            continue;
        // Always a file name of its own, never the one read from the file.
        std::optional<std::filesystem::path> stored;
        std::error_code error;
        // Importing the same file twice gives two macros with separate keys. The loop draws again
        // while the name is taken, a dangling link included, and ends when no path can be formed,
        // which the check below counts as a failure.
        do {
            record.NewFileName();
            stored = MacroDialogs::FileIn(m_strFolder, record.GetFileName());
        } while (stored && std::filesystem::exists(std::filesystem::symlink_status(*stored, error)));
        if (!stored || !KyFolders::CreateFolders(m_strFolder) || !record.WritePropertyFile(*stored)) {
            // Reported by the name of the chosen file, since the operator has never seen the new
            // key.
            failed.push_back(KyFolders::FromPath(file->filename()));
            continue;
        }
        // The row gets the new key, through which delete, edit and export later find the stored
        // file.
        MacroDialogs::AddRow(m_grid, record, record.GetFileName());
    }
    m_grid->viewport()->update();
    ReportFailed(this, L"dlg8010.writefailed", failed);
}
