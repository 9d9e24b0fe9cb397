#pragma once
// Helpers of the input tests: a host view wired as a host wires its input
// manager and fed real Qt events, an owner window that counts the selection
// messages, a tool that records its calls, the live key state, and frames in
// the frame-buffer form.

#include "Engine/Draw/EngineDrawManager.h"
#include "Engine/Draw/EngineObjectManager.h"
#include "Engine/Draw/EngineOffsetManager.h"
#include "Engine/Draw/EngineZoomManager.h"
#include "Engine/Draw/FrameConverter.h"
#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Input/EngineInputManager.h"
#include "Engine/Input/EngineInputObjectBase.h"
#include "Engine/Input/InputEventForwarding.h"
#include "Platform/Ui/KyInputKeys.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace InputTest {

// Client 400 x 300 and image 200 x 150 at zoom 1: image pixel (0, 0) lies at
// client (100, 75).
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 300;
constexpr int kImageWidth = 200;
constexpr int kImageHeight = 150;

// A view that owns its draw, zoom, offset, object and input managers and
// forwards its events to the input manager, wired as the typical host does.
class HostView : public QWidget
{
public:
    explicit HostView(int imageWidth = kImageWidth, int imageHeight = kImageHeight)
    {
        resize(kClientWidth, kClientHeight);
        InputEventForwarding::PrepareHost(*this);
        draw.Create(this);
        draw.SetZoomManager(&zoom);
        draw.SetOffsetManager(&offset);
        draw.AddObjectManager(&objects);
        objects.SetImgWidth(imageWidth);
        objects.SetImgHeight(imageHeight);
        input.SetOffsetManager(&offset);
        input.SetZoomManager(&zoom);
        input.SetClientSize(QSizeF(kClientWidth, kClientHeight));
        input.SetImageSize(QSizeF(imageWidth, imageHeight));
        input.SetImgWidth(imageWidth);
        input.SetImgHeight(imageHeight);
        input.AddObjectManager(&objects);
        draw.AddObjectManager(&input);
        // A dark frame of the image size: the draw manager renders once it has one.
        if (imageWidth > 0 && imageHeight > 0) {
            const int64_t stride = FrameConverter::RowStride(imageWidth, 24);
            std::vector<unsigned char> frame(static_cast<std::size_t>(stride * imageHeight), 16);
            draw.UpdateBitmap(imageWidth, imageHeight, 24, frame.data(), 0);
        }
        show();
    }
    ~HostView() override
    {
        input.UnSelectInputObject();
        objects.RemoveAll(1);
    }

    // The client point over an image point (zoom and offsets as set, no live video).
    QPoint ClientPoint(double x, double y)
    {
        const double z = zoom.GetZoomRatio();
        const double originX = offset.GetScrollOffsetX() + kClientWidth * 0.5 - z * input.GetImageSize().width() * 0.5;
        const double originY =
            offset.GetScrollOffsetY() + kClientHeight * 0.5 - z * input.GetImageSize().height() * 0.5;
        return QPoint(static_cast<int>(std::lround(originX + z * x)), static_cast<int>(std::lround(originY + z * y)));
    }

    void MoveTo(double x, double y) { QTest::mouseMove(this, ClientPoint(x, y)); }
    void Press(double x, double y, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(this, button, modifiers, ClientPoint(x, y));
    }
    void Release(double x, double y, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseRelease(this, button, modifiers, ClientPoint(x, y));
    }
    void Click(double x, double y, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(this, Qt::LeftButton, modifiers, ClientPoint(x, y));
    }
    void Drag(double fromX, double fromY, double toX, double toY)
    {
        Press(fromX, fromY);
        QTest::mouseMove(this, ClientPoint((fromX + toX) / 2, (fromY + toY) / 2));
        QTest::mouseMove(this, ClientPoint(toX, toY));
        Release(toX, toY);
    }

    QImage Render()
    {
        EXPECT_EQ(draw.Render(0, 1, nullptr, 0), CEngineDrawManager::kResultOk);
        return draw.GetRenderTargetImage();
    }

    CEngineZoomManager zoom;
    CEngineOffsetManager offset;
    CEngineObjectManager objects;
    CEngineInputManager input;
    CEngineDrawManager draw;

protected:
    bool event(QEvent* event) override
    {
        if (InputEventForwarding::Forward(input, *this, *event))
            return true;
        return QWidget::event(event);
    }
};

// The window told of selection changes: it counts each message and reads the
// selection back, as a receiver does.
class OwnerWindow : public QWidget
{
public:
    explicit OwnerWindow(CEngineInputManager& input) : m_input(input) {}

