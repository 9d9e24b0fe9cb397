#pragma once
// CEngineMeasureCombineUISegmentpointEvenDlg: asks for the number of evenly spaced division points (2 to 1000).

#include "Engine/Construct/CombineOptionDialog.h"

class ENGINE_API CEngineMeasureCombineUISegmentpointEvenDlg : public CombineSegmentPointDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8003;

    explicit CEngineMeasureCombineUISegmentpointEvenDlg(QWidget* parent = nullptr);

    int m_nNumOfPt = 2;

protected:
    double Current() const override { return m_nNumOfPt; }
    void Store(double value) override { m_nNumOfPt = static_cast<int>(value); }
};
