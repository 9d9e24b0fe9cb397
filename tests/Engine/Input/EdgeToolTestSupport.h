#pragma once
// Helpers of the edge-tool tests: the process's input properties restored
// after a test, a host view over a picture with one tool selected and its
// callback codes recorded, and a tool drawn alone.

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EngineInputObjectBase.h"
#include "Engine/Input/EngineInputProperties.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <vector>

namespace EdgeToolTest {

constexpr int kWidth = 240;
constexpr int kHeight = 200;

inline CEngineInputProperties& Properties()
{
    return *EngineApplicationManager()->GetEngineInputPropertiesPtr();
}

// The input properties as they were when this was made, restored when it goes.
class ScopedProperties
{
public:
    ScopedProperties() : m_saved(Properties()) {}
    ~ScopedProperties() { Properties() = m_saved; }
    ScopedProperties(const ScopedProperties&) = delete;
    ScopedProperties& operator=(const ScopedProperties&) = delete;

private:
    CEngineInputProperties m_saved;
};

inline int Cursor()
{
    return EngineApplicationManager()->GetCursor();
}

// A view over a picture with the tool selected, its callback codes recorded.
template <class Tool> struct Scene
{
    explicit Scene(CKyImage* image = nullptr, int width = kWidth, int height = kHeight) : view(width, height)
    {
        view.input.SelectInputObject(&tool);
        tool.SetImage(image);
        tool.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    ~Scene() { view.input.UnSelectInputObject(); }

    InputTest::HostView view;
    Tool tool;
    std::vector<int> codes;
};

// The tool drawn alone on black at zoom 1, image pixel (0, 0) at (0, 0).
inline QImage DrawAlone(CEngineInputObjectBase& tool, int width = kWidth, int height = kHeight)
{
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    tool.Draw(painter, 1.0, CKyPoint3D(), 0.0, 0);
    painter.end();
    return target;
}

inline bool Black(const QColor& c)
{
    return c.red() < 20 && c.green() < 20 && c.blue() < 20;
}

} // namespace EdgeToolTest
