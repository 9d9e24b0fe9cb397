/*
 * Takes its fields and their loading from the coordinate dialog and adds a check in OnOK, which
 * stores the vector only after it has passed.
 */
#include "Engine/Construct/EngineMeasureCombineUIOffsetDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>

#include <cmath>

namespace {
constexpr int kMustMove = 8248;
} // namespace

CEngineMeasureCombineUIOffsetDlg::CEngineMeasureCombineUIOffsetDlg(QWidget* parent)
    : CombineCoordinateDialog(IDD, L"OffsetOption", parent)
{
    AddOkButton(m_layout, 2, 1);
}

bool CEngineMeasureCombineUIOffsetDlg::OnOK(const std::vector<double>& values)
{
    // Z is not looked at: (0, 0, 5) is refused, while (0.001, 0, 0) passes.
    if (std::fabs(values[0]) <= kNoMove && std::fabs(values[1]) <= kNoMove) {
        // No window of the application may be active, in which case this dialog owns the message.
        QWidget* owner = QApplication::activeWindow();
        KyUi::ShowMessageBox(owner != nullptr ? owner : this, EngineResourceManager()->GetResourceString(kMustMove),
                             QCoreApplication::applicationName().toStdWString(), KyUi::MB_OK);
        return false;
    }
    StoreCoordinates(values);
    return true;
}
