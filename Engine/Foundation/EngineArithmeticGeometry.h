#pragma once
// CEngineArithmeticGeometry: the stateless plane-geometry toolbox. Build one on
// the stack for each use, from any thread.
//
// Points are image pixels (x right, y down); methods read x and y and ignore z
// unless they say otherwise, and the points they create have z = 0. A "line"
// argument is a point array that GetFitLine (FL_L2) reduces to the segment
// between its two fitted end points. Direction angles are degrees of the image
// vector (cos θ, sin θ), clockwise on the screen; GetLineAngle returns radians.
// The ellipse angle runs the other way: its a axis is (cos θ, −sin θ).
// Differences up to 1e-8 count as zero. Methods that fail return 0 and may
// leave their outputs partly written; methods that return several points append
// them to the caller's array.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <cstdint>

class ENGINE_API CEngineArithmeticGeometry
{
public:
    // Line fit: plain least squares, or a robust re-weighted fit whose weight
    // function of a point's distance r from the line is named here. Any int is
    // a mode: one outside 0..5 keeps each random start's own subset line.
    enum FL_PARAM : int {
        FL_L2 = 0,     // least squares
        FL_L1 = 1,     // 1/max(r, 1e-6)
        FL_L12 = 2,    // 1/sqrt(1 + r²/2)
        FL_FAIR = 3,   // 1/(1 + r/C), C = 1.3998 by default
        FL_WELSCH = 4, // exp(−(r/C)²), C = 2.9846 by default
        FL_HUBER = 5,  // 1 when r < C, else C/r; C = 1.345 by default
    };
    // Circle fit: FC_LEASTSQUARES allows the least-squares circle of more than
    // three points; any other mode refuses them.
    enum FC_PARAM : int {
        FC_LEASTSQUARES = 0,
    };

    CEngineArithmeticGeometry() = default;
    CEngineArithmeticGeometry(const CEngineArithmeticGeometry&) {}
    CEngineArithmeticGeometry& operator=(const CEngineArithmeticGeometry&) { return *this; }
    virtual ~CEngineArithmeticGeometry();

    // Distances and points.
    // mode non-zero: spatial distance; 0: planar.
    double GetDistance(const CKyPoint3D& a, const CKyPoint3D& b, int mode) const;
    double GetDistanceX(const CKyPoint3D& a, const CKyPoint3D& b) const;
    double GetDistanceY(const CKyPoint3D& a, const CKyPoint3D& b) const;
    double GetDistanceZ(const CKyPoint3D& a, const CKyPoint3D& b) const;
    CKyPoint3D GetMidPoint(const CKyPoint3D& a, const CKyPoint3D& b) const;
    // Mean of x, y and z; 0 with the output untouched for an empty array.
    int GetAveragePoint(const CKyPoint3DArray& points, CKyPoint3D& average) const;
    // The point at the distance in the direction angle (degrees); z kept.
    CKyPoint3D GetRadialMovementPoint(const CKyPoint3D& point, const double& angle, const double& distance) const;

    // Directions. Radians in (−π, π], from the second fitted end point towards
    // the first; 0 when the line cannot be fitted.
    double GetLineAngle(const CKyPoint3DArray& line) const;
    double GetLineAngle(const CKyPoint3D& a, const CKyPoint3D& b) const;
    // Distance of the point from the infinite fitted line; 0 when there is none.
    double GetLineToPointPerpendicularDistance(const CKyPoint3DArray& line, const CKyPoint3D& point) const;

    // Angle between two lines in degrees, 0..180: between the rays from their
    // crossing to each line's end farther from it; 90 for a horizontal and a
    // vertical line; for parallel lines 180 when they lie on one horizontal or
    // vertical line, else 0.
    double GetIncludedAngle(const CKyPoint3DArray& line1, const CKyPoint3DArray& line2) const;

    // Point tests.
    // Inside the fitted segment's bounding box, widened by tolerance times the
    // coordinates' magnitude.
    int PtInLine(const CKyPoint3DArray& line, const CKyPoint3D& point, const double& tolerance) const;
    int PtInCircle(const CKyPoint3D& center, const double& radius, const CKyPoint3D& point) const;

