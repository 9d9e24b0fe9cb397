/*
 * Keeps one manually counted point, turns it into X and Y results and a text label, and paints its
 * marker. Completion ties the steps together: it stores both results through CalcResultValue,
 * places the label at a fixed offset from the point and has UpdateResultDisplay build the text
 * from those results. Drawing, completion and result calculation stop early while there is no
 * point. Setting the group or the pixel value changes only the member; the label text follows at
 * the next UpdateResultDisplay.
 */
#include "Engine/Program/EngineMeasureProgramObjectManualCount.h"

#include "Engine/Draw/KyDrawTarget.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineMeasureResultProperties.h"
#include "Engine/Measure/EngineMeasureTypes.h"
#include "Engine/Measure/MeasureShape.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace R = EngineMeasureResult;

CEngineMeasureProgramObjectManualCount::CEngineMeasureProgramObjectManualCount()
{
    m_type = kType;
    m_group.DeleteUID();
    SetVisible(1);
    SetDefaultResultType(0);
    SetVisibleResultValue(1);
    m_resultDisplay.SetParent(this);
}

CEngineMeasureProgramObjectManualCount::~CEngineMeasureProgramObjectManualCount() = default;

void CEngineMeasureProgramObjectManualCount::SetPixelValue(double value)
{
    // NaN has to leave first: std::clamp would hand it back unchanged, and converting NaN to int
    // is undefined.
    if (std::isnan(value)) {
        m_pixelValue = kNoPixelValue;
        return;
    }
    // Both int limits are exact as doubles, so after clamping the cast is in range: 3e9 becomes
    // 2147483647 and -2.7 becomes -2.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    m_pixelValue = static_cast<int>(std::clamp(value, lowest, highest));
}

D3DCOLORVALUE CEngineMeasureProgramObjectManualCount::MarkerColour() const
{
    // Selection is tested first, so a selected point shows the selection colour even when it
    // belongs to a group.
    if (IsSelected())
        return m_displayProperties.GetColorObjectLineSelected();
    if (!m_group.GetUID().empty()) {
        const QColor group = ColorRefToQColor(m_group.GetColor());
        return KyColorFromRgb(group.red(), group.green(), group.blue());
    }
    return m_displayProperties.GetColorObjectLine();
}

void CEngineMeasureProgramObjectManualCount::DrawMarker(QPainter& painter, const QPointF& at,
                                                        const D3DCOLORVALUE& colour) const
{
    QPainterPath marker;
    switch (m_shape) {
    case kShapeCross:
        marker.moveTo(at.x() - kCrossHalfLength, at.y());
        marker.lineTo(at.x() + kCrossHalfLength, at.y());
        marker.moveTo(at.x(), at.y() - kCrossHalfLength);
        marker.lineTo(at.x(), at.y() + kCrossHalfLength);
        ShapePainting::Stroke(painter, marker, colour, ShapeDrawing::kOutlineWidth);
        break;
    case kShapeCircle:
        marker.addEllipse(at, kCircleRadius, kCircleRadius);
        ShapePainting::Fill(painter, marker, colour);
        break;
    // Screen y grows downward, so the body stands above the point: with the tip at (100, 50) the
    // base corners are (97, 40) and (103, 40).
    case kShapeTriangle:
        marker.moveTo(at);
        marker.lineTo(at.x() - kTriangleHalfWidth, at.y() - kTriangleHeight);
        marker.lineTo(at.x() + kTriangleHalfWidth, at.y() - kTriangleHeight);
        marker.closeSubpath();
        ShapePainting::Fill(painter, marker, colour);
        break;
    default:
        break;
    }
}

