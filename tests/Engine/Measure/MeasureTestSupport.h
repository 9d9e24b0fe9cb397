#pragma once
// Helpers of the measurement tests: an alignment of a view while it lives,
// the result properties of a kind, measurements made from vertices, and the
// extent of a colour in a rendered image.

#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Foundation/EngineAlignmentDataManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineMeasureResultProperties.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <vector>

namespace MeasureTest {

// The current alignment of a view while this lives.
class ScopedAlignment
{
public:
    ScopedAlignment(void* view, double angle, CKyPoint3D centre, CKyPoint3D pivot) : m_view(view)
    {
        CEngineAlignmentData record;
        record.SetAngle(angle);
        record.SetCenter(centre);
        record.SetRotatePivot(pivot);
        EngineAlignmentDataManager()->AddAlignment(view, record, 1);
    }
    ~ScopedAlignment() { EngineAlignmentDataManager()->RemoveMap(m_view); }
    ScopedAlignment(const ScopedAlignment&) = delete;
    ScopedAlignment& operator=(const ScopedAlignment&) = delete;

private:
    void* m_view;
};

inline CEngineMeasureResultProperties& ResultProperties(int typeId)
{
    CEngineMeasureResultProperties* properties =
        EngineApplicationManager()->GetEngineMeasureResultShowPropertiesPtr(typeId);
    EXPECT_NE(properties, nullptr) << typeId;
    return *properties;
}

// New measurements of the kind show their label and list these results.
inline void ShowResults(int typeId, std::initializer_list<int> resultTypes)
{
    CEngineMeasureResultProperties& properties = ResultProperties(typeId);
    properties.SetShow(1);
    for (int type : resultTypes)
        properties.SetBoolProperty(type, 1);
}

// A measurement with these vertices in the manager (none: in no manager),
// completed when asked.
template <typename Shape>
std::unique_ptr<Shape> Make(std::initializer_list<CKyPoint3D> points, CEngineObjectManager* manager = nullptr,
                            bool complete = true)
{
    auto shape = std::make_unique<Shape>();
    shape->SetParentManager(manager);
    for (CKyPoint3D point : points)
        shape->AddPoint(point);
    if (complete) {
        EXPECT_EQ(shape->Completion(), 1);
    }
    return shape;
}

// The raw value of a result; NaN when the measurement holds none.
inline double Raw(const CEngineMeasureObjectBase& measure, int type)
{
    CEngineMeasureValueSet value;
    if (!measure.GetResultValue(type, value))
        return std::nan("");
    return value.GetDoubleValue(0, nullptr);
}

// The result types a measurement holds, in list order.
inline std::vector<int> TypesOf(const CEngineMeasureObjectBase& measure)
{
    std::vector<int> types;
    CEngineMeasureValueSet value;
    for (int i = 0; measure.GetResultValueIndex(i, value); ++i)
        types.push_back(value.GetResultType());
    return types;
}

// A draw object that is also a measurement, of any kind id.
class KindObject : public CEngineDrawObjectPoint, public CEngineMeasureObjectBase
{
public:
    explicit KindObject(int type) { SetType(type); }
};

inline CKyPoint3D LabelPoint(CEngineMeasureObjectBase& measure, int index)
{
    CKyPoint3D point(std::nan(""), std::nan(""), 0.0);
    measure.GetResultDisplayPtr()->GetPoint(index, point);
    return point;
}

// The smallest rectangle holding every pixel within the tolerance of the colour.
inline QRect ExtentOf(const QImage& image, const QColor& colour, int tolerance = 3)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                extent = extent.united(QRect(x, y, 1, 1));
        }
    return extent;
}

} // namespace MeasureTest
