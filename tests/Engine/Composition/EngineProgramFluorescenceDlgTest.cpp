// The fluorescence dialog on the offscreen platform: layers from a host's
// camera, the dye mask, the blend from the bottom up with offsets, dragging,
// the dye tree and the colour picker, layer moves and removal; the blend of
// random layers checked byte for byte against a numpy model.

#include "Engine/Composition/ColourPickerButton.h"
#include "Engine/Composition/EngineProgramFluorescenceDlg.h"
#include "Engine/Composition/EngineProgramFluorescenceView.h"
#include "Engine/Composition/FluorescenceDyes.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"
#include "tests/Engine/Composition/CompositionTestSupport.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>

using namespace CompositionTest;

namespace {

using Dialog = CEngineProgramFluorescenceDlg;

// A shown dialog whose camera hands out the pictures given to AddLayers.
struct Fixture
{
    // It is declared before the dialog and so destroyed after it, which keeps the camera alive for
    // as long as the dialog can hold its callback.
    Camera camera;
    std::unique_ptr<Dialog> dialog;

    // The callback has to be set before any Acquire click, since AddLayers puts its pictures into
    // the camera and relies on the dialog to fetch them.
    explicit Fixture(int live = 1) : dialog(std::make_unique<Dialog>(live))
    {
        dialog->SetCaptureCallBack(camera.CallBack());
        dialog->show();
        QApplication::processEvents();
    }

    // Each picture becomes the new top layer, so the first given ends at the bottom.
    void AddLayers(const std::vector<std::shared_ptr<CKyImage>>& pictures)
    {
        // Each picture is queued and acquired before the next one, so every click finds its own
        // frame waiting. This goes through the real button rather than adding layers directly.
        for (const std::shared_ptr<CKyImage>& picture : pictures) {
            camera.frames.push_back(picture);
            Click(*dialog, CompositionDialog::IDC_BUTTON_ACQUIRE);
        }
    }

    // The selection is made through the thumbnail list, as a user would make it, and then read
    // back from the dialog. A failed ASSERT here leaves only this helper; the calling test carries
    // on with the wrong layer selected.
    void Select(int layer)
    {
        dialog->GetThumbnailList()->setCurrentRow(layer);
        ASSERT_EQ(dialog->GetSelection(), layer);
    }
};

// Searches the positive entry numbers, which belong to the dyes, so a group heading is never
// returned. A missing name records a failure and returns null without stopping the test.
QTreeWidgetItem* DyeEntry(const Dialog& dialog, const QString& name)
{
    for (int number = 1; number <= FluorescenceDyes::kDyeCount; ++number) {
        QTreeWidgetItem* entry = dialog.GetDyeEntry(number);
        if (entry != nullptr && entry->text(0) == name)
            return entry;
    }
    ADD_FAILURE() << "no dye " << name.toStdString();
    return nullptr;
}

// Colours whichever layer is selected at the time, so call Select first when there are several. An
// unknown name leaves the tree alone, as DyeEntry has already recorded the failure.
void ChooseDye(Dialog& dialog, const QString& name)
{
    if (QTreeWidgetItem* entry = DyeEntry(dialog, name))
        dialog.GetDyeTree()->setCurrentItem(entry);
}

// Takes red, green, blue, the order used in the test tables, and swaps them for SolidPicture,
// which takes blue first.
std::shared_ptr<CKyImage> Solid(uint32_t width, uint32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    return SolidPicture(width, height, blue, green, red);
}

std::shared_ptr<CKyImage> Random(uint32_t width, uint32_t height, uint32_t seed)
{
    // A fresh generator for each call means a picture does not depend on how many others were
    // drawn before it, so equal seeds and sizes give the same picture again.
    std::mt19937 random(seed);
    return RandomPicture(width, height, random);
}

// A grey-palette picture with a ramp of levels.
std::shared_ptr<CKyImage> GreyRamp(uint32_t width, uint32_t height)
{
    // Eight bits per pixel, so each byte written below is a palette index, and the grey palette
    // gives it its colour.
    auto picture = std::make_shared<CKyImage>(width, height, 8, 0);
    picture->SetGrayPalette();
    // The ramp wraps at 256: at row 3, column 5 gives 115 + 123 = 238, and column 6 gives 138 +
    // 123 = 261, stored as 5. Neighbouring pixels therefore differ widely.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture->GetBits(y)[x] = uint8_t((x * 23 + y * 41) & 255);
    return picture;
}

// Compares looked-up colours instead of raw bytes, so it also works for palette pictures, where a
// byte is only an index. A picture without pixels counts as grey.
bool AllGrey(const CKyImage& picture)
{
    for (int32_t y = 0; y < int32_t(picture.GetHeight()); ++y)
        for (int32_t x = 0; x < int32_t(picture.GetWidth()); ++x) {
            const RGBQUAD c = picture.GetPixelColor(x, y, 0);
            if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue)
                return false;
        }
    return true;
}

// Here y counts from the bottom row, as in GetBits. Tests that think in rows from the top convert
// first, for example 29 - row in a picture 30 high.
RGBQUAD Pixel(const CKyImage& picture, int32_t x, int32_t y)
{
    return picture.GetPixelColor(x, y, 0);
}

