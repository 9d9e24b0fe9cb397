// The snapshot's file: extension and image type of a chosen name, and the
// save dialog's filter entries.

#include "Velkaro/VelkaroSnapshotFile.h"

#include <gtest/gtest.h>

namespace {

TEST(VelkaroSnapshotFile, TheExtensionIsWhatFollowsTheLastPoint)
{
    // The search covers the whole path, not just the file name: "/data.d/shot" has its last point
    // in the folder, so the result is "d/shot". Letter case is kept, and a missing or trailing
    // point gives an empty extension.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/data/shot.PNG", L"PNG"},       {L"/data/shot.tar.jpeg", L"jpeg"}, {L"/data/shot", L""},
        {L"/data.d/shot", L"d/shot"},      {L"shot.", L""},                  {L"", L""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(VelkaroSnapshotFile::GetFileExtension(path), extension) << path;
}

TEST(VelkaroSnapshotFile, TheTypeComesFromTheExtensionsFirstThreeLetters)
{
    // Case is ignored and longer extensions are cut: "jpeg" becomes "jpe" and "jfif" becomes
    // "jfi", both type 3. Unknown, missing or too short extensions give 0.
    const std::pair<const wchar_t*, uint32_t> cases[] = {
        {L"a.PNG", 4},  {L"a.png", 4},  {L"a.jpeg", 3}, {L"a.JPG", 3},  {L"a.jfif", 3}, {L"a.tiff", 6},
        {L"a.TIF", 6},  {L"a.bmp", 1},  {L"a.gif", 2},  {L"a.tga", 7},  {L"a.pcx", 8},  {L"a.wbmp", 9},
        {L"a.jp2", 11}, {L"a.j2c", 12}, {L"a.pgm", 14}, {L"a.ras", 15}, {L"a.mng", 17}, {L"a.psd", 20},
        {L"a.xyz", 0},  {L"a", 0},      {L"a.p", 0},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(VelkaroSnapshotFile::TypeIdFromPath(path), type) << path;
}

TEST(VelkaroSnapshotFile, TheFilterListsEveryWritableFamilyInOrder)
{
    const QStringList filters = VelkaroSnapshotFile::NameFilters();
    // A fatal check, since the entries are indexed below; a family added or removed must change
    // this count too.
    ASSERT_EQ(filters.size(), 17);
    EXPECT_EQ(filters.first(), QStringLiteral("BMP (*.BMP)"));
    EXPECT_EQ(filters[1], QStringLiteral("JPEG (*.JPG *.JPEG *.JPE *.JFI)"));
    EXPECT_EQ(filters[4], QStringLiteral("TIFF (*.TIF *.TIFF)"));
    EXPECT_TRUE(filters.last().startsWith(QStringLiteral("RAW (*.RAW *.NEF ")));
    EXPECT_TRUE(filters.last().endsWith(QStringLiteral("*.ORF)")));
}

} // namespace
