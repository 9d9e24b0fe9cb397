#pragma once
// Helpers of the rendering tests: frames in memory, a view with its managers,
// a drawable that records how it was drawn, and colour comparisons.

#include "Engine/Calibration/EngineCalibrationManager.h"
#include "Engine/Draw/EngineDrawManager.h"
#include "Engine/Draw/EngineDrawObjectBase.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Draw/FrameConverter.h"
#include "tests/Support/VirtualSlots.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace DrawTest {

// A frame of rows stride bytes apart; pixel(x, row) writes one pixel of memory row row.
struct Frame
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    int64_t stride = 0;
    std::vector<unsigned char> bytes;

    unsigned char* Pixel(int x, int row)
    {
        return bytes.data() + row * stride + static_cast<int64_t>(x) * (bitsPerPixel / 8);
    }
};

inline Frame MakeFrame(int width, int height, int bitsPerPixel, unsigned char padding = 0xAB)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = bitsPerPixel;
    frame.stride = FrameConverter::RowStride(width, bitsPerPixel);
    frame.bytes.assign(static_cast<std::size_t>(frame.stride * height), padding);
    return frame;
}

// A 24-bit frame whose memory rows before split are one colour and the rest another.
inline Frame MakeSplitFrame(int width, int height, int split, QColor first, QColor rest)
{
    Frame frame = MakeFrame(width, height, 24);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const QColor& c = row < split ? first : rest;
            unsigned char* p = frame.Pixel(x, row);
            p[0] = static_cast<unsigned char>(c.blue());
            p[1] = static_cast<unsigned char>(c.green());
            p[2] = static_cast<unsigned char>(c.red());
        }
    return frame;
}

inline Frame MakeSolidFrame(int width, int height, QColor colour)
{
    return MakeSplitFrame(width, height, height, colour, colour);
}

inline ::testing::AssertionResult ColourNear(const QColor& actual, const QColor& expected, int tolerance = 1)
{
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                      std::abs(actual.green() - expected.green()) <= tolerance &&
                      std::abs(actual.blue() - expected.blue()) <= tolerance &&
                      std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.red() << ", " << actual.green() << ", "
                                         << actual.blue() << ", " << actual.alpha() << "), expected ("
                                         << expected.red() << ", " << expected.green() << ", " << expected.blue()
                                         << ", " << expected.alpha() << ")";
}

inline QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// A view of a given client size with its draw, zoom, offset and object managers,
// wired as a host view wires them.
struct View
{
    explicit View(int width = 400, int height = 300)
    {
        window.resize(width, height);
        draw.Create(&window);
        draw.SetZoomManager(&zoom);
        draw.SetOffsetManager(&offset);
        draw.AddObjectManager(&objects);
    }
    ~View() { objects.RemoveAll(1); }

    int Upload(Frame& frame, int topDown = 0)
    {
        return draw.UpdateBitmap(frame.width, frame.height, frame.bitsPerPixel, frame.bytes.data(), topDown);
    }
    QImage RenderImage(int renderType = 0, int drawObjects = 1, uint32_t flags = 0)
    {
        EXPECT_EQ(draw.Render(renderType, drawObjects, nullptr, flags), CEngineDrawManager::kResultOk);
        return draw.GetRenderTargetImage();
    }

    QWidget window;
    CEngineZoomManager zoom;
    CEngineOffsetManager offset;
    CEngineObjectManager objects;
    CEngineDrawManager draw;
};

// What a drawable was drawn with.
struct DrawCall
{
    double zoom = 0.0;
    CKyPoint3D origin;
    double angle = 0.0;
    int renderType = -1;
};

// A drawable that fills a square of its own colour about its first point and
// records every call.
class RecordingObject : public CEngineDrawObjectBase
{
public:
    explicit RecordingObject(QColor colour = Qt::red, double half = 2.0, std::vector<DrawCall>* calls = nullptr)
        : m_colour(colour), m_half(half), m_calls(calls)
    {
        SetType(777);
    }
    RecordingObject(const RecordingObject&) = default;
    ~RecordingObject() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    void CountDestructionIn(int* counter) { m_destroyed = counter; }

    void Draw(QPainter& painter, double zoom, CKyPoint3D origin, double angle, int renderType) override
    {
        if (m_calls)
            m_calls->push_back({zoom, origin, angle, renderType});
        CKyPoint3D p;
        if (!GetPoint(0, p))
            return;
        const QPointF at(p.x * zoom + origin.x, p.y * zoom + origin.y);
        painter.fillRect(QRectF(at.x() - m_half, at.y() - m_half, 2 * m_half, 2 * m_half), m_colour);
    }
    int IsValidViewPort(QSizeF&, double, CKyPoint3D, double) override { return 1; }
    int IsValidMultiPoints() override { return 0; }
    int HitTest(CKyPoint3DArray&, int) override { return kHitNone; }
    int Completion() override
    {
        SetStatus(kStatusComplete);
        return 1;
    }
    int GetCompletionPoints() override { return 1; }
    CEngineDrawObjectBase* AllocateObject(int copy) override
    {
        auto* object = new RecordingObject(m_colour, m_half);
        if (copy)
            object->CloneFrom(*this);
        return object;
    }

private:
    QColor m_colour;
    double m_half;
    std::vector<DrawCall>* m_calls;
    int* m_destroyed = nullptr;
};

inline RecordingObject* NewObjectAt(double x, double y, QColor colour = Qt::red, std::vector<DrawCall>* calls = nullptr)
{
    auto* object = new RecordingObject(colour, 2.0, calls);
    CKyPoint3D p(x, y, 0.0);
    object->AddPoint(p);
    return object;
}

// A calibration node of so many micrometres per pixel (on a frame of the
// calibrated size, none by default), active in the process's store with a
// current unit and a camera angle while this lives.
class ScopedCalibration
{
public:
    ScopedCalibration(double micrometresPerPixel, int unit, double cameraAngle = 0.0, int calibratedWidth = 0,
                      int calibratedHeight = 0)
    {
        CEngineCalibrationNode node;
        node.SetMagnification(L"x10");
        node.SetUPPX(micrometresPerPixel);
        node.SetUPPY(micrometresPerPixel);
        node.SetImgWidth(calibratedWidth);
        node.SetImgHeight(calibratedHeight);
        CEngineCalibrationSet set;
        set.SetName(L"Drawing");
        set.SetCameraAngle(cameraAngle);
        set.AddNode(node);
        CEngineCalibrationManager& store = *EngineCalibrationManager();
        store.Add(set);
        EXPECT_EQ(store.SetActiveCablirationSet(L"Drawing"), 1);
        EXPECT_EQ(store.SetActiveCalibrationMagnification(L"x10"), 1);
        store.SetCurUnit(unit);
    }
    ~ScopedCalibration()
    {
        // An active set without nodes drops the current node.
        CEngineCalibrationManager& store = *EngineCalibrationManager();
        CEngineCalibrationSet none;
        none.SetName(L"None");
        store.Add(none);
        store.SetActiveCablirationSet(L"None");
        store.RemoveAll();
        store.SetCurUnit(CEngineCalibrationManager::kPixel);
    }
    ScopedCalibration(const ScopedCalibration&) = delete;
    ScopedCalibration& operator=(const ScopedCalibration&) = delete;
};

using KyTest::ExpectSlotsInOrder;
using KyTest::VirtualSlot;

} // namespace DrawTest