// The operands are widened to int before the addition, so 255 + 254 = 509 does not wrap. The half
// is rounded down, here to 254, which the byte-exact comparisons depend on.
uint8_t Average(uint8_t a, uint8_t b)
{
    return uint8_t((a + b) / 2);
}

} // namespace

TEST(FluorescenceDialog, StartsWithoutLayersAndTheLayerControlsOff)
{
    Fixture f;
    Dialog& dialog = *f.dialog;
    EXPECT_EQ(dialog.GetLayerCount(), 0);
    EXPECT_EQ(dialog.GetSelection(), -1);
    EXPECT_FALSE(dialog.GetDyeTree()->isEnabled());
    EXPECT_FALSE(dialog.GetColourPicker()->isEnabled());
    EXPECT_FALSE(IsEnabled(dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
    EXPECT_EQ(dialog.GetColourPicker()->GetColor(), Dialog::kNoColour);
    EXPECT_EQ(dialog.GetColourPicker()->text(), QStringLiteral("None"));
    // Without layers even index 0 is out of range and must throw.
    EXPECT_THROW(dialog.CurrentLayerMix(0), std::invalid_argument);

    // The first layer is selected on arrival, and that is what turns the controls on; the test
    // selects nothing itself.
    f.AddLayers({Solid(8, 6, 1, 2, 3)});
    EXPECT_EQ(dialog.GetLayerCount(), 1);
    EXPECT_EQ(dialog.GetSelection(), 0);
    EXPECT_TRUE(dialog.GetDyeTree()->isEnabled());
    EXPECT_TRUE(dialog.GetColourPicker()->isEnabled());
    EXPECT_TRUE(IsEnabled(dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
    EXPECT_EQ(dialog.GetLayer(0).colour, Dialog::kNoColour);
    EXPECT_EQ(dialog.GetLayer(0).dyeEntry, nullptr);
    // With one layer the only valid index is 0, so these are the nearest values outside the range
    // on either side.
    EXPECT_THROW(dialog.CurrentLayerMix(1), std::invalid_argument);
    EXPECT_THROW(dialog.CurrentLayerMix(-1), std::invalid_argument);
}

// Runs each case through the whole chain: the coloured image, the composite, the view and finally
// the output picture, with the source left as it was.
TEST(FluorescenceDialog, ADyeMasksEveryPixelByBitwiseAnd)
{
    struct Case
    {
        std::array<uint8_t, 3> source;   // red, green, blue
        const char* dye;
        std::array<uint8_t, 3> coloured;
    };
    // Each channel is ANDed with the dye's own channel, not scaled by it. Lissamine Rhodamine B is
    // 248, 216, 0, so 200 & 248 = 200, 150 & 216 = 144 and 100 & 0 = 0. Indo-1 is white and keeps
    // every bit. Cy5 is 192, 32, 32 and turns 100 into 64, 32, 32.
    const Case cases[] = {
        {{200, 150, 100}, "Lissamine Rhodamine B", {200, 144, 0}},
        {{200, 150, 100}, "Indo-1", {200, 150, 100}},
        {{200, 150, 100}, "SNARF", {200, 150, 100}},
        {{200, 150, 100}, "AcGFP1", {0, 150, 0}},
        {{255, 255, 255}, "Cy5", {192, 32, 32}},
        {{100, 100, 100}, "Cy5", {64, 32, 32}},
        {{13, 77, 201}, "DsRed2 (\"RFP\")", {13, 69, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dye);
        // Every case needs its own dialog, because the Transfer click at the end accepts and hides
        // it.
        Fixture f;
        f.AddLayers({Solid(9, 5, c.source[0], c.source[1], c.source[2])});
        ChooseDye(*f.dialog, QString::fromUtf8(c.dye));
        const auto expected = Solid(9, 5, c.coloured[0], c.coloured[1], c.coloured[2]);
        EXPECT_TRUE(SamePixels(f.dialog->GetColouredImage(0), *expected));
        // One layer: the composite is its coloured image, and Send hands it over.
        EXPECT_TRUE(SamePixels(f.dialog->GetComposite(), *expected));
        EXPECT_TRUE(SamePixels(f.dialog->GetView()->GetPicture(), *expected));
        // The mask goes into a separate image. Were the source overwritten, a later change of dye
        // would start from bits already lost.
        EXPECT_TRUE(SamePixels(f.dialog->GetSourceImage(0), *Solid(9, 5, c.source[0], c.source[1], c.source[2])));
        Click(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER);
        EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(f.dialog->isVisible());
        EXPECT_TRUE(SamePixels(*f.dialog->GetOutputImage(), *expected));
    }
}

// The order matters because each step halves what lies below: the top layer counts for one half,
// the middle and bottom ones for a quarter each.
TEST(FluorescenceDialog, ThreeLayersAverageFromTheBottomUp)
{
    Fixture f;
    const auto c = Random(37, 23, 1);   // bottom
    const auto b = Random(37, 23, 2);
    const auto a = Random(37, 23, 3);   // top
    f.AddLayers({c, b, a});
    ASSERT_EQ(f.dialog->GetLayerCount(), 3);
    // Index 0 is the top layer, although it was the last one added.
    EXPECT_TRUE(SamePixels(f.dialog->GetSourceImage(0), *a));
    EXPECT_TRUE(SamePixels(f.dialog->GetSourceImage(2), *c));
    CKyImage& composite = f.dialog->GetComposite();
    ASSERT_EQ(composite.GetWidth(), 37u);
    // Walks the 37 * 3 = 111 colour bytes of each row and stops before any padding, whose content
    // is not part of the picture.
    for (uint32_t y = 0; y < 23; ++y)
        for (uint32_t x = 0; x < 37 * 3; ++x) {
            // The inner average joins the bottom and middle layers, the outer one adds the top.
            // With 0, 100 and 200 from the bottom up this gives 50, then 125; taken from the top
            // down it would give 75.
            const uint8_t expected = Average(Average(c->GetBits(y)[x], b->GetBits(y)[x]), a->GetBits(y)[x]);
            ASSERT_EQ(composite.GetBits(y)[x], expected) << "byte " << x << " of row " << y;
        }
}

TEST(FluorescenceDialog, AShiftedLayerLeavesItsOverhangOutOfTheBlend)
{
    Fixture f;
    const auto bottom = Random(40, 30, 4);
    const auto top = Random(40, 30, 5);
    f.AddLayers({bottom, top});
    f.Select(0);
    QPoint offset(10, 5);
    // A first argument of 1 applies the offset to the selected layer, while 0, used below, writes
    // the layer's present offset into the point.
    f.dialog->Dragging(1, &offset);
    EXPECT_EQ(f.dialog->GetLayer(0).offset.x, 10.0);
    EXPECT_EQ(f.dialog->GetLayer(0).offset.y, 5.0);
    QPoint read;
    f.dialog->Dragging(0, &read);
    EXPECT_EQ(read, QPoint(10, 5));

    CKyImage& composite = f.dialog->GetComposite();
    // Picture rows counted from the top: the layer is moved 10 right and 5 down.
    for (int32_t row = 0; row < 30; ++row)
        for (int32_t x = 0; x < 40; ++x) {
            const int32_t y = 29 - row;   // rows from the bottom
            const RGBQUAD below = Pixel(*bottom, x, y);
            RGBQUAD expected = below;
            // Left of column 10 and above row 5 the moved layer has no pixels, so the bottom layer
            // shows through unchanged instead of being averaged with a fill colour.
            if (x >= 10 && row >= 5) {
                // Moving down means reading a higher row of the layer, since y counts from the
                // bottom. At x = 10, row = 5, y is 24 and the pixel read is (0, 29), the layer's
                // top left corner.
                const RGBQUAD layer = Pixel(*top, x - 10, y + 5);
                // The initialiser follows the member order of RGBQUAD: blue, green, red, reserved.
                expected = RGBQUAD{Average(below.rgbBlue, layer.rgbBlue), Average(below.rgbGreen, layer.rgbGreen),
                                   Average(below.rgbRed, layer.rgbRed), 0};
            }
            ASSERT_TRUE(SameColour(Pixel(composite, x, y), expected)) << "at column " << x << ", row " << row;
        }
}

TEST(FluorescenceDialog, TheBottomLayerNeverMoves)
{
    Fixture f;
    f.AddLayers({Random(20, 10, 6), Random(20, 10, 7)});
    // A copy is needed here, because GetComposite returns a reference and comparing the composite
    // with itself later would prove nothing.
    const CKyImage before(f.dialog->GetComposite());
    f.Select(1);
    // A value the call must overwrite, so that a zero afterwards shows it was written and not
    // merely left over.
    QPoint offset(99, 99);
    f.dialog->Dragging(0, &offset);
    EXPECT_EQ(offset, QPoint(0, 0));
    // A real move is then tried on the bottom layer; both its offset and the composite have to
    // stay as they were.
    offset = QPoint(4, 3);
    f.dialog->Dragging(1, &offset);
    EXPECT_EQ(f.dialog->GetLayer(1).offset.x, 0.0);
    EXPECT_EQ(f.dialog->GetLayer(1).offset.y, 0.0);
    EXPECT_TRUE(SamePixels(f.dialog->GetComposite(), before));

    // With nothing selected the drag begins at (0, 0) too.
    Fixture empty;
    offset = QPoint(5, 5);
    empty.dialog->Dragging(0, &offset);
    EXPECT_EQ(offset, QPoint(0, 0));
}

TEST(FluorescenceDialog, LayersOfOtherSizesBlendOverTheOverlapFromTheBottomLeft)
{
    Fixture f;
    // The bottom layer alone sets the composite's size, 4 by 3. The black one on top is 2 by 5, so
    // its two extra rows are cut off and it darkens only columns 0 and 1, to (100 + 0) / 2 = 50.
    f.AddLayers({Solid(4, 3, 100, 100, 100), Solid(2, 5, 0, 0, 0)});
    CKyImage& composite = f.dialog->GetComposite();
    ASSERT_EQ(composite.GetWidth(), 4u);
    ASSERT_EQ(composite.GetHeight(), 3u);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(composite, x, y).rgbGreen, x < 2 ? 50 : 100) << x << ", " << y;
}

TEST(FluorescenceDialog, PaletteLayersKeepTheirPalette)
{
    Fixture f;
    // The grey ramp is the bottom layer, index 1, with a true-colour picture above it, so the
    // blend has to bring colours into a palette picture.
    f.AddLayers({GreyRamp(16, 12), Solid(16, 12, 240, 30, 90)});
    f.Select(1);
    ChooseDye(*f.dialog, QStringLiteral("Cy5"));
    // Cy5 has unequal channels and would tint a true-colour picture. Here the result must keep
    // eight bits and a grey palette, yet differ from the ramp.
    const CKyImage& coloured = f.dialog->GetColouredImage(1);
    EXPECT_EQ(coloured.GetBpp(), 8u);
    EXPECT_TRUE(coloured.IsGrayScale());
    EXPECT_TRUE(AllGrey(coloured)) << "a grey layer stays grey whatever its dye";
    EXPECT_FALSE(SamePixels(coloured, *GreyRamp(16, 12))) << "yet the dye changed it";
    CKyImage& composite = f.dialog->GetComposite();
    EXPECT_EQ(composite.GetBpp(), 8u);
    EXPECT_TRUE(composite.IsGrayScale());
    EXPECT_TRUE(AllGrey(composite)) << "a palette bottom layer keeps the composite's palette";
}

TEST(FluorescenceDialog, TheDyeTreeListsEveryDyeWithItsSquare)
{
    Fixture f;
    QTreeWidget* tree = f.dialog->GetDyeTree();
    const char* groups[] = {"Reactive and conjugated probes", "Alexa Fluor dyes", "Cy dyes",
                            "DyLight dyes",                   "Nucleic acid probes", "Cell function probes",
                            "Fluorescent Proteins",           "Other probes"};
    // Children per group, in the same order as the names above; they add up to the 154 checked
    // after the loop.
    const int counts[] = {23, 19, 7, 10, 18, 5, 69, 3};
    ASSERT_EQ(tree->topLevelItemCount(), 8);
    int total = 0;
    for (int g = 0; g < 8; ++g) {
        QTreeWidgetItem* root = tree->topLevelItem(g);
        EXPECT_EQ(root->text(0), QString::fromUtf8(groups[g]));
        EXPECT_EQ(root->childCount(), counts[g]);
        EXPECT_TRUE(root->isExpanded());
        // A heading carries no colour of its own, which is why choosing one takes a layer's dye
        // away.
        EXPECT_EQ(root->data(0, Dialog::kDyeColourRole).value<uint32_t>(), Dialog::kNoColour);
        EXPECT_EQ(root->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 255, 255));
        total += root->childCount();
    }
    EXPECT_EQ(total, 154);

    // Some entries with the colours as listed, the first, the quoted name and the last among them.
    struct Spot
    {
        int number;
        const char* name;
        int red, green, blue;
    };
    // Dye numbers start at 1 and run on through all groups without restarting, so a single number
    // identifies an entry in the whole tree.
    const Spot spots[] = {{1, "Hydroxycoumarin", 101, 0, 168},     {20, "Lissamine Rhodamine B", 248, 216, 0},
                          {47, "Cy5", 192, 32, 32},                {78, "Indo-1", 255, 255, 255},
                          {136, "DsRed2 (\"RFP\")", 255, 247, 0}, {151, "E2-Crimson", 255, 0, 0},
                          {154, "HyPer", 22, 255, 0}};
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.name);
        QTreeWidgetItem* entry = f.dialog->GetDyeEntry(s.number);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(0), QString::fromUtf8(s.name));
        // Red sits in the lowest byte, then green, then blue. Cy5 with 192, 32, 32 is 0xC0, 0x20,
        // 0x20 and packs to 0x002020C0.
        EXPECT_EQ(entry->data(0, Dialog::kDyeColourRole).value<uint32_t>(),
                  uint32_t(s.red) | uint32_t(s.green) << 8 | uint32_t(s.blue) << 16);
    }

    // Every square: 0 white, k dye k's colour, and the entry shows it.
    const std::vector<QImage>& squares = f.dialog->GetDyeSquares();
    // One square more than there are dyes, because index 0 is the white one.
    ASSERT_EQ(squares.size(), 155u);
    EXPECT_EQ(squares[0].pixelColor(0, 0), QColor(255, 255, 255));
    const auto dyes = FluorescenceDyes::Dyes();
    for (int k = 1; k <= 154; ++k) {
        // The table counts from 0 and the dye numbers from 1, hence k - 1 here while squares and
        // entries use k.
        const FluorescenceDye& dye = dyes[size_t(k - 1)];
        const QColor colour(dye.red, dye.green, dye.blue);
        EXPECT_EQ(squares[size_t(k)].size(), QSize(16, 16));
        EXPECT_EQ(squares[size_t(k)].pixelColor(15, 15), colour) << k;
        QTreeWidgetItem* entry = f.dialog->GetDyeEntry(k);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->text(0), QString::fromWCharArray(dye.name));
        EXPECT_EQ(entry->icon(0).pixmap(16, 16).toImage().pixelColor(3, 12), colour) << k;
    }
}

