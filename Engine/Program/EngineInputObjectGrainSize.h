#pragma once
// CEngineInputObjectGrainSize (tool 404): the input of the grain-size program,
// in one of the program's two methods.
//
// Intercept method: a test pattern (parallel lines, a square of lines,
// concentric circles, or the square and the circles) lies over the centre of
// the image; Calculate finds the grain boundaries it crosses as intercepts and
// sums the pattern's length. A click adds an intercept the detection missed
// (edit mode 1) or removes a false one (edit mode 2).
//
// Planimetric method: Calculate segments the image into grains with the
// maximum finder's watershed, counts the grains (4-connected areas between the
// boundary lines) and computes their mean area. Drags draw boundary lines
// (edit mode 1) or erase boundary pieces (edit mode 2); EditPlanimetricApply
// applies them and counts the grains again.
//
// The tool reads its settings from the program at every use; without the
// program, the image or an input manager it draws and calculates nothing.
// All lengths and areas are image pixels. Callback code 2 after every mouse
// move and after every press but one that adds or removes an intercept.
//
// The tool's lock guards only the drawn copies of the boundary and the two
// edit paths (and the overlay made from them); the rest is used from the
// view's thread.

#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <QImage>

#include <cstdint>
#include <mutex>
#include <vector>

class CEngineProgramGrainsize;
class CKyImage;

class ENGINE_API CEngineInputObjectGrainSize : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 404;
    static constexpr int kCodeChanged = 2;

    static constexpr int kEditNone = 0;
    static constexpr int kEditAdd = 1;
    // Removes intercepts, or erases boundary pieces.
    static constexpr int kEditRemove = 2;

    // The intercept patterns.
    static constexpr int kPatternHorizontal = 0;
    static constexpr int kPatternVertical = 1;
    static constexpr int kPatternSquare = 2;
    static constexpr int kPatternCircles = 3;
    static constexpr int kPatternSquareAndCircles = 4;

    // One straight piece and one circle of a test pattern, in image pixels.
    struct PatternSegment
    {
        CKyPoint3D from;
        CKyPoint3D to;
        // What the piece counts towards the pattern length.
        double length = 0.0;
    };
    struct PatternCircle
    {
        CKyPoint3D centre;
        double radius = 0.0;
    };
    // A test pattern: its straight pieces in order (lines in increasing
    // index, or the square's left, bottom and two diagonals), then its circles
    // from the smallest.
    struct Pattern
    {
        std::vector<PatternSegment> segments;
        std::vector<PatternCircle> circles;
        double Length() const;
    };

    CEngineInputObjectGrainSize();
    CEngineInputObjectGrainSize(const CEngineInputObjectGrainSize&) = delete;
    CEngineInputObjectGrainSize& operator=(const CEngineInputObjectGrainSize&) = delete;
    ~CEngineInputObjectGrainSize() override;

    // Intercept method: the pattern in green, each intercept as a red ring of
    // 3 view pixels. Planimetric method: the boundary pixels in red, the add
    // path in orange red and the erase path in green, as one picture over the
    // image.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // The program (a CEngineProgramGrainsize, passed untyped as hosts do); borrowed.
    void SetProgramGrainsize(void* program);
    // The analysed picture; borrowed, and must outlive its use by the tool.
    void SetImage(CKyImage* image) { m_image = image; }
    CKyImage* GetImagePtr() const { return m_image; }
    void SetEditMode(int mode) { m_editMode = mode; }
    int GetEditMode() const { return m_editMode; }

    // Runs the program's method over the image. Both methods first empty the
    // intercepts and the pattern length; the intercept method leaves the
    // grain results, the planimetric one keeps pending edit paths.
    void Calculate();
    // Applies the planimetric edit paths to the boundaries, removes boundary
    // pieces that separate nothing, and counts the grains again; ends the
    // editing (edit mode 0). Nothing without an image.
    void EditPlanimetricApply();

    int GetNumberOfIntercepts() const { return m_interceptPoints.GetCount(); }
    // The pattern length of the last Calculate.
    double GetInterceptLineDistance() const { return m_interceptLineDistance; }
    int GetGrainCount() const { return m_grainCount; }
    // Square image pixels; 0 without grains.
    double GetAverageGrainArea() const { return m_averageGrainArea; }

    const CKyPoint3DArray& GetInterceptPoints() const { return m_interceptPoints; }
    // Planimetric boundary pixels (x, y from the top row, 0).
    const CKyPoint3DArray& GetBoundaryPoints() const { return m_boundaryPoints; }
    const CKyPoint3DArray& GetAddPath() const { return m_addPath; }
    const CKyPoint3DArray& GetErasePath() const { return m_erasePath; }

    // The pattern the program's settings lay over the input manager's image
    // size; empty without a program or an input manager.
    Pattern GetPattern() const;

private:
    bool CanCalculate() const;
    void CalculateIntercepts();
    void CalculatePlanimetric();
    // The intercept edits of a press; true when one was added or removed.
    bool AddIntercept(const CKyPoint3D& point);
    bool RemoveIntercept(const CKyPoint3D& point);
    // The edit path of the current mode, or null in mode 0.
    CKyPoint3DArray* CurrentEditPath();
    // The raster line from the path's last point to the point, appended.
    static void ExtendPath(CKyPoint3DArray& path, const CKyPoint3D& point);
    // The grains of a map (255 grain, 0 boundary): their number, and the mean
    // area of the rest of the map's pixels among them.
    void CountGrains(std::vector<uint8_t>& map, int width, int height);
    // Under the lock: the drawn copies become the working arrays.
    void PublishPaths();
    void PublishAll();

    void DrawPattern(QPainter& painter, double zoom, const CKyPoint3D& origin) const;
    void DrawIntercepts(QPainter& painter, double zoom, const CKyPoint3D& origin) const;
    void DrawPlanimetric(QPainter& painter, double zoom, const CKyPoint3D& origin);
    // Under the lock: the overlay made again when the copies changed.
    void RebuildOverlay(int width, int height);
    // One overlay pixel; an add-path pixel leaves an erased one as it is.
    void PaintOverlayPixel(const CKyPoint3D& point, QRgb colour, bool underErase);

    CEngineProgramGrainsize* m_program = nullptr;
    CKyImage* m_image = nullptr;
    CKyPoint3DArray m_interceptPoints;
    double m_interceptLineDistance = 0.0;
    int m_editMode = kEditNone;
    int m_buttonDown = 0;
    CKyPoint3DArray m_boundaryPoints;
    CKyPoint3DArray m_addPath;
    CKyPoint3DArray m_erasePath;
    double m_averageGrainArea = 0.0;
    int m_grainCount = 0;

    std::recursive_mutex m_drawnLock;
    CKyPoint3DArray m_drawnBoundary;
    CKyPoint3DArray m_drawnAddPath;
    CKyPoint3DArray m_drawnErasePath;
    // The three copies painted once, and the change of the copies they show.
    QImage m_overlay;
    uint64_t m_drawnChange = 0;
    uint64_t m_overlayChange = ~uint64_t{0};
    int m_paintedAdd = 0;
    int m_paintedErase = 0;
};
