#pragma once
// CEngineDrawObjectArc (kind 8): the part of the circle fitted through its
// points that covers them all, the circle without the largest angular gap
// between neighbouring points; the order of the points does not matter.
// Angles are degrees from the circle's centre, counter-clockwise on the screen
// from the direction pointing right; the arc runs clockwise on the screen from
// the start angle to the end angle. Completion stores both and the gap; the
// arc measurements build on it and read them.

#include "Engine/Draw/EngineDrawObjectBase.h"

class ENGINE_API CEngineDrawObjectArc : public CEngineDrawObjectBase
{
public:
    static constexpr int kType = 8;

    CEngineDrawObjectArc();
    CEngineDrawObjectArc(const CEngineDrawObjectArc& other) = default;
    CEngineDrawObjectArc& operator=(const CEngineDrawObjectArc& other) = default;
    ~CEngineDrawObjectArc() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    int IsValidViewPort(QSizeF& targetSize, double zoom, CKyPoint3D origin, double angle) override;
    int IsValidMultiPoints() override;
    // The square about the whole fitted circle once complete; all zero before.
    CKyRect GetBoundRect() override;
    int HitTest(CKyPoint3DArray& region, int pointMode) override;
    int Completion() override;
    int GetCompletionPoints() override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;

    void SetStart(double angle) { m_startAngle = angle; }
    double GetStartAngle() const { return m_startAngle; }
    void SetEnd(double angle) { m_endAngle = angle; }
    double GetEndAngle() const { return m_endAngle; }
    // The largest gap; the arc's sweep is 360 minus it.
    void SetEndDf(double gap) { m_largestGap = gap; }
    double GetEndDf() const { return m_largestGap; }

    // Ascending order of angles: 0 equal, 1 first greater, -1 otherwise.
    static int PtAngleSorter(const double* first, const double* second);

    // Fits the circle and stores the largest gap between the points' angles
    // and the angles on either side of it, as completion does; 0, with
    // nothing stored, when no circle fits.
    int FitSpan(CKyPoint3D& centre, double& radius);

private:
    double m_largestGap = 0.0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
};
