/*
 * Keeps plain values behind inline accessors, so a named getter or setter is one member copy with
 * no check, conversion, notification or lock. A whole record changes through DefaultProperty,
 * assignment from another record or ReadProperty. The per-measurement settings can be reached in
 * two ways: by a named accessor, or by a type code that a private lookup turns into a pointer to
 * the member. Setters change memory alone, so a caller that wants a change to last must call
 * WriteProperty afterwards. The comparison operators let a caller find out whether an edited copy
 * differs from the record it was taken from.
 */
#pragma once
// CEngineInputProperties: the one settings record of the interactive input
// tools: the colours of the basic and edge tools, the edge-detection parameters,
// the automatic-detection switches of the box and width-lines tools, the
// crosshair offset and, per measurement type, the number of points that
// completes a measurement and whether more may follow. The application manager
// holds the process-wide record; the tools read it whenever they draw or detect.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"

namespace boost::serialization {
// Declared by name only, which is all the friend declaration below needs, so no Boost header has
// to be included here.
class access;
}

// Because the accessors are inline, code outside the library has the member offsets compiled in.
// Adding, removing or reordering a member therefore means rebuilding that code together with the
// library, or it reads the wrong fields.
class ENGINE_API CEngineInputProperties
{
public:
    // The int members have no initializer in the class, so the constructor has to give each of
    // them a value. An int added below needs one too, or it starts indeterminate.
    CEngineInputProperties();
    // Copies are memberwise and independent: a tool that keeps a copy does not see later changes
    // to the shared record. As the copy operations and the destructor are declared and no move is,
    // std::move on a record still copies.
    CEngineInputProperties(const CEngineInputProperties&) = default;
    CEngineInputProperties& operator=(const CEngineInputProperties&) = default;
    // Virtual, so deleting a derived record through a pointer to this class runs the derived
    // destructor. It also puts a hidden table pointer into the object, so a record must not be
    // cleared with memset or copied as raw bytes.
    virtual ~CEngineInputProperties();

    // Works in place, so pointers and references to the record stay valid. Values set earlier are
    // lost unless the caller copied the record first.
    void DefaultProperty();

    // Every field equal: colours and ints exactly, the offset within 1e-8.
    int operator==(const CEngineInputProperties& other) const;
    // The offset tolerance makes equality non-transitive. With x offsets of 0, 0.8e-8 and 1.6e-8
    // the first two records are equal and so are the last two, yet the first and third differ.
    // Compare with one fixed reference record rather than along a chain of copies.
    int operator!=(const CEngineInputProperties& other) const { return !(*this == other); }

    // The archive named name in the application-data folder. Both return 0 for a
    // null name. A write returns 0 when the file could not be written (the old
    // file stays); a failed read restores the defaults and returns 1.
    int WriteProperty(const wchar_t* name) const;
    // With a non-null name the result is 1 either way, so it cannot tell loaded values from
    // defaults. Values held before a failed read do not survive it; copy the record first if they
    // are still needed.
    int ReadProperty(const wchar_t* name);

    // Per measurement type (1001 point, 1002 line, 1003 circle, 1004 ellipse,
    // 1005 polyline, 1006 polygon, 1008 arc). Setters ignore other types; the
    // completion getter gives -1 for them, the multi-mode getter 1 for the
    // drawable polyline and polygon (5 and 6) and 0 for the rest.
    void SetMeasureObjectCompletionPoint(int type, int points);
    // Test for -1 before comparing a point count with the result. For a type without a setting,
    // such as 1007, a test like count >= -1 holds from the start and would end the measurement at
    // once.
    int GetMeasureObjectCompletionPoint(int type) const;
    void SetMeasureObjectMultiMode(int type, int mode);
    // Polyline and polygon answer to two sets of codes. 1005 and 1006 read stored modes that the
    // setter can change, while 5 and 6 give a fixed 1 with no field behind it, so
    // SetMeasureObjectMultiMode(5, 0) changes nothing.
    int GetMeasureObjectMultiMode(int type) const;

