#pragma once
// What the macro dialogs share: their texts, the registry key of the macro
// lists, the macro grids (two columns, name and description, one macro key as
// each row's data), the listing of a macro folder, the files of keys in that
// folder, the busy cursor and the message boxes.

#include "Engine/Macro/EngineMeasureMacroRecord.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QTableWidget;
class QWidget;

namespace MacroDialogs {

// A text of the engine's string table: a number, or a dialog key.
QString Text(int id);
QString Text(const wchar_t* key);

// "SOFTWARE\<company>\<solution>\Macro".
std::wstring RegistryKeyPath();

// A grid with the control id as its name, its two columns of these widths,
// rows selected whole, several at once, never edited.
QTableWidget* MakeGrid(QWidget* parent, int id, int nameWidth, int descriptionWidth);
// A grid filling the group box, in the place of the template's hidden
// placeholder (kept, hidden, under its id).
QTableWidget* GridInGroup(QGroupBox* group, int placeholder, int id, int nameWidth, int descriptionWidth);
void AddRow(QTableWidget* grid, const CEngineMeasureMacroRecord& record, const std::wstring& key);
// The key kept by a row; empty for a row outside the grid.
std::wstring KeyOf(const QTableWidget* grid, int row);
// The selected rows in the order they were selected.
std::vector<int> SelectedRows(const QTableWidget* grid);

// The file of a macro key in the folder; none for anything but a macro key.
std::optional<std::filesystem::path> FileIn(const std::wstring& folder, const std::wstring& key);
// Reads the macro of the key from the folder.
bool ReadMacro(const std::wstring& folder, const std::wstring& key, CEngineMeasureMacroRecord& record);
// One row per regular file of the folder that is named by a macro key and
// reads as a macro, in name order; other files are left out.
void FillFromFolder(QTableWidget* grid, const std::wstring& folder);

// A message box owned by the dialog, captioned with the application's name.
int Message(QWidget* owner, const QString& text, uint32_t type);

// The busy cursor while it lives.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace MacroDialogs
