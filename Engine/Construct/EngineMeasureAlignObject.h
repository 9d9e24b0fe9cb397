#pragma once
// The seven alignment objects: CEngineMeasureAlignObjectXY (11001),
// CEngineMeasureAlignObjectXAxis (11002), CEngineMeasureAlignObjectYAxis
// (11003), CEngineMeasureAlignObjectXMove (11004), CEngineMeasureAlignObjectYMove
// (11005), CEngineMeasureAlignObjectXRotate (11006) and
// CEngineMeasureAlignObjectKey (11007). The alignment manager holds one of each
// and asks them which kinds suit a selection; an alignment object is never
// drawn, computes nothing, and is neither shown nor listed. The kinds differ
// only in their type id and in the selection they accept:
//   Centre  exactly one object with a centre (XY, X move, Y move, X rotate);
//   Axis    exactly one line kind, or exactly two point kinds (X axis, Y axis);
//   Any     whatever is selected, nothing too (key-in).
// One class template holds them all; the kinds are its instances.

#include "Engine/Construct/EngineMeasureAlignObjectBase.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "Engine/Measure/EngineMeasureTypes.h"

enum class AlignSelection
{
    kCentre,
    kAxis,
    kAny,
};

template <int TypeId, AlignSelection Selection>
class ENGINE_API CEngineMeasureAlignObject : public CEngineDrawObjectBase,
                                            public CEngineMeasureObjectBase,
                                            public CEngineMeasureAlignObjectBase
{
public:
    static constexpr int kType = TypeId;

    CEngineMeasureAlignObject();
    ~CEngineMeasureAlignObject() override;

    // Nothing: an alignment object is never drawn, hit or completed by a tool.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    // Null: alignment objects are not copied.
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    int CanAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                       std::vector<CEngineMeasureCombineOption>& options) override;
    int CalcAlignObject(std::vector<CEngineCastingMeasureObject*>& sources,
                        CEngineMeasureCombineOption& option) override;
};

using CEngineMeasureAlignObjectXY = CEngineMeasureAlignObject<EngineMeasureType::kAlignXY, AlignSelection::kCentre>;
using CEngineMeasureAlignObjectXAxis =
    CEngineMeasureAlignObject<EngineMeasureType::kAlignXAxis, AlignSelection::kAxis>;
using CEngineMeasureAlignObjectYAxis =
    CEngineMeasureAlignObject<EngineMeasureType::kAlignYAxis, AlignSelection::kAxis>;
using CEngineMeasureAlignObjectXMove =
    CEngineMeasureAlignObject<EngineMeasureType::kAlignXMove, AlignSelection::kCentre>;
using CEngineMeasureAlignObjectYMove =
    CEngineMeasureAlignObject<EngineMeasureType::kAlignYMove, AlignSelection::kCentre>;
using CEngineMeasureAlignObjectXRotate =
    CEngineMeasureAlignObject<EngineMeasureType::kAlignXRotate, AlignSelection::kCentre>;
using CEngineMeasureAlignObjectKey = CEngineMeasureAlignObject<EngineMeasureType::kAlignKey, AlignSelection::kAny>;

// Made once, in the engine.
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignXY, AlignSelection::kCentre>;
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignXAxis, AlignSelection::kAxis>;
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignYAxis, AlignSelection::kAxis>;
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignXMove, AlignSelection::kCentre>;
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignYMove, AlignSelection::kCentre>;
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignXRotate, AlignSelection::kCentre>;
extern template class CEngineMeasureAlignObject<EngineMeasureType::kAlignKey, AlignSelection::kAny>;
