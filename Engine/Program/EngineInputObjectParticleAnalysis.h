#pragma once
// CEngineInputObjectParticleAnalysis (tool 403): the input of the particle-
// analysis program. It shows over the picture which pixels the program will
// take as particles, and lets the user shape that selection before the run:
//   - grey or colour ranges select pixels (DoRange), shown in the program's
//     object colour;
//   - an area of interest (AOI) of rectangles and ellipses, each added to or
//     cut out of it in the order drawn; only the selection inside it counts;
//   - in manual mode, lines, circles, polygons and a colour-tolerant fill
//     paint pixels into the selection or erase them.
// The program takes the result with CreateBinaryBuffer and the AOI's size
// with GetAoiSize.
//
// The selection is a mask of one byte per pixel, rows top-down; the overlay
// picture (straight BGRA, alpha the program's transparency) only shows it, so
// a transparency of 0 still selects. Edits need the mask built by DoRange for
// the picture's present size, the picture and the program; without them they
// are ignored.
//
// Callback codes: 0 after a click while the range display is off (the click
// becomes the current mouse point); 2 whenever the tool's picture may have
// changed. While an AOI shape is drawn, the registered message
// "ENGINE_INPUT_PARTICLEANALYSIS_AOI_UPDATE_MESSAGE" (0, 0) is posted to the
// AOI window at its first click and at every move; its second click posts
// none. The tool has no lock: its input manager calls it under its own.

#include "Engine/Foundation/KyPoint3DArray.h"
#include "Engine/Input/EngineInputObjectBase.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CEngineProgramParticleAnalysis;
class CKyImage;

class ENGINE_API CEngineInputObjectParticleAnalysis : public CEngineInputObjectBase
{
public:
    static constexpr int kType = 403;
    static constexpr int kCodeClicked = 0;
    static constexpr int kCodeChanged = 2;

    // SetRange channels.
    static constexpr int kGrey = 0;
    static constexpr int kRed = 1;
    static constexpr int kGreen = 2;
    static constexpr int kBlue = 3;

    // Manual modes.
    static constexpr int kManualOff = -1;
    static constexpr int kManualLine = 0;
    static constexpr int kManualCircle = 1;
    static constexpr int kManualPolygon = 2;
    static constexpr int kManualFill = 3;

    // AOI modes: -1 and 0 draw no AOI, 1 adds a shape, any other positive
    // value cuts one out. AOI shapes.
    static constexpr int kAoiOff = -1;
    static constexpr int kAoiAdd = 1;
    static constexpr int kAoiCut = 2;
    static constexpr int kAoiNoShape = -1;
    static constexpr int kAoiRectangle = 0;
    static constexpr int kAoiEllipse = 1;

    // The colour fill takes neighbours whose red, green and blue each lie
    // within this of the clicked pixel's.
    static constexpr int kFillTolerance = 25;

    // One shape of the AOI: the mode it was drawn in, its shape, and the two
    // corners clicked (of the rectangle, or of the ellipse's bounding box).
    struct AoiRecord
    {
        int mode = kAoiAdd;
        int shape = kAoiRectangle;
        CKyPoint3DArray corners;
    };

    CEngineInputObjectParticleAnalysis();
    CEngineInputObjectParticleAnalysis(const CEngineInputObjectParticleAnalysis&) = delete;
    CEngineInputObjectParticleAnalysis& operator=(const CEngineInputObjectParticleAnalysis&) = delete;
    ~CEngineInputObjectParticleAnalysis() override;

    // The overlay clipped to the AOI, the AOI's outline, the shape being
    // drawn and the manual preview; nothing unless the range display is on
    // and DoRange has built the selection.
    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    // Closes the polygon of manual mode 2.
    void OnRButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // The program (a CEngineProgramParticleAnalysis, passed untyped as hosts
    // do): its object colour and transparency paint the selection. Borrowed.
    void SetProgramParticleAnalysis(void* program);
    // The analysed picture; borrowed.
    void SetImage(CKyImage* image) { m_image = image; }
    CKyImage* GetImagePtr() const { return m_image; }
    void SetShowRange(int show) { m_showRange = show; }
    int GetShowRange() const { return m_showRange; }

    // Channel kGrey, kRed, kGreen or kBlue (others set nothing); a range with
    // low above high wraps: v >= low or v <= high. apply runs DoRange(channel)
    // for any channel.
    void SetRange(int channel, int low, int high, int apply);
    void GetRange(int channel, int& low, int& high) const;
    // Builds the selection anew at the picture's size: 0 tests the grey
    // level (306 R + 601 G + 117 B) >> 10, any other value the three colour
    // ranges. Nothing without a picture or a program.
    void DoRange(int colour);

