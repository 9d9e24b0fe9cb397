#pragma once
// CEngineCalibrationDlg: the modal dialog in which the operator calibrates the
// lenses of one calibration set. Lengths of a target are measured on the
// picture with a calibration tool and paired with their real size; a lens
// becomes a node with the mean micrometres per pixel of its pairs and the
// picture's size. Lenses can be removed, renamed and reordered; save and close
// stores the set and writes the archive; import and export exchange the whole
// store with ".mc" files. With a stage counter, a third input type measures
// one circle at two stage positions, which also gives the camera angle.
// Opened by CEngineCalibrationManager::DoManagement.
//
// Enter in the lens-name or real-length field runs that field's action and
// never closes the dialog (it has no default button).

#include "Engine/Calibration/EngineCalibrationSet.h"
#include "Engine/CalibrationDialogs/CalibrationManagementDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <atomic>
#include <string>

class CalibrationLensList;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class ENGINE_API CEngineCalibrationDlg : public CalibrationManagementDialog
{
public:
    // Input types: the string ids their items carry.
    static constexpr int kInputStage = 8100;
    static constexpr int kInputLine = 8002;
    static constexpr int kInputCircle = 8003;
    static constexpr int kMethodManual = 0;
    static constexpr int kMethodAutomatic = 1;
    // The input unit shown first: millimetres.
    static constexpr int kFirstUnit = 2;

    CEngineCalibrationDlg(const std::wstring& setName, const CKyImage& image, QWidget* parent = nullptr);
    ~CEngineCalibrationDlg() override;

    // Non-zero offers the stage input type; set before the dialog runs.
    void SetStageInput(int stageInput) { m_stageInput = stageInput; }
    const CEngineCalibrationSet& GetWorkingSet() const { return m_workingSet; }

    void OnOK();
    // The working set into the store under the set name, then the archive.
    int Save();
    void PrepareInputTool();
    void EnableControls(int enable);
    // A stage reading (counter thread): to the stage circle tool while the
    // stage input type is chosen; no widget is touched here.
    void SetCounterDRO(double x, double y, double z, int unit) override;

    void OnBnClickedButtonNew();
    void OnBnClickedButtonAddlength();
    void OnBnClickedButtonImport();
    void OnBnClickedButtonExport();
    void OnCbnSelchangeComboCalibrationInputtype() { PrepareInputTool(); }
    void OnCbnSelchangeComboCalibrationDetecttype() { PrepareInputTool(); }
    void OnCbnSelchangeComboCalibrationUnit();
    void OnLensItemRemove(int index);
    void OnLensItemRename(int index);
    void OnLensItemMove(int index);
    void OnEnableControls(int enable, int toolType) override;

protected:
    void OnInitDialog() override;
    bool OnDialogMessage(const KyUi::KyMessageEvent& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void FillLensList();
    int SelectedUnit() const;
    // A row of the length list with its record: pixels and micrometres.
    void AppendRow(double pixels, double micrometres);
    void RenumberRows();
    void DeleteSelectedRows();
    QString Format(double value) const;

    std::wstring m_setName;
    CEngineCalibrationSet m_workingSet;
    int m_stageInput = 0;
    // The chosen input type, read by the counter thread.
    std::atomic<int> m_inputType{kInputLine};

    CalibrationLensList* m_lensList = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_addLensButton = nullptr;
    QComboBox* m_inputTypeCombo = nullptr;
    QComboBox* m_methodCombo = nullptr;
    QComboBox* m_unitCombo = nullptr;
    QLineEdit* m_realLengthEdit = nullptr;
    QPushButton* m_addLengthButton = nullptr;
    QTableWidget* m_lengthList = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
