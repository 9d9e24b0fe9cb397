#pragma once
// CEngineInputCalibrationObjectLineHough (tool 302): the automatic spacing of
// graduation lines. The user lays a band 60 px wide (four corners, long sides
// 0-1 and 2-3) across the lines of a scale; its release starts a detection:
// Canny edges inside the band, the standard Hough line transform, the family
// of at least three parallel lines that cross the band without crossing each
// other, and the mean gap between them (GetAvgDist). A comb of lines at that
// spacing shows the fit. Callback codes: 0 a release, 2 a press, a move or a
// busy tick, 3 a detection starts (the owner fills the working image), 4 it
// has ended.

#include "Engine/Input/EngineInputCalibrationAutoBase.h"

#include <vector>

struct ENGINE_API HoughLineItem
{
    CKyPoint3D first{0, 0, 0};
    CKyPoint3D second{0, 0, 0};
    double angle = 0.0; // degrees in [0, 180)
    double value = 0.0; // scratch of the detection: distance, then gap
};

class ENGINE_API CEngineInputCalibrationObjectLineHough : public CEngineInputCalibrationAutoBase
{
public:
    static constexpr int kType = 302;
    static constexpr int kPartNone = -1;
    static constexpr int kPartHandle = 2;
    static constexpr int kPartOutline = 4;
    static constexpr double kBandWidth = 60.0;

    struct Detection
    {
        std::vector<HoughLineItem> lines;
        double spacing = 0.0;
    };

    CEngineInputCalibrationObjectLineHough();
    ~CEngineInputCalibrationObjectLineHough() override;

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override;
    CEngineDrawObjectBase* AllocateObject(int copy) override;
    void OnMouseMove(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonDown(uint32_t flags, CKyPoint3D& point, double zoom) override;
    void OnLButtonUp(uint32_t flags, CKyPoint3D& point, double zoom) override;

    // Starts a detection on the working image; returns at once.
    void RunTransfer();
    double GetAvgDist() const { return m_spacing; }
    // The band width (the base's virtual GetHeight answers for two points only).
    // Not const, so the base's virtual GetHeight (0 for four points) stays.
    double GetHeight() { return kBandWidth; }
    // The first detected line and the comb after it; read while not running.
    const std::vector<HoughLineItem>& GetResultLines() const { return m_lines; }
    int GetHoveredPart() const { return m_hovered; }
    int GetPressedPart() const { return m_pressed; }

    // The detection on an 8-bit grey picture, top row first, and the band's
    // four corners; any thread.
    static Detection Detect(const cv::Mat& grey, const CKyPoint3DArray& band);
    // The average distance of two lines by the constructed distance, pixels;
    // 0 when it cannot be computed.
    static double LineDistance(const HoughLineItem& a, const HoughLineItem& b);
    // A family's checks over all its lines: none longer than 100 px in the
    // band, none crossing another.
    static bool GroupHolds(const std::vector<HoughLineItem>& group);

private:
    int PartAt(const CKyPoint3D& point, double zoom) const;
    void ResizeBand(CKyPoint3D pointer);

    int m_dragging = 0;
    CKyPoint3D m_last{0, 0, 0};
    CKyPoint3D m_centre{0, 0, 0};
    int m_pressed = kPartNone;
    int m_hovered = kPartNone;
    double m_spacing = 0.0;
    std::vector<HoughLineItem> m_lines;
};