TEST(FluorescenceDialog, AGroupEntryTakesTheDyeAwayAndThePickerShowsNone)
{
    Fixture f;
    f.AddLayers({Solid(6, 4, 200, 150, 100)});
    ChooseDye(*f.dialog, QStringLiteral("Cy5"));
    EXPECT_EQ(f.dialog->GetLayer(0).colour, 0x002020C0u);
    EXPECT_EQ(f.dialog->GetColourPicker()->GetColor(), 0x002020C0u);

    // Negative numbers reach the headings; -3 gives the third one in the tree.
    QTreeWidgetItem* group = f.dialog->GetDyeEntry(-3);   // "Cy dyes"
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->text(0), QStringLiteral("Cy dyes"));
    f.dialog->GetDyeTree()->setCurrentItem(group);
    EXPECT_EQ(f.dialog->GetLayer(0).colour, Dialog::kNoColour);
    // The layer remembers the heading itself as its entry, not null, even though its colour is
    // gone.
    EXPECT_EQ(f.dialog->GetLayer(0).dyeEntry, group);
    EXPECT_EQ(f.dialog->GetColourPicker()->GetColor(), Dialog::kNoColour);
    EXPECT_EQ(f.dialog->GetColourPicker()->text(), QStringLiteral("None"));
    EXPECT_TRUE(SamePixels(f.dialog->GetComposite(), *Solid(6, 4, 200, 150, 100)));
}