void CEngineMeasureProgramObjectManualCount::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                                  int renderType)
{
    if (renderType != 0 || GetPointCount() <= 0)
        return;
    QSizeF target = KyDraw::TargetSize(painter);
    if (IsValidViewPort(target, zoom, origin, angle) == 0)
        return;
    const bool turn = ShapeDrawing::TurnsInLiveVideo(*this);
    std::vector<QPointF> positions;
    for (const CKyPoint3D& point : m_points)
        positions.push_back(ShapeDrawing::MapPoint(*this, point, zoom, origin, angle, turn));

    // Save and restore keep painter changes made for markers and handles from reaching the label,
    // which is drawn afterwards.
    painter.save();
    const D3DCOLORVALUE colour = MarkerColour();
    for (const QPointF& at : positions)
        DrawMarker(painter, at, colour);
    if (IsSelected())
        for (const QPointF& at : positions)
            ShapePainting::Handle(painter, m_displayProperties, at, kHandleRadius, false);
    painter.restore();

    MeasureShape::DrawLabel(*this, *this, painter, zoom, origin, angle, renderType);
}

CKyRect CEngineMeasureProgramObjectManualCount::GetBoundRect()
{
    return MeasureShape::Bound(CEngineDrawObjectPoint::GetBoundRect(), *this);
}

int CEngineMeasureProgramObjectManualCount::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    // Both results must be stored before UpdateResultDisplay, which reads m_results.
    CalcResultValue(R::kX);
    CalcResultValue(R::kY);

    const CKyPoint3D point = m_points[0];
    CKyPoint3D labelPoint(point.x + kLabelOffsetX, point.y + kLabelOffsetY, point.z);
    CKyPoint3D anchor = point;
    // The old anchor and label point are dropped first, or a repeated completion would pile them
    // up. A point at (200, 100) puts the label at (230, 85).
    m_resultDisplay.RemoveAllPoint();
    m_resultDisplay.AddPoint(anchor);
    m_resultDisplay.AddPoint(labelPoint);
    m_resultDisplay.Completion();
    UpdateResultDisplay();
    return 1;
}

int CEngineMeasureProgramObjectManualCount::GetCompletionPoints()
{
    return 1;
}

CEngineDrawObjectBase* CEngineMeasureProgramObjectManualCount::AllocateObject(int copy)
{
    auto* object = new CEngineMeasureProgramObjectManualCount();
    object->SetShape(m_shape);
    if (copy) {
        // The base copies do not cover this class's own members, so group and pixel value follow
        // by hand; a new member needs its line here too.
        object->CEngineDrawObjectBase::CloneFrom(*this);
        object->CEngineMeasureObjectBase::CloneFrom(*this, object);
        object->m_group = m_group;
        object->m_pixelValue = m_pixelValue;
    }
    return object;
}

int CEngineMeasureProgramObjectManualCount::CalcResultValue(int resultType)
{
    if (GetPointCount() <= 0)
        return 0;
    const CKyPoint3D& point = m_points[0];
    if (resultType == R::kX)
        MeasureShape::Store(*this, *this, R::kX, point.x);
    else if (resultType == R::kY)
        MeasureShape::Store(*this, *this, R::kY, point.y);
    return 1;
}

void CEngineMeasureProgramObjectManualCount::UpdateResultDisplay()
{
    const CEngineMeasureResultProperties* properties = MeasureShape::ResultProperties(*this);
    // Without a property set every line counts as hidden and the label text becomes empty.
    const auto shown = [properties](int id) { return properties != nullptr && properties->GetBoolProperty(id) != 0; };
    std::vector<std::wstring> lines;
    if (shown(kShowGroupName))
        lines.push_back(m_group.GetName());
    for (const CEngineMeasureValueSet& result : m_results)
        if (shown(result.GetResultType()))
            lines.push_back(ResultLine(result));
    if (shown(kShowPixelValue))
        lines.push_back(std::to_wstring(m_pixelValue));
    std::wstring text;
    for (const std::wstring& line : lines) {
        // Compares addresses, not text, so only the first line goes without a break before it even
        // if two lines read the same.
        if (&line != &lines.front())
            text += L"\r\n";
        text += line;
    }
    m_resultDisplay.SetResultString(text);
}
