#pragma once
// The framework's data exchange of a double edit, as the library's dialogs
// use it: the text a value is shown with, and taking a typed value within its
// range. A refused value shows the framework's message ("afx.parseReal" for
// text that is no number, "afx.parseRealRange" with the bounds) with OK and
// the exclamation icon, captioned with the application's name, and the edit
// gets the focus with its text selected.

#include "Dantrel/DantrelExport.h"

#include <QString>
#include <optional>

class QLineEdit;
class QWidget;

namespace DialogDataExchange {

// 15 significant digits.
DANTREL_API QString DoubleText(double value);

// The edit's number when it is finite and within [lowest, highest]; none
// after the refusal's message, owned by the dialog.
DANTREL_API std::optional<double> TakeDouble(QWidget* dialog, QLineEdit* edit, double lowest, double highest);

} // namespace DialogDataExchange
