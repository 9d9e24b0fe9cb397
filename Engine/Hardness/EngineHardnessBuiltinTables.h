#pragma once
// The twelve built-in hardness conversion tables, built from the figures
// compiled in from Engine/Hardness/Tables (one CSV file per table; the
// README there gives their form and sources). A file's header names the
// table's included columns; each further line is one row in stored order, and
// an empty cell is a blank (-1). The code knows only the tables' names and
// files, so completed files replace the present ones without a code change.

#include "Engine/Hardness/EngineHardnessConvertTable.h"

#include <string_view>
#include <vector>

namespace EngineHardnessBuiltinTables {

// The tables in their built-in order: "Basic Hard" first.
std::vector<CEngineHardnessConvertTable> Build();

// A table of that name from the text of one such file. Columns whose header is
// not a value type (or names one again) are left out, cells that are not
// numbers are blanks, a short line is blank in its missing cells, cells beyond
// the header are ignored and empty lines are no rows.
CEngineHardnessConvertTable FromCsv(const wchar_t* name, std::string_view text);

} // namespace EngineHardnessBuiltinTables
