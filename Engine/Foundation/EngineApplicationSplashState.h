#pragma once
// The application manager's record of its splash dialog, shared by the manager
// (which owns it) and the splash operations beside the dialog in Engine/Controls.

#include "Engine/Foundation/EngineApplicationManager.h"

#include "Platform/Sync/KyEvent.h"

#include <mutex>

class CEngineApplicationSplashDlg;

// The dialog lives on the GUI thread and clears the record under the lock when
// it ends, so a caller holding the lock only ever reaches a live dialog.
struct CEngineApplicationManager::Splash
{
    std::mutex mutex;
    CEngineApplicationSplashDlg* dialog = nullptr;
    bool opening = false;
    CKyEvent painted{false, false};
};