    // A value >= 0 also ends manual mode; reports code 2.
    void SetAoiMode(int mode);
    int GetAoiMode() const { return m_aoiMode; }
    // Drops the shape being drawn.
    void SetAoiObj(int shape);
    int GetAoiObj() const { return m_aoiShape; }
    // Empties the AOI and drops the shape being drawn; reports code 2.
    void ClearAoi();
    const std::vector<AoiRecord>& GetAoiList() const { return m_aoiList; }
    // Drops the shape being drawn; a value >= 0 also ends AOI drawing.
    void SetManualModeType(int mode);
    int GetManualModeType() const { return m_manualMode; }
    // 1: manual shapes paint pixels in; 0: they erase. Ends AOI drawing.
    void SetManualAdd(int add);
    int GetManualAdd() const { return m_manualAdd; }
    // The window told while an AOI shape is drawn; watched, so that a window
    // that goes is not posted to.
    void SetHwndAoiDlg(QWidget* window) { m_aoiWindow = window; }
    CKyPoint3D GetCurrentMousePoint() const { return m_currentMousePoint; }

    // The AOI's area in pixels, a shape still being drawn included; every
    // pixel its antialiased fill touches counts. With a mask (width x height
    // x 4 bytes of the picture's size) it also writes the AOI there: BGRA
    // rows top-down, white inside and opaque black outside. 0 with the mask
    // untouched when there is no shape or no picture.
    double GetAoiSize(unsigned char* mask) const;
    // width x height bytes, rows top-down: 255 for each selected pixel inside
    // the AOI (everywhere without one), 0 elsewhere. Null without the
    // selection, the picture or the program, or when the picture's size has
    // changed since DoRange.
    std::unique_ptr<unsigned char[]> CreateBinaryBuffer();

    // The selection, one byte per pixel (255 selected, 0 not), rows top-down;
    // empty before DoRange.
    const std::vector<uint8_t>& GetSelection() const { return m_selection; }
    // The overlay as drawn; null before DoRange.
    const QImage& GetOverlay() const { return m_overlay; }

private:
    struct Range
    {
        int low = 0;
        int high = 0;
    };
    // What an edit writes into a pixel: the selection byte and the overlay
    // pixel (0 for both when erasing).
    struct Brush
    {
        uint8_t selection = 0;
        uint32_t overlay = 0;
    };

    // Edits need the selection of the picture at its present size and the program.
    bool CanEdit() const;
    // Paints (add flag 1) or erases, by the add flag and the program's colour now.
    Brush CurrentBrush() const;
    // Writes one pixel of the picture (x right, y down); outside it nothing.
    void Mark(int x, int y, const Brush& brush);
    // The raster from one point towards the other, the end pixel excluded.
    void MarkLine(const CKyPoint3D& from, const CKyPoint3D& to, const Brush& brush);
    // The circle with the two points as the ends of a diameter.
    void MarkCircle(const CKyPoint3D& a, const CKyPoint3D& b, const Brush& brush);
    // The pixels inside the polygon by the even-odd rule.
    void MarkPolygon(const CKyPoint3DArray& polygon, const Brush& brush);
    // The 8-connected region around the pixel whose colours lie within the
    // tolerance of its own, through pixels the brush has yet to change.
    void ColourFill(int x, int y, const Brush& brush);
    // The manual shape of the held points once its last point is in.
    void ApplyManualClick();
    // The held points close a polygon with the right button.
    void ClosePolygon();

    // The point moved along the horizontal, the vertical or a diagonal from
    // the last held point while Shift is down.
    void ApplyShiftConstraint(CKyPoint3D& point) const;
    void PostAoiMessage() const;
    // The AOI records with the shape being drawn, when there is one.
    std::vector<AoiRecord> AoiWithShapeInProgress() const;
    // The AOI's area in picture pixels, from the records in order.
    static QPainterPath AoiPath(const std::vector<AoiRecord>& records);
    static QPainterPath ShapePath(int shape, const CKyPoint3D& a, const CKyPoint3D& b);

    void DrawOverlay(QPainter& painter, double zoom, const CKyPoint3D& origin, const QPainterPath& aoi);
    static void DrawOutline(QPainter& painter, const QPainterPath& path);
    void DrawManualPreview(QPainter& painter, double zoom, const CKyPoint3D& origin) const;

    CEngineProgramParticleAnalysis* m_program = nullptr;
    CKyImage* m_image = nullptr;
    int m_showRange = 0;
    Range m_grey;
    Range m_red;
    Range m_green;
    Range m_blue;
    int m_overlayWidth = 0;
    int m_overlayHeight = 0;
    std::vector<uint8_t> m_selection;
    // Straight BGRA, as painted; the premultiplied copy is what Draw paints,
    // made again when the overlay has changed.
    QImage m_overlay;
    QImage m_overlayBitmap;
    int m_overlayChanged = 0;
    int m_manualAdd = 1;
    int m_manualMode = kManualOff;
    CKyPoint3D m_currentMousePoint;
    QPointer<QWidget> m_aoiWindow;
    int m_aoiMode = kAoiOff;
    int m_aoiShape = kAoiNoShape;
    std::vector<AoiRecord> m_aoiList;
};
