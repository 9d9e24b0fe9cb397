/*
 * Gives the base a range of 2 to 1000; Store cuts the entry to an int.
 */
#include "Engine/Construct/EngineMeasureCombineUISegmentpointEvenDlg.h"

CEngineMeasureCombineUISegmentpointEvenDlg::CEngineMeasureCombineUISegmentpointEvenDlg(QWidget* parent)
    : CombineSegmentPointDialog(IDD, L"SegmentPointEvelyNumOfPt", 2.0, 1000.0, true, parent)
{
}