TEST(FluorescenceDialog, ThePickerColoursTheSelectedLayer)
{
    Fixture f;
    f.AddLayers({Solid(6, 4, 200, 150, 100)});
    ColourPickerButton* picker = f.dialog->GetColourPicker();
    const std::vector<uint32_t>& palette = ColourPickerButton::Palette();
    // The palette has to fill whole rows of the picker's grid.
    ASSERT_EQ(palette.size() % ColourPickerButton::kPaletteColumns, 0u);
    ASSERT_GE(palette.size(), 2u * ColourPickerButton::kPaletteColumns);

    ChooseDye(*f.dialog, QStringLiteral("Lissamine Rhodamine B"));
    // Kept for comparison in every step below, since the picker changes the layer's colour but not
    // its dye entry.
    const QTreeWidgetItem* dye = f.dialog->GetLayer(0).dyeEntry;
    ASSERT_NE(dye, nullptr);

    struct Step
    {
        std::function<void()> choose;
        uint32_t colour;
    };
    // Green fills the second byte, matching QColor(0, 255, 0) chosen in the colour dialog.
    const uint32_t green = 0x0000FF00u;
    // The steps run in turn on the same layer, so each also shows that the previous colour is
    // replaced and not combined with the new one.
    const Step steps[] = {
        {[&] { picker->ChoosePaletteColour(5); }, palette[5]},
        {[&] { picker->ChooseNone(); }, Dialog::kNoColour},
        {[&] {
             // "Other" runs the colour dialog, answered here.
             auto answer = DialogTest::WhenDialogOpens([](QDialog& dialog) {
                 // Only a colour dialog is answered; the cast gives null for any other kind, which
                 // is then left alone.
                 if (auto* colours = qobject_cast<QColorDialog*>(&dialog)) {
                     colours->setCurrentColor(QColor(0, 255, 0));
                     dialog.accept();
                 }
             });
             // The answer has to be in place before this call, as the checks right after it
             // already expect the colour chosen in the dialog.
             picker->ChooseOther();
         },
         green},
    };
    for (const Step& step : steps) {
        step.choose();
        const uint32_t colour = step.colour;
        SCOPED_TRACE(testing::Message() << std::hex << colour);
        EXPECT_EQ(f.dialog->GetLayer(0).colour, colour);
        EXPECT_EQ(picker->GetColor(), colour);
        EXPECT_EQ(f.dialog->GetLayer(0).dyeEntry, dye) << "the dye entry stays as it was";
        // No colour counts as 255 in each channel, a mask that keeps every bit. Otherwise the
        // casts cut out one byte each: for 0x0000FF00 they give 0, 255, 0, and the picture becomes
        // 0, 150, 0.
        const uint8_t r = colour == Dialog::kNoColour ? 255 : uint8_t(colour);
        const uint8_t g = colour == Dialog::kNoColour ? 255 : uint8_t(colour >> 8);
        const uint8_t b = colour == Dialog::kNoColour ? 255 : uint8_t(colour >> 16);
        EXPECT_TRUE(SamePixels(f.dialog->GetComposite(), *Solid(6, 4, 200 & r, 150 & g, 100 & b)));
    }

    // Without layers the picker changes nothing.
    Fixture empty;
    // The picker is disabled while there are no layers, so it is enabled by hand to let the choice
    // reach a dialog that has nothing to colour.
    empty.dialog->GetColourPicker()->setEnabled(true);
    empty.dialog->GetColourPicker()->ChoosePaletteColour(3);
    EXPECT_EQ(empty.dialog->GetLayerCount(), 0);
}

