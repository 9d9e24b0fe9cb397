/*
 * Decides which selections suit each alignment kind and gives those kinds the drawing-object
 * interface without anything to draw. A kind is a type code plus a selection rule, both template
 * arguments; CanAlignObject passes the rule to Accepts and, when the selection fits, adds an offer
 * to the caller's options. The alignment itself is worked out by the manager, so the remaining
 * overrides do nothing or return fixed answers.
 */
#include "Engine/Construct/EngineMeasureAlignObject.h"

#include "Engine/Construct/MeasureCombine.h"

namespace T = EngineMeasureType;

namespace {

// Lines are absent here. The measured rectangle is also in IsLineKind, so a single rectangle suits
// both the centre and the axis kinds.
bool IsCentreKind(int type)
{
    switch (type) {
    case T::kPoint:
    case T::kCircle:
    case T::kEllipse:
    case T::kPolyline:
    case T::kPolygon:
    case T::kRectangle:
    case T::kArc:
    case T::kCombineCenterPoint:
    case T::kCombineIntersectionPoint:
    case T::kCombineSegmentPoint:
    case T::kCombineCircle:
    case T::kCombineArc:
    case T::kCombineEllipse:
        return true;
    default:
        return false;
    }
}

// The measured rectangle has sides as well as a centre.
bool IsLineKind(int type)
{
    return type == T::kLine || type == T::kRectangle || type == T::kCombineLine;
}

bool IsPointKind(int type)
{
    return MeasureCombine::ShapeOf(type) == MeasureCombine::kPoint;
}

// A null entry reads as type 0 instead of being dereferenced.
int TypeOf(const CEngineCastingMeasureObject* source)
{
    return source != nullptr ? source->GetType() : 0;
}

bool Accepts(AlignSelection selection, const std::vector<CEngineCastingMeasureObject*>& sources)
{
    switch (selection) {
    case AlignSelection::kCentre:
        return sources.size() == 1 && IsCentreKind(TypeOf(sources[0]));
    case AlignSelection::kAxis:
        // One source has to carry a direction itself, while two have to be points, which give the
        // direction together.
        if (sources.size() == 1)
            return IsLineKind(TypeOf(sources[0]));
        return sources.size() == 2 && IsPointKind(TypeOf(sources[0])) && IsPointKind(TypeOf(sources[1]));
    case AlignSelection::kAny:
        // The key kind works from entered values, so even an empty selection fits.
        return true;
    }
    return false;
}

} // namespace

template <int TypeId, AlignSelection Selection>
CEngineMeasureAlignObject<TypeId, Selection>::CEngineMeasureAlignObject()
{
    SetType(kType);
    // These objects serve as prototypes for the selection test, so both the object and its result
    // value start hidden.
    SetVisible(0);
    SetVisibleResultValue(0);
    GetResultDisplayPtr()->SetParent(this);
}

template <int TypeId, AlignSelection Selection>
CEngineMeasureAlignObject<TypeId, Selection>::~CEngineMeasureAlignObject() = default;

template <int TypeId, AlignSelection Selection>
void CEngineMeasureAlignObject<TypeId, Selection>::Draw(QPainter& /*painter*/, double /*zoom*/,
                                                        CKyPoint3D /*origin*/, double /*angle*/,
                                                        int /*renderType*/)
{
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::IsValidViewPort(QSizeF& /*targetSize*/, double /*zoom*/,
                                                                  CKyPoint3D /*origin*/, double /*angle*/)
{
    return 0;
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::IsValidMultiPoints()
{
    return 0;
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::HitTest(CKyPoint3DArray& /*region*/, int /*pointMode*/)
{
    return kHitNone;
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::Completion()
{
    return 1;
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::GetCompletionPoints()
{
    return 0;
}

template <int TypeId, AlignSelection Selection>
CEngineDrawObjectBase* CEngineMeasureAlignObject<TypeId, Selection>::AllocateObject(int /*copy*/)
{
    // No copy is made; a caller gets null whatever it passes.
    return nullptr;
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::CanAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                                                                 std::vector<CEngineMeasureCombineOption>& options)
{
    // A refused selection leaves options untouched and returns 0, which CreateAlignObject relies
    // on when it tests the selection again.
    return Accepts(Selection, sources) ? MeasureCombine::Offer(*this, options, 0) : 0;
}

template <int TypeId, AlignSelection Selection>
int CEngineMeasureAlignObject<TypeId, Selection>::CalcAlignObject(
    std::vector<CEngineCastingMeasureObject*>& /*sources*/, CEngineMeasureCombineOption& /*option*/)
{
    return 0;
}

// The member bodies are in this .cpp, so other source files can link only to the kinds
// instantiated here, and a new kind needs its own line. The rule given must match what
// CreateAlignObject takes: one source for the centre kinds, one or two for the axes.
template class CEngineMeasureAlignObject<T::kAlignXY, AlignSelection::kCentre>;
template class CEngineMeasureAlignObject<T::kAlignXAxis, AlignSelection::kAxis>;
template class CEngineMeasureAlignObject<T::kAlignYAxis, AlignSelection::kAxis>;
template class CEngineMeasureAlignObject<T::kAlignXMove, AlignSelection::kCentre>;
template class CEngineMeasureAlignObject<T::kAlignYMove, AlignSelection::kCentre>;
template class CEngineMeasureAlignObject<T::kAlignXRotate, AlignSelection::kCentre>;
template class CEngineMeasureAlignObject<T::kAlignKey, AlignSelection::kAny>;
