#pragma once
// CEngineMeasureCombineUICircleTangentDlg: asks which tangents between two
// circles to make: the common inner tangents (index 0) or the common outer
// ones (index 1). The last accepted choice is kept under "CombineOption".

#include "Engine/Construct/CombineOptionDialog.h"

class QRadioButton;

class ENGINE_API CEngineMeasureCombineUICircleTangentDlg : public CombineOptionDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8163;

    explicit CEngineMeasureCombineUICircleTangentDlg(QWidget* parent = nullptr);

    int m_nTangentOption = 0;

protected:
    void OnInitDialog() override;
    bool OnOK(const std::vector<double>& values) override;

private:
    QRadioButton* m_inner = nullptr;
    QRadioButton* m_outer = nullptr;
};
