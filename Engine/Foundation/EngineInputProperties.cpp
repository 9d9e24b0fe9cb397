/*
 * Supplies the defaults of the input tools, compares two sets of settings and stores them under a
 * name. As with the overlay settings, a single Fields tuple drives both equality and serialize.
 * The completion points and multi modes of measure objects can also be reached by a numeric type
 * code: two lookup functions turn the code into a pointer to member, and the setters and getters
 * apply it to the object. Codes without a field are ignored on setting and answered with a fixed
 * value on reading.
 */
#include "Engine/Foundation/EngineInputProperties.h"

#include "Engine/Foundation/Archive/KyArchiveColor.h"
#include "Engine/Foundation/Archive/KyArchivePoint3D.h"
#include "Engine/Foundation/EngineSettingsArchive.h"

#include <boost/serialization/version.hpp>

#include <tuple>

// Reading does not branch on this number. Raising it alone does not make older files readable
// after a change to Fields, because serialize expects the full list from every record.
BOOST_CLASS_VERSION(CEngineInputProperties, 6)

namespace {

// Default colours by role: pale green for lines at rest, orange red for detected edges and points,
// dark green for outliers, red for selected and yellow for detected boxes and width lines. Red and
// yellow differ from the others in their last argument, 0.9 and 0.5 instead of 1.0.
const D3DCOLORVALUE kPaleGreen = KyColorFromRgb(152, 251, 152, 1.0f);
const D3DCOLORVALUE kOrangeRed = KyColorFromRgb(255, 69, 0, 1.0f);
const D3DCOLORVALUE kDarkGreen = KyColorFromRgb(0, 100, 0, 1.0f);
const D3DCOLORVALUE kRed = KyColorFromRgb(255, 0, 0, 0.9f);
const D3DCOLORVALUE kYellow = KyColorFromRgb(255, 255, 0, 0.5f);

} // namespace

CEngineInputProperties::CEngineInputProperties()
{
    DefaultProperty();
}

CEngineInputProperties::~CEngineInputProperties() = default;

// Sets all 67 fields that Fields lists, so a reset object compares equal to a newly built one.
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
    m_LineEdgeMinimumGap = 30;
    m_LineEdgeEdgePosition = 0;
    // The line, circle and arc groups start from the same numbers: gap 30, weight 20, deviation 3
    // and edge position 0. They are separate fields, so changing one group leaves the others
    // alone.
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
    // Gap, weight and deviation match the line group, but this group has a second weight for
    // fitting and starts at edge position 3 instead of 0.
    m_LineDistanceMinimumGap = 30;
    m_LineDistanceWeight = 20;
    m_LineDistanceFittingWeight = 20;
    m_LineDistanceStdDev = 3;
    m_LineDistanceEdgePosition = 3;
    m_LineDistanceEndGuideReset = 1;
    m_ProgramLineProfileLineColor = kPaleGreen;
    // From here on come the pairs that the type codes reach. Multi mode starts at 1 for the
    // polyline and the polygon only; the other five start at 0.
    m_MeasurePointCompletionPoint = 1;
    m_MeasurePointMultiMode = 0;
    m_MeasureLineCompletionPoint = 2;
    m_MeasureLineMultiMode = 0;
    m_MeasureCircleCompletionPoint = 3;
    m_MeasureCircleMultiMode = 0;
    m_MeasureArcCompletionPoint = 3;
    m_MeasureArcMultiMode = 0;
    m_MeasurePolylineCompletionPoint = 3;
    m_MeasurePolylineMultiMode = 1;
    m_MeasurePolygonCompletionPoint = 3;
    m_MeasurePolygonMultiMode = 1;
    // Five points determine a general conic, while three are enough for a circle or an arc.
    m_MeasureEllipseCompletionPoint = 5;
    m_MeasureEllipseMultiMode = 0;
}