    // Returned by value, like the other colours and the offset, so editing the result leaves the
    // record as it was. To change one component, get the colour, edit the copy and set it back.
    D3DCOLORVALUE GetCrosshairsColor() const { return m_CrosshairsColor; }
    void SetCrosshairsColor(D3DCOLORVALUE value) { m_CrosshairsColor = value; }
    D3DCOLORVALUE GetCrosshairsEdgeDetectedColor() const { return m_CrosshairsEdgeDetectedColor; }
    void SetCrosshairsEdgeDetectedColor(D3DCOLORVALUE value) { m_CrosshairsEdgeDetectedColor = value; }
    CKyPoint3D GetCrosshairsOffset() const { return m_CrosshairsOffset; }
    // The value is stored as given, but a shift of 5e-9 along one axis still compares equal to the
    // old record. Code that saves only when the records differ would skip such a change.
    void SetCrosshairsOffset(CKyPoint3D value) { m_CrosshairsOffset = value; }
    D3DCOLORVALUE GetMouseLineColor() const { return m_MouseLineColor; }
    void SetMouseLineColor(D3DCOLORVALUE value) { m_MouseLineColor = value; }
    D3DCOLORVALUE GetMouseLineEdgeDetectedColor() const { return m_MouseLineEdgeDetectedColor; }
    void SetMouseLineEdgeDetectedColor(D3DCOLORVALUE value) { m_MouseLineEdgeDetectedColor = value; }
    D3DCOLORVALUE GetBoxLineColor() const { return m_BoxLineColor; }
    void SetBoxLineColor(D3DCOLORVALUE value) { m_BoxLineColor = value; }
    D3DCOLORVALUE GetBoxLineSelectedColor() const { return m_BoxLineSelectedColor; }
    void SetBoxLineSelectedColor(D3DCOLORVALUE value) { m_BoxLineSelectedColor = value; }
    D3DCOLORVALUE GetBoxLineDetectedColor() const { return m_BoxLineDetectedColor; }
    void SetBoxLineDetectedColor(D3DCOLORVALUE value) { m_BoxLineDetectedColor = value; }
    // The switches are ints and are not normalised: 2 comes back as 2, and records holding 1 and 2
    // compare unequal although both test as on. Store 0 or 1.
    int GetBoxResizeAutoDetectT() const { return m_BoxResizeAutoDetectT; }
    // Each of the four sides has its own member, so switching detection for the whole box takes
    // four calls.
    void SetBoxResizeAutoDetectT(int value) { m_BoxResizeAutoDetectT = value; }
    int GetBoxResizeAutoDetectB() const { return m_BoxResizeAutoDetectB; }
    void SetBoxResizeAutoDetectB(int value) { m_BoxResizeAutoDetectB = value; }
    int GetBoxResizeAutoDetectL() const { return m_BoxResizeAutoDetectL; }
    void SetBoxResizeAutoDetectL(int value) { m_BoxResizeAutoDetectL = value; }
    int GetBoxResizeAutoDetectR() const { return m_BoxResizeAutoDetectR; }
    void SetBoxResizeAutoDetectR(int value) { m_BoxResizeAutoDetectR = value; }
    D3DCOLORVALUE GetWidthlinesLineColor() const { return m_WidthlinesLineColor; }
    void SetWidthlinesLineColor(D3DCOLORVALUE value) { m_WidthlinesLineColor = value; }
    D3DCOLORVALUE GetWidthlinesLineSelectedColor() const { return m_WidthlinesLineSelectedColor; }
    void SetWidthlinesLineSelectedColor(D3DCOLORVALUE value) { m_WidthlinesLineSelectedColor = value; }
    D3DCOLORVALUE GetWidthlinesLineDetectedColor() const { return m_WidthlinesLineDetectedColor; }
    void SetWidthlinesLineDetectedColor(D3DCOLORVALUE value) { m_WidthlinesLineDetectedColor = value; }
    int GetWidthlinesResizeAutoDetectD1() const { return m_WidthlinesResizeAutoDetectD1; }
    void SetWidthlinesResizeAutoDetectD1(int value) { m_WidthlinesResizeAutoDetectD1 = value; }
    D3DCOLORVALUE GetLineEdgeLineColor() const { return m_LineEdgeLineColor; }
    void SetLineEdgeLineColor(D3DCOLORVALUE value) { m_LineEdgeLineColor = value; }
    D3DCOLORVALUE GetLineEdgeDetectedPointColor() const { return m_LineEdgeDetectedPointColor; }
    void SetLineEdgeDetectedPointColor(D3DCOLORVALUE value) { m_LineEdgeDetectedPointColor = value; }
    int GetLineEdgeMinimumGap() const { return m_LineEdgeMinimumGap; }
    void SetLineEdgeMinimumGap(int value) { m_LineEdgeMinimumGap = value; }
    // Read the name as LineEdge plus EdgePosition. GetLineEdgePosition further down belongs to the
    // Line settings and returns a different member; mixing the two up compiles, since both are
    // int.
    int GetLineEdgeEdgePosition() const { return m_LineEdgeEdgePosition; }
    void SetLineEdgeEdgePosition(int value) { m_LineEdgeEdgePosition = value; }
    // The Line settings recur with the same suffixes for Circle and Arc, each with members of its
    // own. Setting the line gap to 5 leaves the circle and arc gaps alone, so a common change has
    // to be made three times.
    D3DCOLORVALUE GetLineLineColor() const { return m_LineLineColor; }
    void SetLineLineColor(D3DCOLORVALUE value) { m_LineLineColor = value; }
    D3DCOLORVALUE GetLineDetectedPointColor() const { return m_LineDetectedPointColor; }
    void SetLineDetectedPointColor(D3DCOLORVALUE value) { m_LineDetectedPointColor = value; }
    int GetLineMinimumGap() const { return m_LineMinimumGap; }
    void SetLineMinimumGap(int value) { m_LineMinimumGap = value; }
    int GetLineWeight() const { return m_LineWeight; }
    void SetLineWeight(int value) { m_LineWeight = value; }
    D3DCOLORVALUE GetLineOutlierColor() const { return m_LineOutlierColor; }
    void SetLineOutlierColor(D3DCOLORVALUE value) { m_LineOutlierColor = value; }
    int GetLineOutlierStdDev() const { return m_LineOutlierStdDev; }
    // Takes whole numbers only: an argument of 2.5 is converted to 2 before it is stored.
    void SetLineOutlierStdDev(int value) { m_LineOutlierStdDev = value; }
    int GetLineEdgePosition() const { return m_LineEdgePosition; }
    void SetLineEdgePosition(int value) { m_LineEdgePosition = value; }
    D3DCOLORVALUE GetCircleLineColor() const { return m_CircleLineColor; }
    void SetCircleLineColor(D3DCOLORVALUE value) { m_CircleLineColor = value; }
    D3DCOLORVALUE GetCircleDetectedPointColor() const { return m_CircleDetectedPointColor; }
    void SetCircleDetectedPointColor(D3DCOLORVALUE value) { m_CircleDetectedPointColor = value; }
    int GetCircleMinimumGap() const { return m_CircleMinimumGap; }
    void SetCircleMinimumGap(int value) { m_CircleMinimumGap = value; }
    int GetCircleWeight() const { return m_CircleWeight; }
    void SetCircleWeight(int value) { m_CircleWeight = value; }
    D3DCOLORVALUE GetCircleOutlierColor() const { return m_CircleOutlierColor; }
    void SetCircleOutlierColor(D3DCOLORVALUE value) { m_CircleOutlierColor = value; }
    int GetCircleOutlierStdDev() const { return m_CircleOutlierStdDev; }
    void SetCircleOutlierStdDev(int value) { m_CircleOutlierStdDev = value; }
    int GetCircleEdgePosition() const { return m_CircleEdgePosition; }
    void SetCircleEdgePosition(int value) { m_CircleEdgePosition = value; }
    D3DCOLORVALUE GetArcLineColor() const { return m_ArcLineColor; }
    void SetArcLineColor(D3DCOLORVALUE value) { m_ArcLineColor = value; }
    D3DCOLORVALUE GetArcDetectedPointColor() const { return m_ArcDetectedPointColor; }
    void SetArcDetectedPointColor(D3DCOLORVALUE value) { m_ArcDetectedPointColor = value; }
    int GetArcMinimumGap() const { return m_ArcMinimumGap; }
    void SetArcMinimumGap(int value) { m_ArcMinimumGap = value; }
    int GetArcWeight() const { return m_ArcWeight; }
    void SetArcWeight(int value) { m_ArcWeight = value; }
    D3DCOLORVALUE GetArcOutlierColor() const { return m_ArcOutlierColor; }
    void SetArcOutlierColor(D3DCOLORVALUE value) { m_ArcOutlierColor = value; }
    int GetArcOutlierStdDev() const { return m_ArcOutlierStdDev; }
    void SetArcOutlierStdDev(int value) { m_ArcOutlierStdDev = value; }
    int GetArcEdgePosition() const { return m_ArcEdgePosition; }
    void SetArcEdgePosition(int value) { m_ArcEdgePosition = value; }
    // The contour settings are two ints without a colour of their own, unlike those of the edge
    // tools around them.
    int GetContourTolerance() const { return m_ContourTolerance; }
    void SetContourTolerance(int value) { m_ContourTolerance = value; }
    int GetContourAutoCompletion() const { return m_ContourAutoCompletion; }
    void SetContourAutoCompletion(int value) { m_ContourAutoCompletion = value; }
    D3DCOLORVALUE GetLineDistanceLineColor() const { return m_LineDistanceLineColor; }
    void SetLineDistanceLineColor(D3DCOLORVALUE value) { m_LineDistanceLineColor = value; }
    D3DCOLORVALUE GetLineDistanceDetectedPointColor() const { return m_LineDistanceDetectedPointColor; }
    void SetLineDistanceDetectedPointColor(D3DCOLORVALUE value) { m_LineDistanceDetectedPointColor = value; }
    D3DCOLORVALUE GetLineDistanceOutlierColor() const { return m_LineDistanceOutlierColor; }
    void SetLineDistanceOutlierColor(D3DCOLORVALUE value) { m_LineDistanceOutlierColor = value; }
    int GetLineDistanceMinimumGap() const { return m_LineDistanceMinimumGap; }
    void SetLineDistanceMinimumGap(int value) { m_LineDistanceMinimumGap = value; }
    int GetLineDistanceWeight() const { return m_LineDistanceWeight; }
    void SetLineDistanceWeight(int value) { m_LineDistanceWeight = value; }
    // Separate from GetLineDistanceWeight: neither weight is derived from the other, so changing
    // one leaves the other as it was.
    int GetLineDistanceFittingWeight() const { return m_LineDistanceFittingWeight; }
    void SetLineDistanceFittingWeight(int value) { m_LineDistanceFittingWeight = value; }
    // Matches the OutlierStdDev settings of the line, circle and arc in form, but its name lacks
    // the word Outlier; a search for that word misses it.
    int GetLineDistanceStdDev() const { return m_LineDistanceStdDev; }
    void SetLineDistanceStdDev(int value) { m_LineDistanceStdDev = value; }
    int GetLineDistanceEdgePosition() const { return m_LineDistanceEdgePosition; }
    void SetLineDistanceEdgePosition(int value) { m_LineDistanceEdgePosition = value; }
    int GetLineDistanceEndGuideReset() const { return m_LineDistanceEndGuideReset; }
    void SetLineDistanceEndGuideReset(int value) { m_LineDistanceEndGuideReset = value; }
    D3DCOLORVALUE GetProgramLineProfileLineColor() const { return m_ProgramLineProfileLineColor; }
    void SetProgramLineProfileLineColor(D3DCOLORVALUE value) { m_ProgramLineProfileLineColor = value; }
    // From here on come the named forms of the type-code access: 1001 stands for the point, so
    // SetMeasureObjectCompletionPoint(1001, 1) sets what is read here. Prefer the named form when
    // the type is fixed, since a wrong name fails to compile while an unlisted code is silently
    // ignored.
    int GetMeasurePointCompletionPoint() const { return m_MeasurePointCompletionPoint; }
    // The count is not checked. A stored -1 would look the same as the type-code getter's answer
    // for an unlisted type, so keep counts positive.
    void SetMeasurePointCompletionPoint(int value) { m_MeasurePointCompletionPoint = value; }
    int GetMeasurePointMultiMode() const { return m_MeasurePointMultiMode; }
    void SetMeasurePointMultiMode(int value) { m_MeasurePointMultiMode = value; }
    int GetMeasureLineCompletionPoint() const { return m_MeasureLineCompletionPoint; }
    void SetMeasureLineCompletionPoint(int value) { m_MeasureLineCompletionPoint = value; }
    int GetMeasureLineMultiMode() const { return m_MeasureLineMultiMode; }
    void SetMeasureLineMultiMode(int value) { m_MeasureLineMultiMode = value; }
    int GetMeasureCircleCompletionPoint() const { return m_MeasureCircleCompletionPoint; }
    void SetMeasureCircleCompletionPoint(int value) { m_MeasureCircleCompletionPoint = value; }
    int GetMeasureCircleMultiMode() const { return m_MeasureCircleMultiMode; }
    void SetMeasureCircleMultiMode(int value) { m_MeasureCircleMultiMode = value; }
    int GetMeasureArcCompletionPoint() const { return m_MeasureArcCompletionPoint; }
    void SetMeasureArcCompletionPoint(int value) { m_MeasureArcCompletionPoint = value; }
    int GetMeasureArcMultiMode() const { return m_MeasureArcMultiMode; }
    void SetMeasureArcMultiMode(int value) { m_MeasureArcMultiMode = value; }
    int GetMeasurePolylineCompletionPoint() const { return m_MeasurePolylineCompletionPoint; }
    void SetMeasurePolylineCompletionPoint(int value) { m_MeasurePolylineCompletionPoint = value; }
    int GetMeasurePolylineMultiMode() const { return m_MeasurePolylineMultiMode; }
    void SetMeasurePolylineMultiMode(int value) { m_MeasurePolylineMultiMode = value; }
    int GetMeasurePolygonCompletionPoint() const { return m_MeasurePolygonCompletionPoint; }
    void SetMeasurePolygonCompletionPoint(int value) { m_MeasurePolygonCompletionPoint = value; }
    int GetMeasurePolygonMultiMode() const { return m_MeasurePolygonMultiMode; }
    void SetMeasurePolygonMultiMode(int value) { m_MeasurePolygonMultiMode = value; }
    int GetMeasureEllipseCompletionPoint() const { return m_MeasureEllipseCompletionPoint; }
    void SetMeasureEllipseCompletionPoint(int value) { m_MeasureEllipseCompletionPoint = value; }
    int GetMeasureEllipseMultiMode() const { return m_MeasureEllipseMultiMode; }
    void SetMeasureEllipseMultiMode(int value) { m_MeasureEllipseMultiMode = value; }

private:
    // Boost calls serialize through its access class, which needs this friendship because
    // serialize is private.
    friend class boost::serialization::access;
    // Boost uses one body for saving and loading. On loading, version is the number stored in the
    // archive; on saving, it is the current class version. Fields must therefore be visited in the
    // same order both ways, and a field added later needs a version test so that older archives
    // can still be read.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
    // Every field, as references into self.
    template <class Self>
    static auto Fields(Self& self);

