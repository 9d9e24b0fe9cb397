/*
 * Holds the colours, detection numbers and measuring options of the input tools as one value that
 * can be reset, compared, saved and loaded. The constructor and a failed load both go through
 * DefaultProperty, so the defaults live in one place. Resetting, comparing and serializing each
 * list the fields by hand, so a new field has to be added to all three. The per-type measuring
 * options are reached through two lookup functions that turn a type number into a pointer to
 * member, which the setters and getters share.
 */
#include "Engine/Input/EngineInputProperties.h"

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchivePoint3D.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include <boost/serialization/version.hpp>

// Boost stores this number with the class and hands it to serialize, which does not look at it.
// Raising it alone therefore does not make a changed field list able to read older data.
BOOST_CLASS_VERSION(CEngineInputProperties, 6)

namespace {

// The last argument is the alpha. Red and yellow, used for selected and detected lines, are below
// 1 and so partly transparent; the other three are opaque.
const D3DCOLORVALUE kPaleGreen = KyColorFromRgb(152, 251, 152, 1.0f);
const D3DCOLORVALUE kOrangeRed = KyColorFromRgb(255, 69, 0, 1.0f);
const D3DCOLORVALUE kDarkGreen = KyColorFromRgb(0, 100, 0, 1.0f);
const D3DCOLORVALUE kRed = KyColorFromRgb(255, 0, 0, 0.9f);
const D3DCOLORVALUE kYellow = KyColorFromRgb(255, 255, 0, 0.5f);

} // namespace

CEngineInputProperties::CEngineInputProperties()
{
    // The fields get their starting values here, so one left out of DefaultProperty would not be
    // set by this constructor.
    DefaultProperty();
}

CEngineInputProperties::~CEngineInputProperties() = default;

// Overwrites every serialized field, so nothing of an earlier state survives. ReadProperty relies
// on this when loading fails.
void CEngineInputProperties::DefaultProperty()
{
    m_CrosshairsColor = kPaleGreen;
    m_CrosshairsEdgeDetectedColor = kOrangeRed;
    m_CrosshairsOffset = CKyPoint3D();
    m_MouseLineColor = kPaleGreen;
    m_MouseLineEdgeDetectedColor = kOrangeRed;
    m_BoxLineColor = kPaleGreen;
    m_BoxLineSelectedColor = kRed;
    m_BoxLineDetectedColor = kYellow;
    // The four sides of the box have separate switches, and all start at 0.
    m_BoxResizeAutoDetectT = 0;
    m_BoxResizeAutoDetectB = 0;
    m_BoxResizeAutoDetectL = 0;
    m_BoxResizeAutoDetectR = 0;
    m_WidthlinesLineColor = kPaleGreen;
    m_WidthlinesLineSelectedColor = kRed;
    m_WidthlinesLineDetectedColor = kYellow;
    m_WidthlinesResizeAutoDetectD1 = 0;
    m_LineEdgeLineColor = kPaleGreen;
    m_LineEdgeDetectedPointColor = kOrangeRed;
    // The line edge, line, circle, arc and line distance groups all start with a gap of 30, but
    // each keeps its own copy, so changing one leaves the others alone.
    m_LineEdgeMinimumGap = 30;
    m_LineEdgeEdgePosition = 0;
    m_LineLineColor = kPaleGreen;
    m_LineDetectedPointColor = kOrangeRed;
    m_LineMinimumGap = 30;
    m_LineWeight = 20;
    m_LineOutlierColor = kDarkGreen;
    m_LineOutlierStdDev = 3;
    m_LineEdgePosition = 0;
    m_CircleLineColor = kPaleGreen;
    m_CircleDetectedPointColor = kOrangeRed;
    m_CircleMinimumGap = 30;
    m_CircleWeight = 20;
    m_CircleOutlierColor = kDarkGreen;
    m_CircleOutlierStdDev = 3;
    m_CircleEdgePosition = 0;
    m_ArcLineColor = kPaleGreen;
    m_ArcDetectedPointColor = kOrangeRed;
    m_ArcMinimumGap = 30;
    m_ArcWeight = 20;
    m_ArcOutlierColor = kDarkGreen;
    m_ArcOutlierStdDev = 3;
    m_ArcEdgePosition = 0;
    m_ContourTolerance = 10;
    m_ContourAutoCompletion = 1;
    m_LineDistanceLineColor = kPaleGreen;
    m_LineDistanceDetectedPointColor = kOrangeRed;
    m_LineDistanceOutlierColor = kDarkGreen;
    m_LineDistanceMinimumGap = 30;
    m_LineDistanceWeight = 20;
    m_LineDistanceFittingWeight = 20;
    m_LineDistanceStdDev = 3;
    // Starts at 3, unlike the edge positions of the line edge, line, circle and arc groups, which
    // start at 0.
    m_LineDistanceEdgePosition = 3;
    m_LineDistanceEndGuideReset = 1;
    m_ProgramLineProfileLineColor = kPaleGreen;
    // The completion counts follow the geometry: one point, two for a line, three for a circle or
    // arc, five for an ellipse, since five points fix a general conic. Polyline and polygon start
    // at 3.
    m_MeasurePointCompletionPoint = 1;
    m_MeasurePointMultiMode = 0;
    m_MeasureLineCompletionPoint = 2;
    m_MeasureLineMultiMode = 0;
    m_MeasureCircleCompletionPoint = 3;
    m_MeasureCircleMultiMode = 0;
    m_MeasureArcCompletionPoint = 3;
    m_MeasureArcMultiMode = 0;
    m_MeasurePolylineCompletionPoint = 3;
    // Of the seven measuring kinds only polyline and polygon start with multi mode on, as their
    // number of points is open.
    m_MeasurePolylineMultiMode = 1;
    m_MeasurePolygonCompletionPoint = 3;
    m_MeasurePolygonMultiMode = 1;
    m_MeasureEllipseCompletionPoint = 5;
    m_MeasureEllipseMultiMode = 0;
}

