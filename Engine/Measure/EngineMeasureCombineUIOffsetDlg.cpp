/*
 * Asks for an offset, offering the last stored one, and accepts it only if it moves something in X
 * or Y. OnOK checks before it assigns, so a refused entry changes neither the members nor the
 * registry.
 */
#include "Engine/Measure/EngineMeasureCombineUIOffsetDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace {
constexpr const wchar_t* kOffsetOptionKey = L"OffsetOption";
constexpr int kMustMove = 8248;
} // namespace

CEngineMeasureCombineUIOffsetDlg::CEngineMeasureCombineUIOffsetDlg(QWidget* parent)
    : CombineOptionDialog(IDD, parent)
{
    QGridLayout* layout = LayOutNoteAndCoordinates(m_unitCombo);
    AddOkButton(layout, 2, 1);
}

void CEngineMeasureCombineUIOffsetDlg::OnInitDialog()
{
    ReadCoordinates(kOffsetOptionKey, m_dX, m_dY, m_dZ);
}

bool CEngineMeasureCombineUIOffsetDlg::OnOK(const std::vector<double>& values)
{
    // Z takes no part: 0, 0, 5 is refused, while 0, 2, 0 passes if 2 exceeds kNoMove. The absolute
    // value lets negative offsets through.
    if (std::fabs(values[0]) <= kNoMove && std::fabs(values[1]) <= kNoMove) {
        // There may be no active window, in which case the dialog itself owns the message.
        QWidget* owner = QApplication::activeWindow();
        KyUi::ShowMessageBox(owner != nullptr ? owner : this, EngineResourceManager()->GetResourceString(kMustMove),
                             QCoreApplication::applicationName().toStdWString(), KyUi::MB_OK);
        return false;
    }
    m_dX = values[0];
    m_dY = values[1];
    m_dZ = values[2];
    m_nUnit = m_unitCombo->currentIndex();
    if (const std::unique_ptr<CKyRegistryKey> key = OpenKey(kOffsetOptionKey, true))
        WriteCoordinates(*key, m_dX, m_dY, m_dZ);
    return true;
}
