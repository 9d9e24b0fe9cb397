#pragma once
// CEngineMeasureCombineUISegmentpointAngleDlg: asks for the position of a division point on a circle or arc in degrees (0 to 360).

#include "Engine/Construct/CombineOptionDialog.h"

class ENGINE_API CEngineMeasureCombineUISegmentpointAngleDlg : public CombineSegmentPointDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8005;

    explicit CEngineMeasureCombineUISegmentpointAngleDlg(QWidget* parent = nullptr);

    double m_dAngle = 0.0;

protected:
    double Current() const override { return m_dAngle; }
    void Store(double value) override { m_dAngle = static_cast<double>(value); }
};