TEST(FluorescenceDialog, SelectingALayerShowsItsDye)
{
    Fixture f;
    f.AddLayers({Solid(6, 4, 1, 1, 1), Solid(6, 4, 2, 2, 2)});
    // Each layer gets a different dye, so going back to layer 1 has to change both the tree and
    // the picker.
    f.Select(1);
    ChooseDye(*f.dialog, QStringLiteral("DAPI"));
    f.Select(0);
    ChooseDye(*f.dialog, QStringLiteral("mCherry"));
    f.Select(1);
    EXPECT_EQ(f.dialog->GetDyeTree()->currentItem(), DyeEntry(*f.dialog, QStringLiteral("DAPI")));
    // DAPI is 0, 77, 255, which packs to 0x00FF4D00 with red in the lowest byte.
    EXPECT_EQ(f.dialog->GetColourPicker()->GetColor(), 0x00FF4D00u);
    // Showing the dye chooses nothing: the layer keeps its own.
    EXPECT_EQ(f.dialog->GetLayer(1).colour, 0x00FF4D00u);
    // Had moving the tree's current item counted as a choice, layer 0 could have lost mCherry,
    // 0x000089FF, when the selection changed.
    EXPECT_EQ(f.dialog->GetLayer(0).colour, 0x000089FFu);

    // A new layer has no dye until one is chosen.
    f.AddLayers({Solid(6, 4, 3, 3, 3)});
    EXPECT_EQ(f.dialog->GetSelection(), 0);
    EXPECT_EQ(f.dialog->GetLayer(0).colour, Dialog::kNoColour);
    EXPECT_EQ(f.dialog->GetColourPicker()->GetColor(), Dialog::kNoColour);
}

