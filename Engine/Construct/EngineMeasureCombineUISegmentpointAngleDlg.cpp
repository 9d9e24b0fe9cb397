/*
 * Gives the base a range of 0 to 360; the entry travels through Current and Store.
 */
#include "Engine/Construct/EngineMeasureCombineUISegmentpointAngleDlg.h"

CEngineMeasureCombineUISegmentpointAngleDlg::CEngineMeasureCombineUISegmentpointAngleDlg(QWidget* parent)
    : CombineSegmentPointDialog(IDD, L"SegmentPointAngleOfPt", 0.0, 360.0, false, parent)
{
}