int CEngineInputProperties::operator==(const CEngineInputProperties& o) const
{
    // Compares the same fields that serialize stores and stops at the first difference. Integers
    // must match exactly, and the result is a plain 1 or 0. A field missing from this chain could
    // differ while two settings still count as equal.
    return m_CrosshairsColor == o.m_CrosshairsColor &&
           m_CrosshairsEdgeDetectedColor == o.m_CrosshairsEdgeDetectedColor &&
           m_CrosshairsOffset == o.m_CrosshairsOffset &&
           m_MouseLineColor == o.m_MouseLineColor &&
           m_MouseLineEdgeDetectedColor == o.m_MouseLineEdgeDetectedColor &&
           m_BoxLineColor == o.m_BoxLineColor &&
           m_BoxLineSelectedColor == o.m_BoxLineSelectedColor &&
           m_BoxLineDetectedColor == o.m_BoxLineDetectedColor &&
           m_BoxResizeAutoDetectT == o.m_BoxResizeAutoDetectT &&
           m_BoxResizeAutoDetectB == o.m_BoxResizeAutoDetectB &&
           m_BoxResizeAutoDetectL == o.m_BoxResizeAutoDetectL &&
           m_BoxResizeAutoDetectR == o.m_BoxResizeAutoDetectR &&
           m_WidthlinesLineColor == o.m_WidthlinesLineColor &&
           m_WidthlinesLineSelectedColor == o.m_WidthlinesLineSelectedColor &&
           m_WidthlinesLineDetectedColor == o.m_WidthlinesLineDetectedColor &&
           m_WidthlinesResizeAutoDetectD1 == o.m_WidthlinesResizeAutoDetectD1 &&
           m_LineEdgeLineColor == o.m_LineEdgeLineColor &&
           m_LineEdgeDetectedPointColor == o.m_LineEdgeDetectedPointColor &&
           m_LineEdgeMinimumGap == o.m_LineEdgeMinimumGap &&
           m_LineEdgeEdgePosition == o.m_LineEdgeEdgePosition &&
           m_LineLineColor == o.m_LineLineColor &&
           m_LineDetectedPointColor == o.m_LineDetectedPointColor &&
           m_LineMinimumGap == o.m_LineMinimumGap &&
           m_LineWeight == o.m_LineWeight &&
           m_LineOutlierColor == o.m_LineOutlierColor &&
           m_LineOutlierStdDev == o.m_LineOutlierStdDev &&
           m_LineEdgePosition == o.m_LineEdgePosition &&
           m_CircleLineColor == o.m_CircleLineColor &&
           m_CircleDetectedPointColor == o.m_CircleDetectedPointColor &&
           m_CircleMinimumGap == o.m_CircleMinimumGap &&
           m_CircleWeight == o.m_CircleWeight &&
           m_CircleOutlierColor == o.m_CircleOutlierColor &&
           m_CircleOutlierStdDev == o.m_CircleOutlierStdDev &&
           m_CircleEdgePosition == o.m_CircleEdgePosition &&
           m_ArcLineColor == o.m_ArcLineColor &&
           m_ArcDetectedPointColor == o.m_ArcDetectedPointColor &&
           m_ArcMinimumGap == o.m_ArcMinimumGap &&
           m_ArcWeight == o.m_ArcWeight &&
           m_ArcOutlierColor == o.m_ArcOutlierColor &&
           m_ArcOutlierStdDev == o.m_ArcOutlierStdDev &&
           m_ArcEdgePosition == o.m_ArcEdgePosition &&
           m_ContourTolerance == o.m_ContourTolerance &&
           m_ContourAutoCompletion == o.m_ContourAutoCompletion &&
           m_LineDistanceLineColor == o.m_LineDistanceLineColor &&
           m_LineDistanceDetectedPointColor == o.m_LineDistanceDetectedPointColor &&
           m_LineDistanceOutlierColor == o.m_LineDistanceOutlierColor &&
           m_LineDistanceMinimumGap == o.m_LineDistanceMinimumGap &&
           m_LineDistanceWeight == o.m_LineDistanceWeight &&
           m_LineDistanceFittingWeight == o.m_LineDistanceFittingWeight &&
           m_LineDistanceStdDev == o.m_LineDistanceStdDev &&
           m_LineDistanceEdgePosition == o.m_LineDistanceEdgePosition &&
           m_LineDistanceEndGuideReset == o.m_LineDistanceEndGuideReset &&
           m_ProgramLineProfileLineColor == o.m_ProgramLineProfileLineColor &&
           m_MeasurePointCompletionPoint == o.m_MeasurePointCompletionPoint &&
           m_MeasurePointMultiMode == o.m_MeasurePointMultiMode &&
           m_MeasureLineCompletionPoint == o.m_MeasureLineCompletionPoint &&
           m_MeasureLineMultiMode == o.m_MeasureLineMultiMode &&
           m_MeasureCircleCompletionPoint == o.m_MeasureCircleCompletionPoint &&
           m_MeasureCircleMultiMode == o.m_MeasureCircleMultiMode &&
           m_MeasureArcCompletionPoint == o.m_MeasureArcCompletionPoint &&
           m_MeasureArcMultiMode == o.m_MeasureArcMultiMode &&
           m_MeasurePolylineCompletionPoint == o.m_MeasurePolylineCompletionPoint &&
           m_MeasurePolylineMultiMode == o.m_MeasurePolylineMultiMode &&
           m_MeasurePolygonCompletionPoint == o.m_MeasurePolygonCompletionPoint &&
           m_MeasurePolygonMultiMode == o.m_MeasurePolygonMultiMode &&
           m_MeasureEllipseCompletionPoint == o.m_MeasureEllipseCompletionPoint &&
           m_MeasureEllipseMultiMode == o.m_MeasureEllipseMultiMode;
}

