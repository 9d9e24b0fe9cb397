// CEngineCalibrationManager::DoManagement and DoCameraAngleManagement: the
// store's two management dialogs, run modally. They live beside the dialogs,
// which the store's room below cannot include.
#include "Engine/Calibration/EngineCalibrationManager.h"

#include "Engine/CalibrationDialogs/EngineCalibrationDlg.h"
#include "Engine/CalibrationDialogs/EngineCameraAngleCalibrationDlg.h"

#include <QApplication>

namespace {

// Whether a modal dialog can run: widgets need the application object.
bool CanRunDialog(const wchar_t* name)
{
    return name && *name && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void CEngineCalibrationManager::DoManagement(const wchar_t* name, const CKyImage& image, int stageInput)
{
    if (!CanRunDialog(name))
        return;
    CEngineCalibrationDlg dialog(name, image, nullptr);
    dialog.SetStageInput(stageInput);
    BeginManagement(&dialog);
    dialog.exec();
    // Waits for a frame or stage hand-off under way; none reaches the dialog after.
    EndManagement();
}

void CEngineCalibrationManager::DoCameraAngleManagement(const wchar_t* name, const CKyImage& image)
{
    if (!CanRunDialog(name))
        return;
    CEngineCameraAngleCalibrationDlg dialog(name, image, nullptr);
    BeginManagement(&dialog);
    dialog.exec();
    EndManagement();
}
