// The image-tiling layer tool: where tiles are drawn and in which order, the
// drag and the arrow keys through the input manager with their callbacks, and
// the changes of the tile list.

#include "Engine/Input/EngineInputObjectImageTilingObjectLayer.h"

#include "tests/Engine/Input/EdgeToolTestSupport.h"
#include "tests/Engine/Input/InputTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using EdgeToolTest::DrawOnWhite;
using EdgeToolTest::White;

using Layer = CEngineInputObjectImageTilingObjectLayer;

// The fill colours used here are opaque, so any blending found in a drawn picture comes from the
// layer and not from the tile.
QImage Tile(int width, int height, QColor colour)
{
    QImage tile(width, height, QImage::Format_ARGB32_Premultiplied);
    tile.fill(colour);
    return tile;
}

// sendEvent delivers before it returns and takes no ownership, so the event can live on the stack
// and callers can check the result at once.
void Key(QWidget& view, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// The release matters even when the press moves nothing: it alone still reports code 1.
void Press(QWidget& view, int key)
{
    Key(view, QEvent::KeyPress, key);
    Key(view, QEvent::KeyRelease, key);
}

TEST(EngineInputImageTilingLayerTest, TilesAreDrawnHalfTransparentAroundTheirCentres)
{
    Layer layer;
    CKyPoint3D position(500, 400, 0);
    layer.AddLayer(Tile(200, 100, Qt::red), &position);
    EXPECT_TRUE(White(DrawOnWhite(layer, 0.5, CKyPoint3D(10, 20, 0)), 260, 220)) << "nothing before the image size";

    // Position (500, 400) at zoom 0.5 plus origin (10, 20) gives the centre (260, 220); the 200 x
    // 100 tile shrinks to 100 x 50 around it.
    layer.SetImgSize(CKyRect(0, 0, 1000, 800));
    // Into (210, 195) to (310, 245).
    const QImage image = DrawOnWhite(layer, 0.5, CKyPoint3D(10, 20, 0));
    // The right and bottom edges are exclusive, so the last covered pixel is (309, 244).
    for (const auto& [x, y] : {std::pair{210, 195}, std::pair{309, 244}, std::pair{260, 220}}) {
        const QColor c = image.pixelColor(x, y);
        EXPECT_EQ(c.red(), 255) << x << ", " << y;
        EXPECT_NEAR(c.green(), 128, 1) << "half over white";
        EXPECT_NEAR(c.blue(), 128, 1);
    }
    // One pixel beyond each of the four sides must still be white.
    for (const auto& [x, y] : {std::pair{209, 220}, std::pair{310, 220}, std::pair{260, 194}, std::pair{260, 245}})
        EXPECT_TRUE(White(image, x, y)) << x << ", " << y;

    // The rectangle's centre is where position (0, 0) of a centred view lands.
    layer.SetImgSize(CKyRect(-500, -400, 500, 400));
    // Positions count from the rectangle's top left corner: (0 + 500) * 0.5 + 10 = 260 and (0 +
    // 400) * 0.5 + 20 = 220, the same pixel as before.
    CKyPoint3D centred(0, 0, 0);
    // Inserting at 0 pushes the old tile to index 1, where the next call removes it, so only the
    // new tile can colour the pixel.
    layer.InsertImage(0, Tile(200, 100, Qt::red), &centred);
    layer.RemoveImage(1);
    EXPECT_EQ(layer.GetLayerCount(), 1);
    EXPECT_FALSE(White(DrawOnWhite(layer, 0.5, CKyPoint3D(10, 20, 0)), 260, 220));
}

TEST(EngineInputImageTilingLayerTest, TheFirstTileEndsOnTop)
{
    Layer layer;
    layer.SetImgSize(CKyRect(0, 0, 100, 100));
    CKyPoint3D a(50, 50, 0);
    CKyPoint3D b(50, 50, 0);
    layer.AddLayer(Tile(20, 20, Qt::red), &a);
    layer.AddLayer(Tile(20, 20, Qt::blue), &b);
    // Drawing runs from the last tile to the first. The opposite order would give red 128 and blue
    // 191; green is 64 either way and can't tell the two apart.
    const QColor c = DrawOnWhite(layer, 1.0, CKyPoint3D()).pixelColor(50, 50);
    // Red at half over blue at half over white.
    EXPECT_NEAR(c.red(), 191, 2);
    EXPECT_NEAR(c.green(), 64, 2);
    EXPECT_NEAR(c.blue(), 128, 2);
}

// A view with a layer of two tiles over a 200 x 150 picture.
struct TilingScene
{
    // Both records are already initialised when this body runs. The layer keeps their addresses
    // and writes moves into them, so tests read the results straight from first and second.
    TilingScene()
    {
        scene.tool.SetImgSize(CKyRect(0, 0, 200, 150));
        scene.tool.AddLayer(Tile(40, 30, Qt::red), &first);
        scene.tool.AddLayer(Tile(40, 30, Qt::blue), &second);
    }

    EdgeToolTest::Scene<Layer> scene{nullptr, 200, 150};
    CKyPoint3D first{50, 50, 0};
    CKyPoint3D second{120, 90, 0};
};

TEST(EngineInputImageTilingLayerTest, ADragMovesTheSelectedTileAndCallsBack)
{
    TilingScene s;
    s.scene.view.Drag(100, 100, 103, 98);
    EXPECT_TRUE(s.scene.codes.empty()) << "no tile selected: nothing moves";
    EXPECT_EQ(s.first, CKyPoint3D(50, 50, 0));

    s.scene.tool.SelectLayer(1);
    s.scene.view.Drag(100, 100, 103, 98);
    // The drag's offset (3, -2) is added to the record: 120 + 3 and 90 - 2.
    EXPECT_EQ(s.second, CKyPoint3D(123, 88, 0));
    EXPECT_EQ(s.first, CKyPoint3D(50, 50, 0));
    // Down, two moves, then the release.
    EXPECT_EQ(s.scene.codes, (std::vector<int>{0, 0, 0, 1}));

    // A selection that names no tile moves nothing.
    s.scene.codes.clear();
    // Two tiles have indices 0 and 1, so 2 is just past the end.
    s.scene.tool.SelectLayer(2);
    s.scene.view.Drag(100, 100, 110, 110);
    Press(s.scene.view, Qt::Key_Right);
    EXPECT_EQ(s.second, CKyPoint3D(123, 88, 0));
    EXPECT_EQ(s.first, CKyPoint3D(50, 50, 0));
    // The drag reports nothing, not even its release, when there is no tile to move.
    EXPECT_EQ(s.scene.codes, (std::vector<int>{1})) << "only the key-up";
}

TEST(EngineInputImageTilingLayerTest, ArrowKeysStepOneOrTenWithShift)
{
    TilingScene s;
    Press(s.scene.view, Qt::Key_Left);
    EXPECT_EQ(s.first, CKyPoint3D(50, 50, 0)) << "no tile selected";
    EXPECT_EQ(s.scene.codes, (std::vector<int>{1}));

    s.scene.codes.clear();
    s.scene.tool.SelectLayer(0);
    Press(s.scene.view, Qt::Key_Left);
    Press(s.scene.view, Qt::Key_Up);
    Press(s.scene.view, Qt::Key_Down);
    Press(s.scene.view, Qt::Key_Down);
    // Left takes x from 50 to 49; one Up and two Downs take y through 49 and 50 to 51.
    EXPECT_EQ(s.first, CKyPoint3D(49, 51, 0));
    {
        // Key sends its events without modifiers, so Shift reaches the layer through this key
        // state, which lasts only for the block.
        const InputTest::ScopedKeyState shift({KyUi::VK_SHIFT});
        Press(s.scene.view, Qt::Key_Right);
    }
    EXPECT_EQ(s.first, CKyPoint3D(59, 51, 0));
    Press(s.scene.view, Qt::Key_A);
    EXPECT_EQ(s.first, CKyPoint3D(59, 51, 0)) << "other keys move nothing";
    // Five arrow presses give 0 for the move and 1 for the release; the A key adds only its
    // release.
    EXPECT_EQ(s.scene.codes, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1}));
}