// Returns which field belongs to a type rather than its value, so one table serves the writing
// setter and the const getter. Callers must test for nullptr before applying the result to an
// object.
int CEngineInputProperties::*CEngineInputProperties::CompletionPointField(int type)
{
    switch (type) {
    case 1001: return &CEngineInputProperties::m_MeasurePointCompletionPoint;
    case 1002: return &CEngineInputProperties::m_MeasureLineCompletionPoint;
    case 1003: return &CEngineInputProperties::m_MeasureCircleCompletionPoint;
    case 1004: return &CEngineInputProperties::m_MeasureEllipseCompletionPoint;
    case 1005: return &CEngineInputProperties::m_MeasurePolylineCompletionPoint;
    case 1006: return &CEngineInputProperties::m_MeasurePolygonCompletionPoint;
    // 1007 has no entry and falls to the default, like any other unlisted number.
    case 1008: return &CEngineInputProperties::m_MeasureArcCompletionPoint;
    default: return nullptr;
    }
}

// Must list the same types as CompletionPointField; otherwise a type could have a completion count
// but no multi mode, or the reverse.
int CEngineInputProperties::*CEngineInputProperties::MultiModeField(int type)
{
    switch (type) {
    case 1001: return &CEngineInputProperties::m_MeasurePointMultiMode;
    case 1002: return &CEngineInputProperties::m_MeasureLineMultiMode;
    case 1003: return &CEngineInputProperties::m_MeasureCircleMultiMode;
    case 1004: return &CEngineInputProperties::m_MeasureEllipseMultiMode;
    case 1005: return &CEngineInputProperties::m_MeasurePolylineMultiMode;
    case 1006: return &CEngineInputProperties::m_MeasurePolygonMultiMode;
    case 1008: return &CEngineInputProperties::m_MeasureArcMultiMode;
    default: return nullptr;
    }
}

