#pragma once
// The camera library's own error box: exclamation icon, OK only, topmost,
// system-modal and brought to the foreground.

#include "Optiren/OptirenExport.h"

#include <string_view>

class COptirenManagerDummy;
class QWidget;

OPTIREN_API void ShowSourceErrorBox(QWidget* owner, std::wstring_view text, std::wstring_view caption);

// The active window, owner of the library's boxes and dialogs; null without a
// widget application.
OPTIREN_API QWidget* ActiveSourceWindow();

// Message id of the manager's loaded language library, cut to 2046
// characters, in the error box owned by the active window with the
// application's name as caption; nothing without a manager or a library.
OPTIREN_API void ShowSourceMessage(COptirenManagerDummy* manager, int id);