TEST(FluorescenceDialog, LayersMoveUpAndDownAndStopAtTheEnds)
{
    Fixture f;
    const auto bottom = Solid(6, 4, 0, 0, 0);
    const auto middle = Solid(6, 4, 100, 100, 100);
    const auto top = Solid(6, 4, 200, 200, 200);
    f.AddLayers({bottom, middle, top});
    // Identifies the layers by the red value of their source pictures, from the top down, so the
    // string shows the stacking whatever the blend does.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < f.dialog->GetLayerCount(); ++i)
            s += std::to_string(Pixel(f.dialog->GetSourceImage(i), 0, 0).rgbRed) + " ";
        return s;
    };
    auto compositeRed = [&] { return int(Pixel(f.dialog->GetComposite(), 0, 0).rgbRed); };
    EXPECT_EQ(order(), "200 100 0 ");
    EXPECT_EQ(compositeRed(), (50 + 200) / 2);

    struct Move
    {
        int select;
        int button;
        const char* order;
        int selection;
        int composite;
    };
    // The moves build on each other: each starts from the order the one before it left. The
    // selection follows the moved layer, as in the last row, where 200 goes from index 0 to 1. The
    // blend there is (100 + 200) / 2 = 150, then (150 + 0) / 2 = 75.
    const Move moves[] = {
        {0, CompositionDialog::IDC_BUTTON_LAYER_UP, "200 100 0 ", 0, 125},   // already the top
        {2, CompositionDialog::IDC_BUTTON_LAYER_DOWN, "200 100 0 ", 2, 125}, // already the bottom
        {2, CompositionDialog::IDC_BUTTON_LAYER_UP, "200 0 100 ", 1, 125},   // (100 + 0) / 2 = 50, then 125
        {0, CompositionDialog::IDC_BUTTON_LAYER_DOWN, "0 200 100 ", 1, 75},  // (150 + 0) / 2
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.order);
        f.Select(m.select);
        Click(*f.dialog, m.button);
        EXPECT_EQ(order(), m.order);
        EXPECT_EQ(f.dialog->GetSelection(), m.selection);
        EXPECT_EQ(f.dialog->GetThumbnailList()->currentRow(), m.selection);
        // A move must neither lose nor duplicate a thumbnail.
        EXPECT_EQ(f.dialog->GetThumbnailList()->count(), 3);
        EXPECT_EQ(compositeRed(), m.composite);
    }
}