void CEngineInputProperties::SetMeasureObjectCompletionPoint(int type, int points)
{
    // An unlisted type is ignored without any signal. The count is stored as given, with no range
    // check, so a caller must pass a sensible one. For example, type 1004 with 5 sets the ellipse
    // count to 5.
    if (const auto field = CompletionPointField(type))
        this->*field = points;
}

int CEngineInputProperties::GetMeasureObjectCompletionPoint(int type) const
{
    const auto field = CompletionPointField(type);
    // -1 marks a type without a setting. The setter accepts any number, so -1 stands apart only as
    // long as nobody stores it.
    return field ? this->*field : -1;
}

void CEngineInputProperties::SetMeasureObjectMultiMode(int type, int mode)
{
    // Types 5 and 6 are not in the table, so setting their mode has no effect and the getter still
    // answers 1 for them.
    if (const auto field = MultiModeField(type))
        this->*field = mode;
}

int CEngineInputProperties::GetMeasureObjectMultiMode(int type) const
{
    // The drawable polyline and polygon always take more points.
    if (type == 5 || type == 6)
        return 1;
    // 1005 and 1006 come here and return their stored mode, which may be 0, unlike 5 and 6 above.
    // An unlisted type also gives 0, so the result does not tell an unknown type from one with the
    // mode off.
    const auto field = MultiModeField(type);
    return field ? this->*field : 0;
}

