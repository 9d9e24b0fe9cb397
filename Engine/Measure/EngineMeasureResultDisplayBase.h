#pragma once
// CEngineMeasureResultDisplayBase (drawable kind 10): the result label of a
// measurement: a box with the measurement's visible results beside the shape,
// joined to it by a leader that ends in an arrowhead on the shape. Vertex 0 is
// the anchor on the shape, vertex 1 the label point, both in image pixels. The
// label is a draw object of its own, so it can be picked and its label point
// dragged; every measurement embeds one and places, fills and draws it. The
// box of the last drawing, in image pixels, serves bounds and hit tests. The
// draw object's 46 virtual operations keep their order, then the label's six.

#include "Engine/Draw/EngineDrawObjectBase.h"

#include <string>

class ENGINE_API CEngineMeasureResultDisplayBase : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 10;
    // Room about the text inside the box, per side, in target pixels.
    static constexpr double kTextMargin = 5.0;
    static constexpr double kCornerRadius = 4.0;
    static constexpr double kGripRadius = 3.0;

    CEngineMeasureResultDisplayBase();
    CEngineMeasureResultDisplayBase(const CEngineMeasureResultDisplayBase& other) = default;
    CEngineMeasureResultDisplayBase& operator=(const CEngineMeasureResultDisplayBase& other) = default;
    ~CEngineMeasureResultDisplayBase() override;

    // Leader, arrowhead, box and text; nothing without a vertex or a text.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    // Non-zero exactly when the text is not empty.
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // All zero until complete; then the vertices' extent, joined with the box
    // of the last drawing once there is one.
    CKyRect GetBoundRect() override;
    // Point mode: 1 (the label point) when it lies in the region or the box
    // holds the region's centre. Whole: kHitWhole when both vertices lie in the
    // region, the region crosses the leader, or the box holds its centre.
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    // Null: a label is never made on its own.
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    // Null: labels are not exported.
    void* DXFExport() override;

    // The measurement that owns the label (borrowed).
    virtual void SetParent(CEngineDrawObjectBase* parent);
    virtual CEngineDrawObjectBase* GetParent();
    // Lines separated by "\r\n".
    virtual void SetResultString(const std::wstring text);
    virtual std::wstring GetResultString();
    virtual void SetResultBox(CKyRect& box);
    virtual CKyRect GetResultBox();

private:
    // The object whose manager maps the label: the label itself when it has a
    // manager, else its measurement.
    const CEngineDrawObjectBase& MappingHolder() const;

    std::wstring m_resultString;
    CEngineDrawObjectBase* m_parent = nullptr;
    CKyRect m_resultBox;
};
