/*
 * Keeps a length in micrometres and converts it to image pixels with the current calibration
 * whenever the bar is drawn or hit. GetMicrometresPerPixel supplies the scale, GetBarEnds places
 * the ends around the one point, and both Draw and HitTest start from those ends, so a changed
 * calibration takes effect without touching the object. Completion fills in length, unit and
 * weight from the dialog for a new bar and then stores the bar's position in the registry.
 */
#include "Engine/Draw/EngineDrawObjectScalebar.h"

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineDrawObjectScalebarInputDlg.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/RegistryDouble.h"
#include "Engine/Draw/ShapeDrawing.h"
#include "Engine/Draw/ShapeGeometry.h"
#include "Engine/Draw/ShapePainting.h"
#include "Engine/Foundation/EngineArithmeticGeometry.h"
#include "Engine/Foundation/EngineDoubleUtils.h"
#include "Platform/Registry/KyRegistry.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QPainter>

#include <cmath>

namespace {

// The ticks at both ends and the bar, in target coordinates.
QPainterPath BarPath(const QPointF& left, const QPointF& right, double weight)
{
    // The tick grows with the line weight: weight 2 gives 10 pixels above and 10 below the bar.
    const double tick = CEngineDrawObjectScalebar::kTickPerWeight * weight;
    QPainterPath path;
    path.moveTo(left.x(), left.y() - tick);
    path.lineTo(left.x(), left.y() + tick);
    path.moveTo(right.x(), right.y() - tick);
    path.lineTo(right.x(), right.y() + tick);
    path.moveTo(left);
    path.lineTo(right);
    return path;
}

} // namespace

CEngineDrawObjectScalebar::CEngineDrawObjectScalebar()
{
    m_type = kType;
}

CEngineDrawObjectScalebar::~CEngineDrawObjectScalebar() = default;

double CEngineDrawObjectScalebar::GetMicrometresPerPixel() const
{
    const CEngineCalibrationNode* node = EngineCalibrationManager()->GetCurrentCalibrationNode();
    if (node == nullptr)
        return 1.0;
    // The cast is unchecked, so a parent manager of this object has to be a CEngineObjectManager.
    // Without a manager the node is asked with a size of 0 by 0.
    auto* manager = static_cast<CEngineObjectManager*>(GetParentManager());
    const int width = manager ? manager->GetImgWidth() : 0;
    const int height = manager ? manager->GetImgHeight() : 0;
    const double upp = node->GetUPP(width, height);
    // A node without a scale would make the bar infinitely long.
    return std::isfinite(upp) && upp > 0.0 ? upp : 1.0;
}

void CEngineDrawObjectScalebar::GetBarEnds(CKyPoint3D& left, CKyPoint3D& right) const
{
    const CKyPoint3D centre = m_points.GetCount() > 0 ? m_points[0] : CKyPoint3D();
    // Half the length in pixels goes to either side of the centre: 500 micrometres at 2 per pixel
    // make 250 pixels, so a centre at x = 300 gives ends at 175 and 425.
    const double half = m_umLength / GetMicrometresPerPixel() * 0.5;
    left = CKyPoint3D(centre.x - half, centre.y, 0.0);
    right = CKyPoint3D(centre.x + half, centre.y, 0.0);
}

std::wstring CEngineDrawObjectScalebar::GetLabel() const
{
    // The unit matters for the text alone. Changing it leaves the stored micrometres, and with
    // them the length of the bar, as they are.
    const double length =
        CEngineCalibrationManager::GetConvertUnit(m_umLength, CEngineCalibrationManager::kMicrometre, m_unit);
    return CEngineDoubleUtils(length).GetStringRemoveZero(0) + L" " + CEngineCalibrationManager::GetUnitString(m_unit);
}

