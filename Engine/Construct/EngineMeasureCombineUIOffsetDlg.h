#pragma once
// CEngineMeasureCombineUIOffsetDlg: asks for the vector of an offset copy, X,
// Y and Z in a chosen unit. A vector without an X or Y part is refused with
// message 8248. The last accepted vector is kept under "OffsetOption"; the
// unit is not.

#include "Engine/Construct/CombineOptionDialog.h"

class ENGINE_API CEngineMeasureCombineUIOffsetDlg : public CombineCoordinateDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8141;
    // |X| and |Y| at most this: no move in the plane.
    static constexpr double kNoMove = 1e-8;

    explicit CEngineMeasureCombineUIOffsetDlg(QWidget* parent = nullptr);

protected:
    bool OnOK(const std::vector<double>& values) override;
};
