#pragma once
// CEngineMeasureCombineObjectTolerance: what the six constructed tolerances
// share (straightness, circularity, concentricity, parallelism,
// perpendicularity, flatness). Each reports one value as its only result,
// always listed, and shows no shape: a 16-pixel square marker at its one point
// (the anchor), holding the kind's symbol, and its label. The marker does not
// scale with the zoom. Completion, the view test, bounds, the enlarged-area
// hit test and point moves are the same for all six; a kind gives its symbol,
// what it accepts and how it computes.

#include "Engine/Construct/EngineMeasureCombineObjectBase.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

#include <QLineF>
#include <QPainterPath>
#include <QPointF>

#include <initializer_list>
#include <optional>

class ENGINE_API CEngineMeasureCombineObjectTolerance : public CEngineDrawObjectBase,
                                                        public CEngineMeasureObjectBase,
                                                        public CEngineMeasureCombineObjectBase
{
public:
    // Half the marker's side in target pixels; the label leaves from its
    // upper right corner.
    static constexpr double kMarkerHalf = 8.0;
    // The rings of the circle tolerances' symbols, radii in target pixels.
    static constexpr double kOuterRing = 6.0;
    static constexpr double kInnerRing = 3.0;
    // How far the hit test widens the area on each side, in image pixels.
    static constexpr double kHitMargin = 5.0;

    ~CEngineMeasureCombineObjectTolerance() override;

    // Once complete and in view: the marker with the symbol, then the label.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // 1 when a point lies in the target (its edges included), also turned
    // about the frame centre in live video; 0 without points.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The anchor, joined with the label's bounds when the label is shown; all
    // zero without points.
    CKyRect GetBoundRect() override;
    // kHitNone unless complete; else kHitWhole when the anchor lies in the
    // area widened by kHitMargin along its own sides (the first side from
    // corner 0 to corner 1). std::invalid_argument for fewer than four corners.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    // All points (index below 0) move with the label; one point moves and the
    // label is placed again. The value is not recomputed.
    void OffsetPoint(CKyPoint3D& delta, int index) override;
    // Complete unless a vertex is moved; the label from the marker's corner to
    // (+50, −30) from the anchor. std::invalid_argument without points.
    int Completion() override;
    int GetCompletionPoints() override;
    // Null: no entity in a drawing.
    void* DXFExport() override;

protected:
    CEngineMeasureCombineObjectTolerance(int type, int resultType);
    CEngineMeasureCombineObjectTolerance(const CEngineMeasureCombineObjectTolerance&) = delete;
    CEngineMeasureCombineObjectTolerance& operator=(const CEngineMeasureCombineObjectTolerance&) = delete;

    // The kind's symbol inside the marker about its centre on the target.
    virtual QPainterPath Symbol(const QPointF& centre) const = 0;

    // Lines given about (0, 0) in target pixels, placed about the centre.
    static QPainterPath SymbolLines(const QPointF& centre, std::initializer_list<QLineF> lines);

    // One offer {own type, 0, 0} for exactly two line-shaped sources.
    int OfferTwoLines(std::vector<CEngineCastingMeasureObject*>& sources,
                      std::vector<CEngineMeasureCombineOption>& options) const;
    // The two lines of an orientation tolerance: the shorter fitted line is
    // the reference (the first source when both are equally long), the other
    // the measured line with its ends.
    struct LinePair
    {
        CKyPoint3D referenceFirst;
        CKyPoint3D referenceSecond;
        CKyPoint3D measuredFirst;
        CKyPoint3D measuredSecond;
        // The mean of the four fitted ends.
        CKyPoint3D mean;
    };
    // The first steps of an orientation tolerance: Begin, then the pair.
    // none when the option is for another kind (nothing changed), a line
    // fits none or the reference's ends coincide; std::invalid_argument for
    // fewer than two sources or a missing one.
    std::optional<LinePair> BeginLinePair(std::vector<CEngineCastingMeasureObject*>& sources,
                                          const CEngineMeasureCombineOption& option);
    // The points of the first source; std::invalid_argument for none, a
    // missing source or one without points.
    static const CKyPoint3DArray& FirstSourcePoints(std::vector<CEngineCastingMeasureObject*>& sources);

    // The end of a calculation: the anchor becomes the one point, the value
    // the one result (listed), and the object completes; 1. 0, with no point
    // and no result, when either is no number.
    int Finish(const CKyPoint3D& anchor, double value);

private:
    int m_resultType;
};
