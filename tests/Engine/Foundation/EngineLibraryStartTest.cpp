/*
 * Checks what loading the engine library leaves in place before a test runs: the fusion style with
 * its highlight colour, and Korean as the active language.
 */
#include "Engine/Foundation/EngineResourceManager.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <gtest/gtest.h>

TEST(EngineLibraryStartTest, HostApplicationGetsTheEngineLook)
{
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 122, 204));
}

TEST(EngineLibraryStartTest, LoadingTheLibraryLoadedTheKoreanStrings)
{
    // The language library was registered before the test's own code ran.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/Engine/Ko/strings.tsv")));
    // Language code 1 selects Korean.
    EXPECT_EQ(EngineResourceManager()->GetLanguage(), 1);
}
