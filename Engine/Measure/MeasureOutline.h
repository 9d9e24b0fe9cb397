#pragma once
// MeasureOutline: what the polyline, polygon and rectangle measurements take
// from a chain of vertices: its length, open or closed, its area and its
// centroid, with fall-backs for vertices that enclose no area (on one line or
// on one spot), where the centroid of the enclosed area does not exist.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <initializer_list>

class CEngineDrawObjectBase;
class CEngineMeasureObjectBase;

class ENGINE_API MeasureOutline
{
public:
    static constexpr int kCompletionPoints = 2;

    struct Values
    {
        CKyPoint3D centroid;
        double length = 0.0;
        double area = 0.0;
    };

    // The sum of the 2-D lengths of the edges from each vertex to the next;
    // closed adds the edge from the last vertex back to the first.
    static double Length(const CKyPoint3DArray& points, bool closed);
    // The centroid of the area the vertices enclose, the outline closed from
    // the last vertex to the first. Without area, a closed outline takes the
    // mean of its vertices; an open one the length-weighted centroid of its
    // edges, or the mean when it has no length. z is 0; no vertex gives (0, 0, 0).
    static CKyPoint3D Centroid(const CKyPoint3DArray& points, bool closed);
    // Centroid, length and the enclosed area (0 below three vertices).
    static Values Measure(const CKyPoint3DArray& points, bool closed);

    // The results of a polyline (open) or polygon (closed) of at least two
    // vertices: X and Y of the centroid, the length or perimeter, the area of
    // a closed outline, position, stored in the order given; a type without a
    // value stores nothing. The vertices are measured once.
    static void StoreResults(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, const Values& values,
                             std::initializer_list<int> resultTypes, bool closed);
    // CalcResultValue of both: 0 below two vertices, else 1, storing the one
    // result as StoreResults does.
    static int CalcResultValue(CEngineDrawObjectBase& shape, CEngineMeasureObjectBase& measure, int resultType,
                               bool closed);
};