TEST(FluorescenceDialog, RemovingLayersAndTheLastLeavesAWhiteCompositeAndAnEmptyView)
{
    Fixture f;
    // From the top down the layers are 30, 20 and 10. Cy5 goes to the 20, and the bottom 10 is the
    // first to be removed.
    f.AddLayers({Solid(6, 4, 10, 10, 10), Solid(6, 4, 20, 20, 20), Solid(6, 4, 30, 30, 30)});
    f.Select(1);
    ChooseDye(*f.dialog, QStringLiteral("Cy5"));
    f.Select(2);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    // The last removed: the selection moves to the new last, and its dye is shown.
    EXPECT_EQ(f.dialog->GetLayerCount(), 2);
    EXPECT_EQ(f.dialog->GetSelection(), 1);
    EXPECT_EQ(f.dialog->GetThumbnailList()->count(), 2);
    EXPECT_EQ(f.dialog->GetThumbnailList()->currentRow(), 1);
    EXPECT_EQ(f.dialog->GetColourPicker()->GetColor(), 0x002020C0u);
    // Bottom now the layer of 20 under Cy5 (20 & 192 = 0), then 30 averaged in.
    EXPECT_EQ(Pixel(f.dialog->GetComposite(), 0, 0).rgbRed, 15);

    // The selection is on index 1, the dyed layer, so this click removes that one and the next
    // removes the last layer left.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(f.dialog->GetLayerCount(), 0);
    EXPECT_EQ(f.dialog->GetSelection(), -1);
    EXPECT_FALSE(IsEnabled(*f.dialog, CompositionDialog::IDC_BUTTON_TRANSFER));
    EXPECT_FALSE(f.dialog->GetDyeTree()->isEnabled());
    EXPECT_FALSE(f.dialog->GetColourPicker()->isEnabled());
    // The view lets go of its picture, while the composite below stays valid and turns white, so
    // the two must be checked separately.
    EXPECT_FALSE(f.dialog->GetView()->GetPicture().IsValid());
    CKyImage& composite = f.dialog->GetComposite();
    ASSERT_TRUE(composite.IsValid());
    // GetEffWidth covers the full stored row, so any padding bytes have to be 255 as well.
    for (uint32_t y = 0; y < composite.GetHeight(); ++y)
        for (uint32_t x = 0; x < composite.GetEffWidth(); ++x)
            ASSERT_EQ(composite.GetBits(y)[x], 255);
    // Nothing selected: removing again does nothing.
    Click(*f.dialog, CompositionDialog::IDC_BUTTON_REMOVE);
    EXPECT_EQ(f.dialog->GetLayerCount(), 0);
}

