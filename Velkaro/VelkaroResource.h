#pragma once
// The viewer's texts and pictures. Texts come from the language library
// "Tolm.Resource.rcc" when it is loaded, else from the Korean table built into
// the program; button pictures and the icon are resources of the program.

#include <QIcon>
#include <QString>

#include <string>
#include <string_view>

class ScopedResourceModule;

namespace VelkaroResource {

// String ids.
constexpr int kAboutMenu = 101;
constexpr int kTipSelectDevice = 102;
constexpr int kTipSetupDevice = 103;
constexpr int kTipLiveStart = 104;
constexpr int kTipLiveStop = 105;
constexpr int kTipCaptureToFile = 106;
constexpr int kNoDevice = 107;
constexpr int kDeviceInitFailed = 108;
constexpr int kCaptureFailed = 109;
constexpr int kTipZoomIn = 110;
constexpr int kTipZoomOut = 111;
constexpr int kTipZoomFit = 112;
constexpr int kTipZoomActual = 113;

// Picture ids.
constexpr int kIconProgram = 128;

// The program's name: the caption of its dialogs and message boxes.
constexpr wchar_t kProgramName[] = L"Velkaro";

// Makes the compiled-in tables and pictures available; called once before the
// first lookup (they live in a static library).
void InitBuiltinResources();

// The language library beside the program: "<folder>/Resource/Ko/Tolm.Resource.rcc".
std::wstring LanguageLibraryPath(const std::wstring& programFolder);
// The map root the viewer's language library is registered under.
QString LanguageLibraryMapRoot();

// The library texts are taken from; null: the built-in table. Not owned.
void SetLanguageModule(const ScopedResourceModule* module);
const ScopedResourceModule* LanguageModule();

// The text of a string id or a dialog key ("dlg102.1009"); empty when neither
// table has it.
std::wstring String(int id);
std::wstring String(std::wstring_view key);
QString Text(int id);
QString Text(std::wstring_view key);

// A picture of the program by its id (":/Velkaro/Pictures/<id>.png").
QString PicturePath(int id);
// A button icon: the normal picture, and the hot one shown under the mouse.
QIcon ButtonIcon(int normalId, int hotId);

} // namespace VelkaroResource
