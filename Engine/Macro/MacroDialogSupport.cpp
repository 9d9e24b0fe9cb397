/*
 * Builds the macro grids, fills them from a folder and leads from a chosen row back to its macro.
 * AddRow hides the macro key in the name cell and KeyOf takes it out again, so a caller goes from
 * SelectedRows through KeyOf to ReadMacro. FileIn turns a key into a path for ReadMacro, and
 * FillFromFolder reads through ReadMacro too, so listing and later reading refuse the same names.
 */
#include "Engine/Macro/MacroDialogSupport.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineResourceManager.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

namespace MacroDialogs {

QString Text(int id)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceString(id));
}

QString Text(const wchar_t* key)
{
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

std::wstring RegistryKeyPath()
{
    const CEngineApplicationManager* application = EngineApplicationManager();
    return L"SOFTWARE\\" + application->GetCompanyName() + L"\\" + application->GetSolutionName() + L"\\Macro";
}

QTableWidget* MakeGrid(QWidget* parent, int id, int nameWidth, int descriptionWidth)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(QString::number(id));
    grid->setHorizontalHeaderLabels({Text(8094), Text(8095)});
    grid->setColumnWidth(0, nameWidth);
    grid->setColumnWidth(1, descriptionWidth);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QTableWidget* GridInGroup(QGroupBox* group, int placeholder, int id, int nameWidth, int descriptionWidth)
{
    auto* place = new QWidget(group);
    place->setObjectName(QString::number(placeholder));
    place->hide();
    QTableWidget* grid = MakeGrid(group, id, nameWidth, descriptionWidth);
    // Built on the group, the layout becomes the group's own, so the group must not have one yet.
    // The placeholder stays outside it and takes no space.
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(grid);
    return grid;
}

void AddRow(QTableWidget* grid, const CEngineMeasureMacroRecord& record, const std::wstring& key)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* name = new QTableWidgetItem(QString::fromStdWString(record.GetName()));
    // The key rides on the item, not in its text, so the displayed name may repeat between rows.
    name->setData(Qt::UserRole, QString::fromStdWString(key));
    grid->setItem(row, 0, name);
    grid->setItem(row, 1, new QTableWidgetItem(QString::fromStdWString(record.GetDescription())));
}

std::wstring KeyOf(const QTableWidget* grid, int row)
{
    const QTableWidgetItem* item = grid->item(row, 0);
    return item ? item->data(Qt::UserRole).toString().toStdWString() : std::wstring();
}

std::vector<int> SelectedRows(const QTableWidget* grid)
{
    std::vector<int> rows;
    // The indexes are not sorted by row. A caller that deletes rows has to go from the highest
    // number down, or the later numbers no longer fit.
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        if (std::find(rows.begin(), rows.end(), index.row()) == rows.end())
            rows.push_back(index.row());
    return rows;
}

std::optional<std::filesystem::path> FileIn(const std::wstring& folder, const std::wstring& key)
{
    // Checked before joining, because an absolute path on the right of the slash operator would
    // replace the folder altogether.
    if (folder.empty() || !CEngineMeasureMacroRecord::IsMacroKey(key))
        return std::nullopt;
    try {
        return KyFolders::ToPath(folder) / KyFolders::ToPath(key);
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}

bool ReadMacro(const std::wstring& folder, const std::wstring& key, CEngineMeasureMacroRecord& record)
{
    const auto file = FileIn(folder, key);
    // Without a path the record is left as it came in; with one, only a return of 1 counts as
    // read.
    return file && record.ReadPropertyFile(*file) == 1;
}

void FillFromFolder(QTableWidget* grid, const std::wstring& folder)
{
    std::vector<std::wstring> keys;
    std::error_code error;
    if (folder.empty())
        return;
    std::filesystem::path root;
    try {
        root = KyFolders::ToPath(folder);
    } catch (const KyText::ConversionError&) {
        return;
    }
    // With the error code no exception leaves the walk: a folder that cannot be opened gives an
    // empty grid, and a failure midway keeps the names found so far.
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // The link itself is tested, not its target, so a symbolic link to a macro is skipped.
        if (!std::filesystem::is_regular_file(it->symlink_status(error)))
            continue;
        // A name that cannot be converted costs only its own entry; the walk goes on.
        try {
            const std::wstring name = KyFolders::FromPath(it->path().filename());
            if (CEngineMeasureMacroRecord::IsMacroKey(name))
                keys.push_back(name);
        } catch (const KyText::ConversionError&) {
        }
    }
    // Directory order is unspecified. This compares character codes, so an upper-case B comes
    // before a lower-case a.
    std::sort(keys.begin(), keys.end());
    for (const std::wstring& key : keys) {
        // A new record for each key, so nothing of the previous macro can show through in the next
        // row.
        CEngineMeasureMacroRecord record;
        if (ReadMacro(folder, key, record))
            AddRow(grid, record, key);
    }
}

int Message(QWidget* owner, const QString& text, uint32_t type)
{
    return KyUi::ShowMessageBox(owner, text.toStdWString(), QCoreApplication::applicationName().toStdWString(),
                                type);
}

BusyCursor::BusyCursor()
{
    // Qt stacks override cursors, so these objects may be nested as long as each one is matched by
    // its restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace MacroDialogs