    // Points on lines and circles.
    // From the fitted end with the smaller x towards the other, percent not
    // clamped; (0, 0, 0) when the line cannot be fitted.
    CKyPoint3D GetPointFromLine(const CKyPoint3DArray& line, double percent) const;
    // The points at the distance on either side of the point on a line of the
    // slope; their z is not written.
    int GetLinePoints(const double& slope, const CKyPoint3D& point, const double& distance, CKyPoint3D& first,
                      CKyPoint3D& second) const;
    // The pixels from a towards b (Bresenham), b's own pixel excluded.
    CKyPoint3DArray GetLinePoints(CKyPoint3D a, CKyPoint3D b) const;
    CKyPoint3D GetPointFromCircle(const CKyPoint3D& center, const double& radius, const double& angle) const;
    // The circle's points on the vertical line through x (two, also when equal).
    CKyPoint3DArray GetPointsFromCircle(const CKyPoint3D& center, const double& radius, const double& x) const;
    // The pixels of a circle (mid-point algorithm) as an unordered set with
    // duplicates; empty for a radius that is not finite or beyond the int range.
    CKyPoint3DArray GetCirclePoints(CKyPoint3D center, const double& radius) const;
    // The ellipse's points on the vertical line through x.
    CKyPoint3DArray GetPointsFromEllipse(const CKyPoint3D& center, const double& a, const double& b,
                                         const double& angle, const double& x) const;