TEST(EngineInputImageTilingLayerTest, TheListGrowsAndEmpties)
{
    Layer layer;
    layer.SetImgSize(CKyRect(0, 0, 100, 100));
    CKyPoint3D a(50, 50, 0);
    CKyPoint3D b(20, 20, 0);
    layer.AddLayer(Tile(10, 10, Qt::red), &a);
    layer.InsertImage(0, Tile(10, 10, Qt::blue), &b);
    // An index equal to the count appends. The red and green tiles now share record a.
    layer.InsertImage(2, Tile(10, 10, Qt::green), &a);
    EXPECT_EQ(layer.GetLayerCount(), 3);
    // Insertion accepts indices up to the count, removal only those below it; a refused call
    // leaves the list as it was.
    EXPECT_THROW(layer.InsertImage(4, Tile(10, 10, Qt::red), &a), std::invalid_argument);
    EXPECT_THROW(layer.RemoveImage(3), std::invalid_argument);
    EXPECT_EQ(layer.GetLayerCount(), 3);
    // Only the blue tile, centred on b, reaches this pixel.
    EXPECT_FALSE(White(DrawOnWhite(layer, 1.0, CKyPoint3D()), 20, 20));

    // Index -1 removes all the tiles at once.
    layer.RemoveImage(-1);
    EXPECT_EQ(layer.GetLayerCount(), 0);
    EXPECT_TRUE(White(DrawOnWhite(layer, 1.0, CKyPoint3D()), 20, 20));
    EXPECT_TRUE(White(DrawOnWhite(layer, 1.0, CKyPoint3D()), 50, 50));
    EXPECT_EQ(a, CKyPoint3D(50, 50, 0)) << "the records stay the caller's";

    // The caller owns the new object, and the type check backs the downcast below.
    std::unique_ptr<CEngineDrawObjectBase> other(layer.AllocateObject(1));
    EXPECT_EQ(other->GetType(), Layer::kType);
    EXPECT_EQ(static_cast<Layer*>(other.get())->GetLayerCount(), 0);
}

} // namespace