void CEngineDrawObjectScalebar::Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle,
                                     int renderType)
{
    ShapeDrawing drawing(*this, painter, zoom, origin, angle, renderType);
    // A bar still being created has not had its values confirmed, so nothing is drawn; one that is
    // being moved is drawn.
    if (!drawing.IsDrawn() || GetStatus() == kStatusCreating)
        return;
    CKyPoint3D leftEnd;
    CKyPoint3D rightEnd;
    GetBarEnds(leftEnd, rightEnd);
    const QPointF left = drawing.Map(leftEnd);
    const QPointF right = drawing.Map(rightEnd);
    // The ticks stay upright on the target even when the live view turns the bar.
    if (IsMouseOvered())
        ShapePainting::Stroke(painter, BarPath(left, right, m_weight), m_displayProperties.GetColorObjectLineMouseovered(),
                              m_weight + 2.0);
    // No diagram or macro-map colours: every render type draws the bar in its own.
    const D3DCOLORVALUE colour =
        IsSelected() ? m_displayProperties.GetColorObjectLineSelected() : m_displayProperties.GetColorObjectLine();
    // This stroke comes after the wider mouse-over one, which therefore remains visible as a rim
    // of one pixel on each side.
    ShapePainting::Stroke(painter, BarPath(left, right, m_weight), colour, m_weight);

    // A turned view can put the left end to the right of the other, which would give the box a
    // negative width; normalizing swaps the edges back.
    const QRectF box = QRectF(QPointF(left.x(), left.y() + kLabelTop), QPointF(right.x(), right.y() + kLabelBottom))
                           .normalized();
    painter.setFont(ShapePainting::DimensionFont(m_displayProperties, false));
    painter.setPen(ToQColor(colour));
    // TextDontClip keeps the label whole when the bar is shorter than its text.
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine,
                     QString::fromStdWString(GetLabel()));
}

int CEngineDrawObjectScalebar::IsValidViewPort(QSizeF&, double, CKyPoint3D, double)
{
    return 1;
}

int CEngineDrawObjectScalebar::IsValidMultiPoints()
{
    return 0;
}

CKyRect CEngineDrawObjectScalebar::GetBoundRect()
{
    if (GetStatus() != kStatusComplete)
        return CKyRect();
    return ShapeGeometry::BoundOf(m_points);
}

int CEngineDrawObjectScalebar::HitTest(CKyPoint3DArray& region, int)
{
    // Fewer than three points enclose no area, so such a region hits nothing.
    if (GetStatus() != kStatusComplete || m_points.GetCount() == 0 || region.GetCount() < 3)
        return kHitNone;
    CKyPoint3D left;
    CKyPoint3D right;
    GetBarEnds(left, right);
    const CEngineArithmeticGeometry geometry;
    CKyPoint3DArray crossings;
    // The region is compared with the bar's ends in image pixels, so it must be given in image
    // pixels too.
    if (geometry.GetIntersectionPoint_PolygonLine(region, ShapeGeometry::Pair(left, right), crossings, 1))
        return kHitWhole;
    // A bar lying wholly inside the region crosses none of its edges, so the centre is tested as
    // well.
    return geometry.PtInPolygon(region, m_points[0]) ? kHitWhole : kHitNone;
}

int CEngineDrawObjectScalebar::Completion()
{
    if (GetPointCount() < GetCompletionPoints())
        return 0;
    // The dialog belongs to the creating status. Completing the bar again after a move does not
    // ask for the values a second time.
    if (GetPointCount() == 1 && GetStatus() == kStatusCreating) {
        auto* manager = static_cast<CEngineObjectManager*>(GetParentManager());
        CEngineDrawObjectScalebarInputDlg dialog(manager ? manager->GetParentView() : nullptr);
        const int result = dialog.DoModal();
        m_umLength = CEngineCalibrationManager::GetConvertUnit(dialog.m_dLength, dialog.m_nUnit,
                                                               CEngineCalibrationManager::kMicrometre);
        m_unit = dialog.m_nUnit;
        m_weight = dialog.m_nWeight;
        // Leaving here keeps the creating status, so the next call with one point opens the dialog
        // again, and no position is stored.
        if (result != KyUi::IDOK)
            return 0;
    }
    if (GetStatus() != kStatusMovingVertex)
        SetStatus(kStatusComplete);
    // During a move the status is not complete, so intermediate positions are not written to the
    // registry.
    if (GetStatus() == kStatusComplete) {
        // Registry failures leave the bar as it is.
        if (const std::unique_ptr<CKyRegistryKey> key = CEngineDrawObjectScalebarInputDlg::OpenRegistryKey(true)) {
            key->WriteBinary(L"LastPosition.X", RegistryDouble::ToBytes(m_points[0].x));
            key->WriteBinary(L"LastPosition.Y", RegistryDouble::ToBytes(m_points[0].y));
        }
    }
    return 1;
}

int CEngineDrawObjectScalebar::GetCompletionPoints()
{
    return 1;
}

CEngineDrawObjectBase* CEngineDrawObjectScalebar::AllocateObject(int copy)
{
    auto* bar = new CEngineDrawObjectScalebar();
    if (copy) {
        bar->CloneFrom(*this);
        // The bar's own values are copied one by one beside CloneFrom; a field added to this class
        // needs a line here too if copies are to have it.
        bar->m_umLength = m_umLength;
        bar->m_unit = m_unit;
        bar->m_weight = m_weight;
    }
    return bar;
}
