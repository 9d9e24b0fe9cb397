/*
 * Gives the base a range of 0 to 100; Current supplies 50 until something else is stored.
 */
#include "Engine/Construct/EngineMeasureCombineUISegmentpointPercentDlg.h"

CEngineMeasureCombineUISegmentpointPercentDlg::CEngineMeasureCombineUISegmentpointPercentDlg(QWidget* parent)
    : CombineSegmentPointDialog(IDD, L"SegmentPointPercentOfPt", 0.0, 100.0, false, parent)
{
}
