#pragma once
// CEngineMeasureCombineUISegmentpointPercentDlg: asks for the position of a division point along the object in percent (0 to 100).

#include "Engine/Construct/CombineOptionDialog.h"

class ENGINE_API CEngineMeasureCombineUISegmentpointPercentDlg : public CombineSegmentPointDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8004;

    explicit CEngineMeasureCombineUISegmentpointPercentDlg(QWidget* parent = nullptr);

    double m_dPercent = 50.0;

protected:
    double Current() const override { return m_dPercent; }
    void Store(double value) override { m_dPercent = static_cast<double>(value); }
};