    // The field of a measurement type, or null for other types.
    static int CEngineInputProperties::*CompletionPointField(int type);
    // A pointer to member names a field without needing an object, so one lookup can serve the
    // const getter and the setter alike: record.*field reads or writes it. For 1003 the field is
    // m_MeasureCircleMultiMode. Test for null first, as applying .* to a null member pointer is
    // undefined.
    static int CEngineInputProperties::*MultiModeField(int type);

    // A member added to this list also belongs in Fields, which is meant to cover all of them; one
    // left out there is invisible to code that walks that list.
    D3DCOLORVALUE m_CrosshairsColor;
    D3DCOLORVALUE m_CrosshairsEdgeDetectedColor;
    CKyPoint3D m_CrosshairsOffset;
    D3DCOLORVALUE m_MouseLineColor;
    D3DCOLORVALUE m_MouseLineEdgeDetectedColor;
    D3DCOLORVALUE m_BoxLineColor;
    D3DCOLORVALUE m_BoxLineSelectedColor;
    D3DCOLORVALUE m_BoxLineDetectedColor;
    int m_BoxResizeAutoDetectT;
    int m_BoxResizeAutoDetectB;
    int m_BoxResizeAutoDetectL;
    int m_BoxResizeAutoDetectR;
    D3DCOLORVALUE m_WidthlinesLineColor;
    D3DCOLORVALUE m_WidthlinesLineSelectedColor;
    D3DCOLORVALUE m_WidthlinesLineDetectedColor;
    int m_WidthlinesResizeAutoDetectD1;
    D3DCOLORVALUE m_LineEdgeLineColor;
    D3DCOLORVALUE m_LineEdgeDetectedPointColor;
    int m_LineEdgeMinimumGap;
    int m_LineEdgeEdgePosition;
    D3DCOLORVALUE m_LineLineColor;
    D3DCOLORVALUE m_LineDetectedPointColor;
    int m_LineMinimumGap;
    int m_LineWeight;
    D3DCOLORVALUE m_LineOutlierColor;
    int m_LineOutlierStdDev;
    // The edge position of the Line settings, not of LineEdge, whose own is
    // m_LineEdgeEdgePosition.
    int m_LineEdgePosition;
    D3DCOLORVALUE m_CircleLineColor;
    D3DCOLORVALUE m_CircleDetectedPointColor;
    int m_CircleMinimumGap;
    int m_CircleWeight;
    D3DCOLORVALUE m_CircleOutlierColor;
    int m_CircleOutlierStdDev;
    int m_CircleEdgePosition;
    D3DCOLORVALUE m_ArcLineColor;
    D3DCOLORVALUE m_ArcDetectedPointColor;
    int m_ArcMinimumGap;
    int m_ArcWeight;
    D3DCOLORVALUE m_ArcOutlierColor;
    int m_ArcOutlierStdDev;
    int m_ArcEdgePosition;
    int m_ContourTolerance;
    int m_ContourAutoCompletion;
    D3DCOLORVALUE m_LineDistanceLineColor;
    D3DCOLORVALUE m_LineDistanceDetectedPointColor;
    D3DCOLORVALUE m_LineDistanceOutlierColor;
    int m_LineDistanceMinimumGap;
    int m_LineDistanceWeight;
    int m_LineDistanceFittingWeight;
    int m_LineDistanceStdDev;
    int m_LineDistanceEdgePosition;
    int m_LineDistanceEndGuideReset;
    D3DCOLORVALUE m_ProgramLineProfileLineColor;
    int m_MeasurePointCompletionPoint;
    int m_MeasurePointMultiMode;
    int m_MeasureLineCompletionPoint;
    int m_MeasureLineMultiMode;
    int m_MeasureCircleCompletionPoint;
    int m_MeasureCircleMultiMode;
    // The order here does not follow the type codes: the arc (1008) comes before the polyline
    // (1005), and the ellipse (1004) comes last. Code minus 1001 is thus no index into these
    // members, and a type has to go through the field lookups.
    int m_MeasureArcCompletionPoint;
    int m_MeasureArcMultiMode;
    int m_MeasurePolylineCompletionPoint;
    int m_MeasurePolylineMultiMode;
    int m_MeasurePolygonCompletionPoint;
    int m_MeasurePolygonMultiMode;
    int m_MeasureEllipseCompletionPoint;
    int m_MeasureEllipseMultiMode;
};
