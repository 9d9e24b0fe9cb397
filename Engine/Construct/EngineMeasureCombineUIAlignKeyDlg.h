#pragma once
// CEngineMeasureCombineUIAlignKeyDlg: asks for the origin (X, Y, Z in a
// chosen unit) and the angle of a key-entered alignment. The last accepted
// entry is kept under "AlignKeyOption"; the unit is not.

#include "Engine/Construct/CombineOptionDialog.h"

class ENGINE_API CEngineMeasureCombineUIAlignKeyDlg : public CombineCoordinateDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8162;
    static constexpr double kLargestAngle = 360.0;

    explicit CEngineMeasureCombineUIAlignKeyDlg(QWidget* parent = nullptr);

    double m_dAngle = 0.0;

protected:
    void OnInitDialog() override;
    bool OnOK(const std::vector<double>& values) override;
};
