#pragma once
// EdgeToolMechanics: what every edge tool shares (the line-edge tool, the
// line, circle and arc edge fits, and the contour, line-profile and
// line-distance tools; the calibration tools refine circles with the same
// search):
// - the cursor correction of a clicked point in a live-video view;
// - the image mapping of tool points onto the searched image and its inverse;
// - the screen mapping of tool points for drawing;
// - the search of one scan line, refined to the edge's sub-pixel position
//   when the tool's edge position is 0;
// - the scans laid across a band or a ring, limited to those that can reach
//   the picture, so that a band or ring far larger than the picture costs in
//   proportion to the picture;
// - the outlier step by the spread of distances to a fitted line or circle.
//
// Tool points are the image pixels the input manager hands to the tool (in a
// live-video view counted from the stage position); image points are pixels of
// the searched image, y from its top row. Nothing here keeps state between
// calls or takes a lock: the tools call it under the input manager's lock.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyDrawTypes.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/ImageProcess/EdgeRefinement.h"

#include <QPointF>
#include <optional>
#include <vector>

class CEngineInputObjectBase;
class CEngineInputProperties;
class CKyImage;
class QPainter;

namespace EdgeToolMechanics {

// The process's input properties; std::invalid_argument without an
// application manager.
ENGINE_API const CEngineInputProperties& Properties();

// --- cursor correction -----------------------------------------------------

// In a live-video view of the tool's input manager, the received point turned
// by minus the active camera angle about the stage position, which undoes the
// turn the live picture is shown with; otherwise the point as received. z is
// always the received z.
ENGINE_API CKyPoint3D CorrectCursor(CEngineInputObjectBase& tool, const CKyPoint3D& received);

// --- image mapping -----------------------------------------------------------

// Tool points onto the searched image and back. In a live-video view of the
// tool's input manager a tool point is moved from the stage position to the
// image centre (W / 2, H / 2 in whole pixels) and turned about it by the
// active camera angle; elsewhere both mappings are the identity.
class ENGINE_API ImageMapping
{
public:
    // Reads the stage position, the pixel size and the camera angle once.
    ImageMapping(CEngineInputObjectBase& tool, const CKyImage& image);

    bool IsLive() const { return m_live; }
    // z kept.
    CKyPoint3D ToImage(const CKyPoint3D& toolPoint) const;
    // x and y mapped back; z kept.
    CKyPoint3D ToTool(const CKyPoint3D& imagePoint) const;
    // The stage height in micrometres (0 outside a live-video view).
    double StageMicrometresZ() const { return m_stageZ; }

private:
    bool m_live = false;
    CKyPoint3D m_stage; // the stage position in image pixels
    CKyPoint3D m_centre;
    double m_angle = 0.0;
    double m_stageZ = 0.0;
};

// --- screen mapping ----------------------------------------------------------

// Tool points onto the render target: zoom x point + origin, then, in a
// live-video view of the tool's parent manager, turned by the draw angle about
// the stage position on the target.
class ENGINE_API ScreenMapping
{
public:
    ScreenMapping(CEngineInputObjectBase& tool, double zoom, const CKyPoint3D& origin, double angle);

    QPointF ToScreen(const CKyPoint3D& toolPoint) const;
    // The mapped points, and while they are fewer than wanted, the mapped
    // cursor point after them (a shape that follows the cursor).
    std::vector<QPointF> WithCursor(const CKyPoint3DArray& points, const CKyPoint3D& cursor,
                                    int wanted) const;

private:
    double m_zoom;
    CKyPoint3D m_origin;
    bool m_turn = false;
    CKyPoint3D m_pivot;
    double m_angle = 0.0;
};

// --- the search of one scan ------------------------------------------------

enum class EdgeChoice
{
    First,     // the first edge from the scan's start
    Strongest, // the edge with the largest jump
};

// The tool's MinimumGap and EdgePosition settings, read at each search.
struct EdgeSettings
{
    int minimumGap = 30;
    int edgePosition = 0;
};

// The edge on the scan from start to end (image points) as the image
// processing's edge search finds it; with edge position 0 that whole-pixel
// sample is refined to the edge's sub-pixel position on the scan. true with
// found set; false with found untouched (no image, too little contrast, no
// edge).
ENGINE_API bool SearchScan(CKyImage* image, const CKyPoint3D& start, const CKyPoint3D& end, EdgeChoice choice,
                           const EdgeSettings& settings, CKyPoint3D& found);

// SearchScan for the many scans of one search over one image, which is
// prepared for the refinement once. The image must outlive it.
class ENGINE_API ScanSearch
{
public:
    explicit ScanSearch(CKyImage* image);

    bool operator()(const CKyPoint3D& start, const CKyPoint3D& end, EdgeChoice choice,
                    const EdgeSettings& settings, CKyPoint3D& found) const;

private:
    CKyImage* m_image;
    std::optional<EdgeRefinement::Picture> m_picture;
};

// --- scans across bands and rings ---------------------------------------------

struct Scan
{
    CKyPoint3D raster; // the raster point the scan belongs to
    CKyPoint3D start;
    CKyPoint3D end;
};

// Across the band whose centre line runs from a to b (image points): at every
// `every`-th raster point of that line (indices 0, 3, 6, ... by default), a
// scan of half length halfWidth at right angles to it, from the left of the
// direction a to b (on screen) to its right. Only the scans that can reach the
// image are given, in raster order.
ENGINE_API std::vector<Scan> BandScans(const CKyPoint3D& a, const CKyPoint3D& b, double halfWidth,
                                       const CKyImage& image, int every = 3);

enum class RingSide
{
    Opposite, // the scan crosses the ring on the far side of the centre (circle tool)
    Through,  // the scan runs through its raster point (arc tool)
};

// Across the ring of the circle (centre, radius) in image points: at every
// third point of the circle's raster (indices 0, 3, 6, ... of its list), a
// radial scan from radius - halfWidth to radius + halfWidth. Only the scans
// that can reach the image are given, in the list's order.
ENGINE_API std::vector<Scan> RingScans(const CKyPoint3D& centre, double radius, double halfWidth,
                                       RingSide side, const CKyImage& image);

// The arc tool's angle of p about the centre: the direction from the centre
// to p in degrees, counted the other way round, in [0, 360].
ENGINE_API double ArcAngle(const CKyPoint3D& centre, const CKyPoint3D& p);

// --- outliers ------------------------------------------------------------------

// The perpendicular distance of each point to the least-squares line through
// them; false when no line can be fitted (fewer than two points, or two
// equal ones).
ENGINE_API bool LineDistances(const CKyPoint3DArray& points, std::vector<double>& distances);
// |radius - distance to the centre| of each point for the circle fitted
// through them (two points as a diameter, three the circumcircle, more the
// least-squares circle); false when no circle can be fitted.
ENGINE_API bool CircleDistances(const CKyPoint3DArray& points, std::vector<double>& distances);

// Walks the detected points from the last to the first and moves each whose
// distance lies farther than k standard deviations (sample deviation) and
// more than 1e-8 from the mean distance to the outliers, in that order.
ENGINE_API void RejectOutliers(CKyPoint3DArray& detected, const std::vector<double>& distances, int k,
                               CKyPoint3DArray& outliers);

// --- drawing ---------------------------------------------------------------------

// A cross of a horizontal and a vertical line, each from -half to +half
// target pixels about the mapped point, stroke width 1, at every point.
ENGINE_API void DrawCrosses(QPainter& painter, const ScreenMapping& screen, const CKyPoint3DArray& points,
                            const D3DCOLORVALUE& colour, double half);

} // namespace EdgeToolMechanics
