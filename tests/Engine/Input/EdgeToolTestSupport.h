#pragma once
// Helpers of the edge-tool tests: the process's input properties restored
// after a test, a host view over a picture with one tool selected and its
// callback codes recorded (also in live video with a turned camera), and a
// tool drawn alone.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Foundation/EngineInputProperties.h"
#include "Engine/Input/EngineInputObjectBase.h"
#include "tests/Engine/Draw/DrawTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QTest>
#include <cmath>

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

// A view over a picture with the tool selected, its callback codes recorded
// (the picture goes to tools that take one).
template <class Tool> struct Scene
{
    explicit Scene(CKyImage* image = nullptr, int width = kWidth, int height = kHeight) : view(width, height)
    {
        view.input.SelectInputObject(&tool);
        if constexpr (requires { tool.SetImage(image); })
            tool.SetImage(image);
        tool.SetInputDataUpdateCallBack([this](int code) { codes.push_back(code); });
    }
    ~Scene() { view.input.UnSelectInputObject(); }

    InputTest::HostView view;
    Tool tool;
    std::vector<int> codes;
};

// The tool drawn alone on the background at the zoom, image point `origin` at (0, 0).
inline QImage DrawOn(CEngineInputObjectBase& tool, const QColor& background, int width, int height, double zoom,
                     const CKyPoint3D& origin)
{
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    target.fill(background);
    QPainter painter(&target);
    tool.Draw(painter, zoom, origin, 0.0, 0);
    painter.end();
    return target;
}

// The tool drawn alone on black at zoom 1, image pixel (0, 0) at (0, 0).
inline QImage DrawAlone(CEngineInputObjectBase& tool, int width = kWidth, int height = kHeight)
{
    return DrawOn(tool, Qt::black, width, height, 1.0, CKyPoint3D());
}

// The tool drawn alone on white, 400 x 300.
inline QImage DrawOnWhite(CEngineInputObjectBase& tool, double zoom, const CKyPoint3D& origin)
{
    return DrawOn(tool, Qt::white, 400, 300, zoom, origin);
}

inline bool White(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::white);
}

// A tool in a host view in live video: the stage at (100, 50) pixels and 12 um
// high, the camera turned by the angle.
template <class Tool> struct LiveScene : Scene<Tool>
{
    LiveScene(CKyImage* image, double angle)
        : Scene<Tool>(image), calibration(1.0, CEngineCalibrationManager::kMicrometre, angle)
    {
        this->view.input.SetCounterDRO(100, 50, 12, CEngineCalibrationManager::kMicrometre);
        this->view.input.SetLiveVideoView(1);
    }
    ~LiveScene() { this->view.input.SetLiveVideoView(0); }

    // Clicks at tool points (the view's live origin puts the stage at the client centre).
    void ClickAt(double x, double y)
    {
        QTest::mouseClick(&this->view, Qt::LeftButton, {},
                          QPoint(int(std::lround(InputTest::kClientWidth / 2 + x - 100)),
                                 int(std::lround(InputTest::kClientHeight / 2 + y - 50))));
    }

    DrawTest::ScopedCalibration calibration;
};

inline bool Black(const QColor& c)
{
    return c.red() < 20 && c.green() < 20 && c.blue() < 20;
}

} // namespace EdgeToolTest
