#pragma once
// CHardnessDevicePropPage: the first page of a hardness tester's setup sheet
// (dialog 1003): the unit forces are shown in, the current test force chosen
// from the tester's forces, the magnifications of lenses A to D and the types
// of indenters A and B, each a drop-down list. The last entry of the force
// list and of each lens list is the user-defined entry (string 1008), which
// opens the test-force or the lens dialog.
//
// The owner fills the five values below before the sheet runs and reads them
// after it. The page writes them back on OK and Apply (OnOK), except the force
// list, which adding and deleting forces change at once, and all five, which
// the sheet's Default reloads from the model's defaults (it also puts those
// into the tester at once). OnOK commits the force the selected entry shows;
// with no force entry left it keeps the current force as it was.
//
// Forces are shown as a number text, a blank and the unit name ("25 gf");
// lenses as "NONE", "X3" ... "X100", or "X" and the number of another one.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/DantrelPropertyPage.h"

#include <QString>
#include <optional>
#include <vector>

class CHardnessDeviceBase;
class QComboBox;

class DANTREL_API CHardnessDevicePropPage : public DantrelPropertyPage
{
public:
    static constexpr int kDialogId = 1003;
    static constexpr int kCurrentTestForceComboId = 1000;
    static constexpr int kTestForceUnitComboId = 1001;
    static constexpr int kFirstLensComboId = 1002;     // to 1005
    static constexpr int kFirstIndenterComboId = 1006; // and 1007
    static constexpr int kLensCount = 4;
    static constexpr int kIndenterCount = 2;

    // The device is borrowed; the title is the page's name in the sheet (the
    // model's display name; empty: the dialog's caption).
    CHardnessDevicePropPage(CHardnessDeviceBase* device, const QString& title);

    // Fills every list from the values.
    void LoadControls();

    // Unit code 1 mN, 2 gf, 3 N, 4 kgf.
    int m_nTestForceUnit = 2;
    // In grams-force.
    double m_dCurrentTestForce = 0;
    // In grams-force, expected ascending and without duplicates.
    std::vector<double> m_arrTestForce;
    double m_dLensMagnification[kLensCount] = {0, 0, 0, 0};
    int m_nIndenterType[kIndenterCount] = {0, 0};

    QComboBox* TestForceCombo() const { return m_forceCombo; }
    QComboBox* UnitCombo() const { return m_unitCombo; }
    QComboBox* LensCombo(int lens) const { return m_lensCombos[lens]; }
    QComboBox* IndenterCombo(int indenter) const { return m_indenterCombos[indenter]; }
    // The unit the force list shows now.
    int GetDisplayUnit() const { return m_nDisplayUnit; }

    void OnOK() override;
    // The model's defaults into the tester and the page (Default).
    void OnRestoreDefaults() override;

    // The handlers of the lists' selection changes.
    void OnCbnSelchangeTestForceUnit();
    void OnCbnSelchangeCurrentTestForce();
    void OnCbnSelchangeLens(int lens);

protected:
    void OnInitDialog() override;

private:
    void LoadForces();
    void LoadLens(int lens);
    void LoadIndenter(int indenter);
    // Whether the entry at the index is the user-defined entry.
    bool IsUserDefined(const QComboBox* combo, int index) const;
    // Inserts the text before the first entry that is the user-defined one or
    // whose number is greater; the index it took.
    int InsertInOrder(QComboBox* combo, double number, const QString& text, bool lensNumbers);
    // The new force typed into the test-force dialog and the forces picked there to delete.
    void TakeTypedForce(int result, double force);
    void TakeDeletedForces(const std::vector<double>& deleted);
    // The force (gf) the selected entry shows; none without a force entry.
    std::optional<double> SelectedForce() const;

    CHardnessDeviceBase* m_pDevice;
    QString m_strUserDefined;
    int m_nDisplayUnit = 2;
    int m_nTestForceSel = -1;
    int m_nLensSel[kLensCount] = {-1, -1, -1, -1};

    QComboBox* m_forceCombo = nullptr;
    QComboBox* m_unitCombo = nullptr;
    QComboBox* m_lensCombos[kLensCount] = {};
    QComboBox* m_indenterCombos[kIndenterCount] = {};
};
