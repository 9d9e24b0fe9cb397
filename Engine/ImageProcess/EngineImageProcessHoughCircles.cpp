#include "Engine/ImageProcess/EngineImageProcessHoughCircles.h"

#include "Engine/Foundation/KyImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

constexpr int kBlurSize = 9;
constexpr double kInverseResolution = 2.0;
// The shorter side over this is the least distance between two centres.
constexpr double kCenterDistanceDivisor = 10.0;
constexpr double kUpperEdgeThreshold = 100.0;
constexpr double kAccumulatorThreshold = 100.0;
constexpr int kMinimumRadius = 20;
constexpr int kMaximumRadius = 0;

// The stored rows as an 8-bit matrix over the image's own bytes: row 0 is the
// first stored row.
cv::Mat StoredRows(CKyImage& image)
{
    return cv::Mat(static_cast<int>(image.GetHeight()), static_cast<int>(image.GetWidth()), CV_8UC1, image.GetBits(0),
                   image.GetEffWidth());
}

} // namespace

CEngineImageProcessHoughCircles::CEngineImageProcessHoughCircles() = default;

CEngineImageProcessHoughCircles::~CEngineImageProcessHoughCircles() = default;

void CEngineImageProcessHoughCircles::HoughCircles(CKyImage* image)
{
    m_centers.RemoveAll();
    m_radius.clear();
    if (!image || !image->IsValid())
        return;
    // The detector takes one byte per pixel.
    CKyImage gray;
    if (image->GetBpp() != 8) {
        gray.Copy(*image);
        if (!gray.GrayScale())
            return;
    }
    const cv::Mat rows = StoredRows(image->GetBpp() == 8 ? *image : gray);
    const double height = image->GetHeight();
    const double shorterSide = std::min(rows.cols, rows.rows);
    // The blur writes the detector's own copy of the rows.
    cv::Mat detector;
    // A fresh output each time: OpenCV leaves it as it was when it finds nothing.
    std::vector<cv::Vec3f> circles;
    try {
        cv::GaussianBlur(rows, detector, {kBlurSize, kBlurSize}, 0, 0, cv::BORDER_REPLICATE);
        cv::HoughCircles(detector, circles, cv::HOUGH_GRADIENT, kInverseResolution,
                         shorterSide / kCenterDistanceDivisor, kUpperEdgeThreshold, kAccumulatorThreshold,
                         kMinimumRadius, kMaximumRadius);
    } catch (const cv::Exception&) {
        return;
    }
    for (const cv::Vec3f& circle : circles) {
        // Stored row r is picture row height - 1 - r.
        m_centers.Add(CKyPoint3D(circle[0], height - 1.0 - circle[1], 0.0));
        m_radius.push_back(circle[2]);
    }
}

CKyPoint3DArray* CEngineImageProcessHoughCircles::GetCenters() { return &m_centers; }

std::vector<double>* CEngineImageProcessHoughCircles::GetRaidus() { return &m_radius; }