TEST(FluorescenceDialog, DraggingTenWindowPixelsAtZoomTwoMovesTheLayerTenPicturePixels)
{
    Fixture f;
    f.AddLayers({Solid(200, 150, 0, 0, 0), Solid(200, 150, 200, 200, 200)});
    CEngineProgramFluorescenceView* view = f.dialog->GetView();
    // The view is set up before the layer is touched: fit mode is toggled, the ratio fixed at 2,
    // and then the scroll sizes are brought into line with it.
    view->ToggleFit();
    view->GetZoomManager().SetZoomRatio(2.0);
    view->UpdateScrollSizes();
    f.Select(0);
    QWidget* viewport = view->viewport();
    const QPoint press(60, 50);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_TRUE(view->IsDragging());
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    // Both positions are measured from the press point. The layer must end at (10, 7); adding up
    // the steps would put it at (14, 10).
    for (const QPoint step : {QPoint(4, 3), QPoint(10, 7)}) {
        // A move event names no button as its cause but lists the left one as held. It is sent
        // directly, so the view has handled it by the time sendEvent returns.
        QMouseEvent move(QEvent::MouseMove, press + step, viewport->mapToGlobal(press + step), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, press + QPoint(10, 7));
    EXPECT_FALSE(view->IsDragging());
    EXPECT_EQ(f.dialog->GetLayer(0).offset.x, 10.0);
    EXPECT_EQ(f.dialog->GetLayer(0).offset.y, 7.0);
    // The composite shows it: the layer covers columns 10 on and rows 7 on from the top.
    CKyImage& composite = f.dialog->GetComposite();
    // Columns 9 and 10 lie on either side of the layer's left edge. Inside it the blend is (0 +
    // 200) / 2 = 100.
    EXPECT_EQ(Pixel(composite, 9, 100).rgbRed, 0);
    EXPECT_EQ(Pixel(composite, 10, 100).rgbRed, 100);
    // y = 143 is row 6 from the top, just above the layer, and y = 142 is row 7, its first covered
    // row.
    EXPECT_EQ(Pixel(composite, 50, 149 - 6).rgbRed, 0);
    EXPECT_EQ(Pixel(composite, 50, 149 - 7).rgbRed, 100);

    // A second drag starts from where the first left the layer.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
    // Going 3 left and 2 up from (10, 7) must give (7, 5); a drag that began from zero would give
    // (-3, -2).
    QMouseEvent back(QEvent::MouseMove, press - QPoint(3, 2), viewport->mapToGlobal(press - QPoint(3, 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &back);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, press - QPoint(3, 2));
    EXPECT_EQ(f.dialog->GetLayer(0).offset.x, 7.0);
    EXPECT_EQ(f.dialog->GetLayer(0).offset.y, 5.0);
}

// Three random layers of their own sizes, with dyes and offsets, against a numpy model.
TEST(FluorescenceDialog, RandomLayersBlendLikeTheNumpyModel)
{
    struct Dye
    {
        const char* name;
        int red, green, blue;
    };
    // The dialog finds the dye by name while the model uses these numbers, so they have to match
    // the dye table or the two results will differ.
    const Dye dyes[] = {{"Lissamine Rhodamine B", 248, 216, 0}, {"Cy5", 192, 32, 32}, {"Texas Red", 255, 118, 0},
                        {"Hydroxycoumarin", 101, 0, 168},       {"TagRFP", 255, 239, 0}, {"AmCyan1", 0, 250, 255}};
    const std::filesystem::path folder = KyTest::MakeTemporaryFolder("fluorescence-model");
    // The model repeats the blend independently. It masks in blue, green, red order, widens to 32
    // bits so sums do not wrap, and starts from a copy of the bottom layer. Rows count from the
    // bottom, so a move down adds dy: with dy = 5, composite row 0 reads layer row 5. Pixels
    // outside a layer are left untouched.
    const std::string model = R"(
import json, sys
import numpy as np
meta = json.load(open(sys.argv[1]))
layers = []
for layer in meta["layers"]:   # index 0 is the top
    a = np.fromfile(layer["file"], dtype=np.uint8).reshape(layer["height"], layer["width"], 3)  # rows from the bottom, BGR
    if layer["dye"] is not None:
        red, green, blue = layer["dye"]
        a = a & np.array([blue, green, red], dtype=np.uint8)
    layers.append((a.astype(np.int32), layer["dx"], layer["dy"]))
composite = layers[-1][0].copy()
H, W = composite.shape[:2]
Y, X = np.indices((H, W))
for a, dx, dy in reversed(layers[:-1]):
    h, w = a.shape[:2]
    xs, ys = X - dx, Y + dy
    inside = (xs >= 0) & (xs < w) & (ys >= 0) & (ys < h)
    composite[inside] = (composite[inside] + a[ys[inside], xs[inside]]) // 2
composite.astype(np.uint8).tofile(meta["output"])
)";
    KyTest::WriteFile(folder / "model.py", model);

    // The seed is fixed and the generator shared by all rounds, so each round differs but a
    // failure can be repeated. An added or removed draw changes everything after it.
    std::mt19937 random(46);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Fixture f;
        std::uniform_int_distribution<int> size(12, 70);
        std::uniform_int_distribution<int> shift(-15, 15);
        // The range includes -1, which stands for a layer without a dye.
        std::uniform_int_distribution<int> dyeIndex(-1, int(std::size(dyes)) - 1);
        std::vector<std::shared_ptr<CKyImage>> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.push_back(RandomPicture(uint32_t(size(random)), uint32_t(size(random)), random));
        f.AddLayers(pictures);   // pictures[2] ends on top
        std::ostringstream meta;
        meta << "{\"output\": \"" << (folder / "expected.raw").string() << "\", \"layers\": [";
        for (int layer = 0; layer < 3; ++layer) {
            // The dye and the drag both act on the selected layer, so the selection has to come
            // first.
            f.Select(layer);
            const int dye = dyeIndex(random);
            if (dye >= 0)
                ChooseDye(*f.dialog, QString::fromUtf8(dyes[dye].name));
            int dx = shift(random);
            int dy = shift(random);
            QPoint offset(dx, dy);
            // The bottom layer is dragged as well, to show that the dialog ignores it; the model
            // is given zero for that layer instead.
            f.dialog->Dragging(1, &offset);
            if (layer == 2)
                dx = dy = 0;   // the bottom layer does not move
            // The undyed source is exported, because the model applies the mask itself.
            CKyImage& source = f.dialog->GetSourceImage(layer);
            const std::filesystem::path file = folder / ("layer" + std::to_string(layer) + ".raw");
            std::string bytes;
            // Copies only the colour bytes of each row, from the bottom up, since the model
            // reshapes the file to height, width, 3 and leaves no room for padding.
            for (uint32_t y = 0; y < source.GetHeight(); ++y)
                bytes.append(reinterpret_cast<const char*>(source.GetBits(y)), source.GetWidth() * 3);
            KyTest::WriteFile(file, bytes);
            meta << (layer ? ", " : "") << "{\"file\": \"" << file.string() << "\", \"width\": " << source.GetWidth()
                 << ", \"height\": " << source.GetHeight() << ", \"dx\": " << dx << ", \"dy\": " << dy << ", \"dye\": ";
            if (dye >= 0)
                meta << "[" << dyes[dye].red << ", " << dyes[dye].green << ", " << dyes[dye].blue << "]}";
            else
                meta << "null}";
        }
        meta << "]}";
        KyTest::WriteFile(folder / "meta.json", meta.str());
        const std::string command =
            "/usr/bin/python3 " + (folder / "model.py").string() + " " + (folder / "meta.json").string();
        // A status other than 0, for instance when Python or numpy is missing, stops the test here
        // and prints the input, before an absent or older result could be read.
        ASSERT_EQ(std::system(command.c_str()), 0) << meta.str();

        const std::string expected = KyTest::ReadFile(folder / "expected.raw");
        CKyImage& composite = f.dialog->GetComposite();
        // The composite has the bottom layer's size in both versions. Checking the length first
        // keeps every substr below within the string.
        ASSERT_EQ(expected.size(), size_t(composite.GetWidth()) * composite.GetHeight() * 3);
        for (uint32_t y = 0; y < composite.GetHeight(); ++y) {
            // Built with an explicit length, since pixel bytes may be zero and would otherwise end
            // the string early.
            const std::string row(reinterpret_cast<const char*>(composite.GetBits(y)), composite.GetWidth() * 3);
            // The model's file has no padding, so row y starts at y * width * 3.
            ASSERT_EQ(row, expected.substr(size_t(y) * composite.GetWidth() * 3, composite.GetWidth() * 3))
                << "row " << y << " of " << meta.str();
        }
    }
}
