#pragma once
// The message-box service of every module: Windows button and icon codes in,
// the pressed button's id out. Boxes are shown on the GUI thread; a worker that
// asks for one waits until it is answered. Tests install a hook that answers
// each box, so that no test waits on one. A box may carry a check box whose
// final state goes back to the caller.

#include "Platform/KyPlatformExport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace KyUi {

// Button sets (low four bits of the type).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
// Icons.
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button and window behaviour: MB_TOPMOST keeps the box above other
// windows, MB_SETFOREGROUND raises and activates it once it is shown.
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;

// Button ids returned.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

struct MessageBoxRequest
{
    QWidget* owner = nullptr;
    std::wstring text;
    std::wstring caption;
    uint32_t type = MB_OK;
    // The check box, shown when showCheckBox is set: its text, and its state
    // (0 clear, 1 checked) going in and, once the box has closed, coming out.
    bool showCheckBox = false;
    std::wstring checkBoxText;
    int checkBoxState = 0;
};

// Answers a box instead of showing it; called on the thread that asked. It
// returns the button id and may set the request's checkBoxState as the user
// would have left it.
using MessageBoxHook = std::function<int(MessageBoxRequest&)>;

// Shows a modal box and returns the id of the pressed button. Without an
// application object the text goes to standard error and the first button's
// id comes back.
KYPLATFORM_API int ShowMessageBox(QWidget* owner, std::wstring_view text, std::wstring_view caption,
                                  uint32_t type);
// The same for a whole request; the check box's final state is written back
// into it.
KYPLATFORM_API int ShowMessageBox(MessageBoxRequest& request);

// Installs (or, with an empty hook, removes) the process-wide hook.
KYPLATFORM_API void SetMessageBoxHook(MessageBoxHook hook);

// The id of the first button of a button set (IDOK for MB_OK and MB_OKCANCEL).
KYPLATFORM_API int FirstButton(uint32_t type);

} // namespace KyUi