    int selects = 0;
    int unselects = 0;
    std::vector<std::size_t> selectionSizes;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != KyUi::KyMessageEvent::EventType())
            return QWidget::event(event);
        auto* message = static_cast<KyUi::KyMessageEvent*>(event);
        EXPECT_EQ(message->WParam(), 0u);
        EXPECT_EQ(message->LParam(), 0);
        if (message->Message() == CEngineInputManager::SelectDrawObjectMessage())
            ++selects;
        else if (message->Message() == CEngineInputManager::UnSelectDrawObjectMessage())
            ++unselects;
        std::vector<CEngineDrawObjectBase*> selection;
        m_input.GetSelectedObjectArray(selection);
        selectionSizes.push_back(selection.size());
        return true;
    }

private:
    CEngineInputManager& m_input;
};

// One call a tool received.
struct ToolCall
{
    std::string handler;
    uint32_t flags = 0;
    CKyPoint3D point;
    double zoom = 0.0;
    uint32_t character = 0;
    uint32_t repeatCount = 0;
};

// A tool that records every event and Draw call.
class SpyTool : public CEngineInputObjectBase
{
public:
    std::vector<ToolCall> calls;
    int draws = 0;

    CEngineDrawObjectBase* AllocateObject(int) override { return new SpyTool(); }
    void Draw(QPainter&, double zoom, CKyPoint3D origin, double, int) override
    {
        ++draws;
        lastDrawZoom = zoom;
        lastDrawOrigin = origin;
    }
    void OnMouseMove(uint32_t f, CKyPoint3D& p, double z) override { Record("OnMouseMove", f, p, z); }
    void OnLButtonDown(uint32_t f, CKyPoint3D& p, double z) override { Record("OnLButtonDown", f, p, z); }
    void OnLButtonDblClk(uint32_t f, CKyPoint3D& p, double z) override { Record("OnLButtonDblClk", f, p, z); }
    void OnLButtonUp(uint32_t f, CKyPoint3D& p, double z) override { Record("OnLButtonUp", f, p, z); }
    void OnRButtonDown(uint32_t f, CKyPoint3D& p, double z) override { Record("OnRButtonDown", f, p, z); }
    void OnRButtonDblClk(uint32_t f, CKyPoint3D& p, double z) override { Record("OnRButtonDblClk", f, p, z); }
    void OnRButtonUp(uint32_t f, CKyPoint3D& p, double z) override { Record("OnRButtonUp", f, p, z); }
    void OnKeyDown(uint32_t c, uint32_t r, uint32_t f) override { calls.push_back({"OnKeyDown", f, {}, 0.0, c, r}); }
    void OnKeyUp(uint32_t c, uint32_t r, uint32_t f) override { calls.push_back({"OnKeyUp", f, {}, 0.0, c, r}); }

    std::vector<std::string> Handlers() const
    {
        std::vector<std::string> names;
        for (const ToolCall& call : calls)
            names.push_back(call.handler);
        return names;
    }

    double lastDrawZoom = 0.0;
    CKyPoint3D lastDrawOrigin;

private:
    void Record(const char* name, uint32_t flags, const CKyPoint3D& point, double zoom)
    {
        calls.push_back({name, flags, point, zoom, 0, 0});
    }
};

// The live key state while this lives: the listed virtual keys are down.
class ScopedKeyState
{
public:
    explicit ScopedKeyState(std::set<uint32_t> down = {}) : m_down(std::make_shared<std::set<uint32_t>>(down))
    {
        KyUi::SetKeyStateHook([state = m_down](int key) -> int16_t {
            return state->count(static_cast<uint32_t>(key)) ? KyUi::kKeyDown : 0;
        });
    }
    ~ScopedKeyState() { KyUi::SetKeyStateHook({}); }
    ScopedKeyState(const ScopedKeyState&) = delete;
    ScopedKeyState& operator=(const ScopedKeyState&) = delete;

    void Set(std::set<uint32_t> down) { *m_down = std::move(down); }

private:
    std::shared_ptr<std::set<uint32_t>> m_down;
};

// A frame in the frame-buffer form (rows bottom-up, padded to 4 bytes) whose
// picture columns from stepColumn on are bright: a vertical edge between
// columns stepColumn - 1 and stepColumn.
struct StepFrame
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    std::vector<unsigned char> bytes;

    std::size_t Size() const { return bytes.size(); }
};

inline StepFrame MakeStepFrame(int width, int height, int bitsPerPixel, int stepColumn, unsigned char dark = 40,
                               unsigned char bright = 200)
{
    StepFrame frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = bitsPerPixel;
    const int64_t stride = FrameConverter::RowStride(width, bitsPerPixel);
    frame.bytes.assign(static_cast<std::size_t>(stride * height), 0);
    const int pixelBytes = bitsPerPixel / 8;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < pixelBytes; ++b)
                frame.bytes[static_cast<std::size_t>(row * stride + x * pixelBytes + b)] = x >= stepColumn ? bright : dark;
    return frame;
}

} // namespace InputTest
