#pragma once
// CEngineCameraAngleCalibrationDlg: measures how far the camera is turned
// against the stage axes and stores that angle with one calibration set, at
// once for every new angle. The operator lets the camera-angle tool find one
// circle of a target at the left of the picture and, after moving the stage,
// at the right. Opened by CEngineCalibrationManager::DoCameraAngleManagement;
// the set is created under its name when the store has none.

#include "Engine/CalibrationDialogs/CalibrationManagementDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <string>

class QLineEdit;
class QPushButton;

class ENGINE_API CEngineCameraAngleCalibrationDlg : public CalibrationManagementDialog
{
public:
    CEngineCameraAngleCalibrationDlg(const std::wstring& setName, const CKyImage& image, QWidget* parent = nullptr);
    ~CEngineCameraAngleCalibrationDlg() override;

    void OnOK() { accept(); }
    void EnableControls(int enable);
    // A stage reading (counter thread), for the camera-angle tool.
    void SetCounterDRO(double x, double y, double z, int unit) override;

    void OnBnClickedButtonCameraAngleCalibrationLeft();
    void OnBnClickedButtonCameraAngleCalibrationRight();
    void OnBnClickedButtonCameraAngleReset();
    void OnEnableControls(int enable, int toolType) override;

    // The text of the angle field.
    QString GetAngleText() const;

protected:
    void OnInitDialog() override;

private:
    void ShowAngle(double degrees);
    // The set's camera angle becomes degrees in the store and the archive.
    void StoreAngle(double degrees);

    std::wstring m_setName;
    QLineEdit* m_angleEdit = nullptr;
    QPushButton* m_leftButton = nullptr;
    QPushButton* m_rightButton = nullptr;
    QPushButton* m_resetButton = nullptr;
};