// The 67 fields in declaration order, whatever class version the file gives.
template <class Archive>
void CEngineInputProperties::serialize(Archive& ar, const unsigned int /*version*/)
{
    // Boost's & operator writes when saving and reads when loading, so this one list fixes both
    // directions. The values carry no names, so their order alone identifies them: swapping two
    // int lines would still load older data, but into the wrong fields.
    ar & m_CrosshairsColor;
    ar & m_CrosshairsEdgeDetectedColor;
    // The point and the colours are not plain numbers; the two archive headers included above
    // supply their serialization.
    ar & m_CrosshairsOffset;
    ar & m_MouseLineColor;
    ar & m_MouseLineEdgeDetectedColor;
    ar & m_BoxLineColor;
    ar & m_BoxLineSelectedColor;
    ar & m_BoxLineDetectedColor;
    ar & m_BoxResizeAutoDetectT;
    ar & m_BoxResizeAutoDetectB;
    ar & m_BoxResizeAutoDetectL;
    ar & m_BoxResizeAutoDetectR;
    ar & m_WidthlinesLineColor;
    ar & m_WidthlinesLineSelectedColor;
    ar & m_WidthlinesLineDetectedColor;
    ar & m_WidthlinesResizeAutoDetectD1;
    ar & m_LineEdgeLineColor;
    ar & m_LineEdgeDetectedPointColor;
    ar & m_LineEdgeMinimumGap;
    ar & m_LineEdgeEdgePosition;
    ar & m_LineLineColor;
    ar & m_LineDetectedPointColor;
    ar & m_LineMinimumGap;
    ar & m_LineWeight;
    ar & m_LineOutlierColor;
    ar & m_LineOutlierStdDev;
    ar & m_LineEdgePosition;
    ar & m_CircleLineColor;
    ar & m_CircleDetectedPointColor;
    ar & m_CircleMinimumGap;
    ar & m_CircleWeight;
    ar & m_CircleOutlierColor;
    ar & m_CircleOutlierStdDev;
    ar & m_CircleEdgePosition;
    ar & m_ArcLineColor;
    ar & m_ArcDetectedPointColor;
    ar & m_ArcMinimumGap;
    ar & m_ArcWeight;
    ar & m_ArcOutlierColor;
    ar & m_ArcOutlierStdDev;
    ar & m_ArcEdgePosition;
    ar & m_ContourTolerance;
    ar & m_ContourAutoCompletion;
    ar & m_LineDistanceLineColor;
    ar & m_LineDistanceDetectedPointColor;
    // In this group the outlier colour comes before the gap and weight, while in the line, circle
    // and arc groups it follows them. Copying the order of another group would break the layout.
    ar & m_LineDistanceOutlierColor;
    ar & m_LineDistanceMinimumGap;
    ar & m_LineDistanceWeight;
    ar & m_LineDistanceFittingWeight;
    ar & m_LineDistanceStdDev;
    ar & m_LineDistanceEdgePosition;
    ar & m_LineDistanceEndGuideReset;
    ar & m_ProgramLineProfileLineColor;
    ar & m_MeasurePointCompletionPoint;
    ar & m_MeasurePointMultiMode;
    ar & m_MeasureLineCompletionPoint;
    ar & m_MeasureLineMultiMode;
    ar & m_MeasureCircleCompletionPoint;
    ar & m_MeasureCircleMultiMode;
    // The arc pair is stored before polyline and polygon, and the ellipse pair comes last, so this
    // order does not follow the type numbers 1001 to 1008.
    ar & m_MeasureArcCompletionPoint;
    ar & m_MeasureArcMultiMode;
    ar & m_MeasurePolylineCompletionPoint;
    ar & m_MeasurePolylineMultiMode;
    ar & m_MeasurePolygonCompletionPoint;
    ar & m_MeasurePolygonMultiMode;
    ar & m_MeasureEllipseCompletionPoint;
    ar & m_MeasureEllipseMultiMode;
}

int CEngineInputProperties::WriteProperty(const wchar_t* name) const
{
    // A null name gives 0, the same result as a failed write, so the caller cannot tell the two
    // apart.
    if (!name)
        return 0;
    return EngineSettingsArchive::Write(name, *this) ? 1 : 0;
}

int CEngineInputProperties::ReadProperty(const wchar_t* name)
{
    if (!name)
        return 0;
    // Loading goes into a copy, so a read that fails partway cannot leave this object with a
    // mixture of old and new values. Only a complete read is assigned back; after a failure the
    // object holds the defaults, not its former settings.
    CEngineInputProperties read(*this);
    if (EngineSettingsArchive::Read(name, read))
        *this = read;
    else
        DefaultProperty();
    // 1 means the object now holds either loaded values or defaults, not that the read succeeded.
    // Only a null name returns 0, and then the current settings stay as they were.
    return 1;
}