    // Line fitting.
    // Weighted least-squares line: (cos t, sin t, x̄, ȳ). weights may be null for
    // equal weights. 0 with nothing written when there are no points or the
    // weights add up to zero.
    int FitLine_wods(const CKyPoint3DArray& points, const double* weights, double* line) const;
    // The fitted segment: two points are taken as they are; three or more are
    // fitted in the mode and cut to the points' extent. constant tunes the
    // Fair, Welsch and Huber weights (0: the default). The robust modes draw
    // their random starts from a generator seeded with the clock; the second
    // form takes the seed, so a run can be repeated.
    int GetFitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second, FL_PARAM mode,
                   double constant) const;
    int GetFitLine(const CKyPoint3DArray& points, CKyPoint3D& first, CKyPoint3D& second, FL_PARAM mode,
                   double constant, uint32_t seed) const;
    // slope of the fitted segment (infinite when vertical).
    int GetLineGradient(const CKyPoint3DArray& points, double& slope) const;
    // 1: y = m·x + k; 2: the vertical line x = m (k = 0); 0: no line.
    int GetLineEquationByGradient(const CKyPoint3DArray& points, double& m, double& k) const;
    // a·x + b·y + c = 0.
    int GetLineEquation(const CKyPoint3DArray& points, double& a, double& b, double& c) const;

    // Circle and ellipse fitting.
    // Two points: their mid point and half their distance; three: the circle
    // through them; more: the least-squares circle (FC_LEASTSQUARES only).
    int GetFitCircle(const CKyPoint3DArray& points, CKyPoint3D& center, double& radius, FC_PARAM mode) const;
    // Ellipse of five or more points: a the major and b the minor semi-axis,
    // angle the direction of the a axis in degrees, counter-clockwise on the
    // screen, in (0, 90] or (270, 360].
    int GetFitEllipse(const CKyPoint3DArray& points, CKyPoint3D& center, double& a, double& b,
                      double& angle) const;
    // Conic A·x² + B·x·y + C·y² + D·x + E·y + F = 0 of an ellipse; the outputs
    // come in the order x², y², xy, x, y, constant.
    int GetEllipseEquation(const CKyPoint3D& center, const double& a, const double& b, const double& angle,
                           double& A, double& C, double& B, double& D, double& E, double& F) const;
    // Centre, semi-axes and angle of a conic given in the order x², xy, y², x,
    // y, constant. Its angle is that of the a axis as a direction angle
    // (clockwise on the screen).
    int GetEllipseEquationStd(const double& A, const double& B, const double& C, const double& D,
                              const double& E, const double& F, double& cx, double& cy, double& a, double& b,
                              double& angle) const;
    // Intersections. Each appends its points to the output and, except where
    // it says otherwise, returns 1 when the output then holds a point.
    // Crossing of two lines: infinite lines when segments is 0, else the two
    // fitted segments.
    int GetIntersectionPoint(const CKyPoint3DArray& line1, const CKyPoint3DArray& line2, CKyPoint3D& point,
                             int segments) const;
    // Circle and line: 1 for a valid circle and line even when they miss.
    int GetIntersectionPoint_CicleLine(const CKyPoint3D& center, const double& radius, const CKyPoint3DArray& line,
                                       CKyPoint3DArray& points) const;
    // Ellipse and line: 1 for a valid ellipse and line even when they miss.
    int GetIntersectionPoint_EllipseLine(const CKyPoint3D& center, const double& a, const double& b,
                                         const double& angle, const CKyPoint3DArray& line,
                                         CKyPoint3DArray& points) const;
    // Arc (start and sweep in degrees, counter-clockwise on the screen) and line.
    int GetIntersectionPoint_ArcLine(const CKyPoint3D& center, const double& radius, const double& start,
                                     const double& sweep, const CKyPoint3DArray& line,
                                     CKyPoint3DArray& points) const;
    // Each edge of the polyline (or of the closed polygon) with the line; a
    // crossing at a shared corner may come once for each edge.
    int GetIntersectionPoint_PolylineLine(const CKyPoint3DArray& polyline, const CKyPoint3DArray& line,
                                          CKyPoint3DArray& points, int segments) const;
    int GetIntersectionPoint_PolygonLine(const CKyPoint3DArray& polygon, const CKyPoint3DArray& line,
                                         CKyPoint3DArray& points, int segments) const;
    int GetIntersectionPoint_CircleCircle(const CKyPoint3D& center1, const double& radius1,
                                          const CKyPoint3D& center2, const double& radius2,
                                          CKyPoint3DArray& points) const;
    // A circle and the arc of a second circle.
    int GetIntersectionPoint_CircleArc(const CKyPoint3D& center1, const double& radius1, const CKyPoint3D& center2,
                                       const double& radius2, const double& start, const double& sweep,
                                       CKyPoint3DArray& points) const;
    int GetIntersectionPoint_CircleEllipse(const CKyPoint3D& center, const double& radius,
                                           const CKyPoint3D& ellipseCenter, const double& a, const double& b,
                                           const double& angle, CKyPoint3DArray& points) const;
    int GetIntersectionPoint_EllipseEllipse(const CKyPoint3D& center1, const double& a1, const double& b1,
                                            const double& angle1, const CKyPoint3D& center2, const double& a2,
                                            const double& b2, const double& angle2, CKyPoint3DArray& points) const;

    // Tangents.
    // Where the tangents from the point touch the circle; empty for a point
    // inside it.
    CKyPoint3DArray GetExternalTangentCircleToPoint(const CKyPoint3D& center, const double& radius,
                                                    const CKyPoint3D& point) const;
    // Common tangents as [point on circle 1, point on circle 2]: kind 0 the
    // outer tangents, kind 1 the inner ones (a short segment across the
    // touching point for touching circles), the first to first and the second
    // to second.
    void GetTangentCircleToCircle(const CKyPoint3D& center1, const double& radius1, const CKyPoint3D& center2,
                                  const double& radius2, CKyPoint3DArray& first, CKyPoint3DArray& second,
                                  int kind) const;

    // Polygons: corners in order, closed implicitly.
    // Unsigned area in square pixels; 0 below three corners.
    double GetAreaOfPolygon(const CKyPoint3DArray& polygon) const;
    // 0 with the output untouched for a polygon without area.
    int GetCentroidOfPolygon(const CKyPoint3DArray& polygon, CKyPoint3D& centroid) const;
    // Even-odd rule; a point on a left edge is outside, on a right edge inside.
    int PtInPolygon(const CKyPoint3DArray& polygon, const CKyPoint3D& point) const;
    // Appends the hull as a closed clockwise ring (y up) from the smallest
    // point by x, then y: along the larger-y chain first, start repeated at the
    // end, padded with the start to four points. Points that are not finite,
    // repeated, or on an edge between two others are left out.
    void GetConvexHull(const CKyPoint3DArray& points, CKyPoint3DArray& hull) const;
};
