/*
 * Checks that the quick steps button turns a list of group colours into a palette of square tool
 * buttons, and that a click on a square reports the group's index. UpdateQuickGroups replaces the
 * image list and the palette together, so both must agree in number and order after a call.
 */
#include "Engine/Controls/EngineCustomInferfaceRibbonQuickStepsButton.h"

#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

using QuickSteps = CEngineCustomInferfaceRibbonQuickStepsButton;

namespace {

// Lists the buttons in layout order, which is the group order. An entry that is no tool button
// becomes null.
std::vector<QToolButton*> PaletteButtons(const QuickSteps& button)
{
    std::vector<QToolButton*> items;
    QLayout* layout = button.GetPalette()->layout();
    for (int i = 0; i < layout->count(); ++i)
        items.push_back(qobject_cast<QToolButton*>(layout->itemAt(i)->widget()));
    return items;
}

QColor IconColour(const QToolButton* item)
{
    // The centre pixel stands for the whole icon, as a square has one colour.
    return item->icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8);
}

} // namespace

TEST(EngineCustomInferfaceRibbonQuickStepsButtonTest, ThePaletteShowsOneSquareOfEachGroupsColourInOrder)
{
    QuickSteps button(8123u, L"Groups");
    EXPECT_EQ(button.GetID(), 8123u);
    EXPECT_EQ(button.text(), QStringLiteral("Groups"));
    EXPECT_EQ(button.GetPaletteItemCount(), 0);

    button.UpdateQuickGroups({{0x0000FF}, {0x00FF00}, {0xFF0000}});
    ASSERT_EQ(button.GetPaletteItemCount(), 3);
    // Fewer groups than before, so leftovers of the first call would show in the count.
    button.UpdateQuickGroups({{0x00FFFF}, {0x808080}});
    ASSERT_EQ(button.GetPaletteItemCount(), 2);
    ASSERT_EQ(button.GetImageList().size(), 2u);
    // Group colours hold red in the lowest byte: 0x00FFFF is red 255, green 255, blue 0.
    const QColor expected[] = {QColor(255, 255, 0), QColor(128, 128, 128)};
    const std::vector<QToolButton*> items = PaletteButtons(button);
    for (size_t i = 0; i < 2; ++i) {
        const QImage& square = button.GetImageList()[i];
        EXPECT_EQ(square.size(), QSize(16, 16));
        EXPECT_EQ(square.format(), QImage::Format_RGB888);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(square.pixelColor(x, y), expected[i]) << i;
        ASSERT_NE(items[i], nullptr);
        EXPECT_EQ(IconColour(items[i]), expected[i]);
    }

    button.UpdateQuickGroups({});
    EXPECT_EQ(button.GetPaletteItemCount(), 0);
    EXPECT_TRUE(button.GetImageList().empty());
}

TEST(EngineCustomInferfaceRibbonQuickStepsButtonTest, ChoosingASquareTellsItsGroup)
{
    QuickSteps button(1u, L"Groups");
    button.UpdateQuickGroups({{0x0000FF}, {0x00FF00}, {0xFF0000}});
    QSignalSpy chosen(&button, &QuickSteps::groupClicked);
    // Indexes start at zero, so the third square reports 2.
    QTest::mouseClick(PaletteButtons(button)[2], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 2);
}