// The 67 fields in declaration order: what == compares and, whatever class
// version the file gives, what the archive holds.
template <class Self>
auto CEngineInputProperties::Fields(Self& self)
{
    // The tuple holds references, so loading through it writes straight into the object. An entry
    // that is added, removed or moved changes the record layout.
    return std::tie(self.m_CrosshairsColor,
                    self.m_CrosshairsEdgeDetectedColor,
                    self.m_CrosshairsOffset,
                    self.m_MouseLineColor,
                    self.m_MouseLineEdgeDetectedColor,
                    self.m_BoxLineColor,
                    self.m_BoxLineSelectedColor,
                    self.m_BoxLineDetectedColor,
                    self.m_BoxResizeAutoDetectT,
                    self.m_BoxResizeAutoDetectB,
                    self.m_BoxResizeAutoDetectL,
                    self.m_BoxResizeAutoDetectR,
                    self.m_WidthlinesLineColor,
                    self.m_WidthlinesLineSelectedColor,
                    self.m_WidthlinesLineDetectedColor,
                    self.m_WidthlinesResizeAutoDetectD1,
                    self.m_LineEdgeLineColor,
                    self.m_LineEdgeDetectedPointColor,
                    self.m_LineEdgeMinimumGap,
                    self.m_LineEdgeEdgePosition,
                    self.m_LineLineColor,
                    self.m_LineDetectedPointColor,
                    self.m_LineMinimumGap,
                    self.m_LineWeight,
                    self.m_LineOutlierColor,
                    self.m_LineOutlierStdDev,
                    self.m_LineEdgePosition,
                    self.m_CircleLineColor,
                    self.m_CircleDetectedPointColor,
                    self.m_CircleMinimumGap,
                    self.m_CircleWeight,
                    self.m_CircleOutlierColor,
                    self.m_CircleOutlierStdDev,
                    self.m_CircleEdgePosition,
                    self.m_ArcLineColor,
                    self.m_ArcDetectedPointColor,
                    self.m_ArcMinimumGap,
                    self.m_ArcWeight,
                    self.m_ArcOutlierColor,
                    self.m_ArcOutlierStdDev,
                    self.m_ArcEdgePosition,
                    self.m_ContourTolerance,
                    self.m_ContourAutoCompletion,
                    self.m_LineDistanceLineColor,
                    self.m_LineDistanceDetectedPointColor,
                    self.m_LineDistanceOutlierColor,
                    self.m_LineDistanceMinimumGap,
                    self.m_LineDistanceWeight,
                    self.m_LineDistanceFittingWeight,
                    self.m_LineDistanceStdDev,
                    self.m_LineDistanceEdgePosition,
                    self.m_LineDistanceEndGuideReset,
                    self.m_ProgramLineProfileLineColor,
                    self.m_MeasurePointCompletionPoint,
                    self.m_MeasurePointMultiMode,
                    self.m_MeasureLineCompletionPoint,
                    self.m_MeasureLineMultiMode,
                    self.m_MeasureCircleCompletionPoint,
                    self.m_MeasureCircleMultiMode,
                    self.m_MeasureArcCompletionPoint,
                    self.m_MeasureArcMultiMode,
                    self.m_MeasurePolylineCompletionPoint,
                    self.m_MeasurePolylineMultiMode,
                    self.m_MeasurePolygonCompletionPoint,
                    self.m_MeasurePolygonMultiMode,
                    self.m_MeasureEllipseCompletionPoint,
                    self.m_MeasureEllipseMultiMode);
}

int CEngineInputProperties::operator==(const CEngineInputProperties& o) const
{
    // Compares in list order and stops at the first field that differs; the bool result becomes 1
    // or 0.
    return Fields(*this) == Fields(o);
}

// Maps a type code to the member that holds its point count, so that the setter and the getter
// share one table. It returns a pointer to member, not a value, and the caller applies it to its
// own object. For example, 1003 gives the circle field, which is 3 by default.
int CEngineInputProperties::*CEngineInputProperties::CompletionPointField(int type)
{
    switch (type) {
    case 1001: return &CEngineInputProperties::m_MeasurePointCompletionPoint;
    case 1002: return &CEngineInputProperties::m_MeasureLineCompletionPoint;
    case 1003: return &CEngineInputProperties::m_MeasureCircleCompletionPoint;
    case 1004: return &CEngineInputProperties::m_MeasureEllipseCompletionPoint;
    case 1005: return &CEngineInputProperties::m_MeasurePolylineCompletionPoint;
    case 1006: return &CEngineInputProperties::m_MeasurePolygonCompletionPoint;
    // The arc is 1008, not 1007; 1007 has no case and gives null like any other unknown code.
    case 1008: return &CEngineInputProperties::m_MeasureArcCompletionPoint;
    default: return nullptr;
    }
}

// Takes the same seven codes as CompletionPointField. The two switches have to be kept in step, or
// a type would have a point count but no mode, or the reverse.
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
    // A null pointer to member tests false, so an unknown code changes nothing and the caller is
    // not told. The count itself is stored unchecked.
    if (const auto field = CompletionPointField(type))
        this->*field = points;
}

int CEngineInputProperties::GetMeasureObjectCompletionPoint(int type) const
{
    const auto field = CompletionPointField(type);
    // With the defaults, 1004 gives 5 and 1007 gives -1. The setter accepts negative counts, so -1
    // marks an unknown code only as long as nobody stores it.
    return field ? this->*field : -1;
}

void CEngineInputProperties::SetMeasureObjectMultiMode(int type, int mode)
{
    // Codes 5 and 6 have no field, so setting a mode for them has no effect and the getter goes on
    // returning 1.
    if (const auto field = MultiModeField(type))
        this->*field = mode;
}

int CEngineInputProperties::GetMeasureObjectMultiMode(int type) const
{
    // The drawable polyline and polygon always take more points.
    if (type == 5 || type == 6)
        return 1;
    // The measured polyline and polygon, 1005 and 1006, come through here and can be switched off,
    // unlike 5 and 6 above. An unknown code gives 0, which looks the same as a known type whose
    // mode is 0.
    const auto field = MultiModeField(type);
    return field ? this->*field : 0;
}

template <class Archive>
void CEngineInputProperties::serialize(Archive& ar, const unsigned int /*version*/)
{
    // The & operator saves or loads depending on the archive, so one body serves both directions.
    // The comma fold keeps the fields in tuple order.
    std::apply([&ar](auto&... field) { ((ar & field), ...); }, Fields(*this));
}

int CEngineInputProperties::WriteProperty(const wchar_t* name) const
{
    // A null name is refused before the archive is called.
    if (!name)
        return 0;
    return EngineSettingsArchive::Write(name, *this) ? 1 : 0;
}

int CEngineInputProperties::ReadProperty(const wchar_t* name)
{
    // Unlike WriteProperty, this has no null test of its own and returns the result of ReadRecord
    // as it is.
    return EngineSettingsArchive::ReadRecord(name, *this);
}
