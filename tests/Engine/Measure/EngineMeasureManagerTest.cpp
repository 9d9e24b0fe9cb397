/*
 * Checks the static lookups that turn type numbers into names and draw objects into their
 * measurement interface. Names come from the language library, as Korean text in two tests and in
 * English after a switch on the shared resource manager. Three managers offer the interface lookup
 * with different ranges, so one table of cases is run against all three. The answer is null for a
 * null pointer, a number out of range or an object that is no measurement.
 */
#include "Engine/Measure/EngineMeasureManager.h"

#include "Engine/Construct/EngineMeasureAlignManager.h"
#include "Engine/Construct/EngineMeasureCombineManager.h"
#include "Engine/Draw/EngineDrawObjectPoint.h"
#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Measure/EngineMeasureObjectBase.h"
#include "tests/Engine/Measure/MeasureTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using MeasureTest::KindObject;

namespace {

TEST(EngineMeasureManagerTest, KindNamesFromTheLanguageLibrary)
{
    // 1000 and 1009 lie just outside the run 1001 to 1008. An empty name does not mean an unknown
    // kind: 1101 and 11001 have none, yet the interface lookup further down accepts both.
    const std::pair<int, const wchar_t*> cases[] = {
        {1001, L"점"},     {1002, L"선"},     {1003, L"원"},
        {1004, L"타원"},   {1005, L"다각선"}, {1006, L"다각형"},
        {1007, L"사각형"}, {1008, L"호"},     {1100, L"수동 카운트"},
        {1101, L""},       {10003, L""},      {11001, L""},
        {1000, L""},       {1009, L""},       {0, L""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(CEngineMeasureManager::GetObjectName(type), std::wstring(name)) << type;
}

// Empty entries such as 31, 92, 100 and 140 probe next to named results. Names are not unique: 12
// and 101 both read as area. The closing loop maps 118 to 122 onto 26 to 30, so 118 must read the
// same as 26, which the table pins down.
TEST(EngineMeasureManagerTest, ResultNamesFromTheLanguageLibrary)
{
    const std::pair<int, const wchar_t*> cases[] = {{1, L"X"},
                                                    {2, L"Y"},
                                                    {3, L"Z"},
                                                    {4, L"거리"},
                                                    {5, L"거리차 X"},
                                                    {6, L"거리차 Y"},
                                                    {7, L"각도"},
                                                    {12, L"면적"},
                                                    {13, L"위치도"},
                                                    {14, L"Z축거리"},
                                                    {19, L"평면도"},
                                                    {20, L"장축 반지름"},
                                                    {23, L"단축 지름"},
                                                    {24, L"너비"},
                                                    {25, L"높이"},
                                                    {26, L"정방향경 최소"},
                                                    {30, L"정방향경 최대최소 비율(%)"},
                                                    {91, L"화소값"},
                                                    {101, L"면적"},
                                                    {104, L"무게중심 Y"},
                                                    {117, L"외접사각형 중심점 Y"},
                                                    {123, L"원상당경 지름"},
                                                    {139, L"청색 화소 표준편차"},
                                                    {0, L""},
                                                    {31, L""},
                                                    {90, L""},
                                                    {92, L""},
                                                    {100, L""},
                                                    {140, L""}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(CEngineMeasureManager::GetResultName(type), std::wstring(name)) << type;
    // The particles' Feret results share the names of the shapes'.
    for (int type = 118; type <= 122; ++type)
        EXPECT_EQ(CEngineMeasureManager::GetResultName(type),
                  CEngineMeasureManager::GetResultName(type - 92));
}

TEST(EngineMeasureManagerTest, NamesFollowTheLanguage)
{
    // The ids below also stand in the Korean tables above, so a name has to be looked up at the
    // call, in the language then current.
    ASSERT_EQ(EngineResourceManager()->SetLanguage(CEngineResourceManager::kEnglish), 1);
    EXPECT_EQ(CEngineMeasureManager::GetObjectName(1004), L"Ellipse");
    EXPECT_EQ(CEngineMeasureManager::GetResultName(4), L"Distance");
    EXPECT_EQ(CEngineMeasureManager::GetResultName(13), L"Position");
}

// The flags are independent: 11001 and 11007 are accepted by both the combine and the align
// manager.
struct LookupCase
{
    int type;
    bool shapes;
    bool combined;
    bool aligned;
};

TEST(EngineMeasureManagerTest, MeasurementInterfaceByKindRange)
{
    // Ends of the accepted runs, with neighbours such as 1009, 1102, 10016 and 11008 that must be
    // refused.
    const LookupCase cases[] = {
        {1001, true, false, false},   {1008, true, false, false},   {1100, true, false, false},
        {1101, true, false, false},   {1000, false, false, false},  {1009, false, false, false},
        {1102, false, false, false},  {10001, false, true, false},  {10015, false, true, false},
        {10016, false, false, false}, {11001, false, true, true},   {11007, false, true, true},
        {11000, false, false, false}, {11008, false, false, false}, {1, false, false, false},
    };
    for (const LookupCase& c : cases) {
        KindObject object(c.type);
        // The measurement base of the object, reached across from its draw base.
        CEngineMeasureObjectBase* own = &object;
        CEngineDrawObjectBase* drawing = &object;
        // The two bases sit at different addresses inside the object, so a lookup that merely
        // reinterpreted the draw pointer would not return own.
        ASSERT_NE(static_cast<void*>(own), static_cast<void*>(drawing));
        EXPECT_EQ(CEngineMeasureManager::GetMeasureObjectBase(drawing), c.shapes ? own : nullptr) << c.type;
        EXPECT_EQ(CEngineMeasureCombineManager::GetMeasureObjectBase(drawing), c.combined ? own : nullptr)
            << c.type;
        EXPECT_EQ(CEngineMeasureAlignManager::GetMeasureObjectBase(drawing), c.aligned ? own : nullptr)
            << c.type;
    }
    EXPECT_EQ(CEngineMeasureManager::GetMeasureObjectBase(nullptr), nullptr);
    EXPECT_EQ(CEngineMeasureCombineManager::GetMeasureObjectBase(nullptr), nullptr);
    EXPECT_EQ(CEngineMeasureAlignManager::GetMeasureObjectBase(nullptr), nullptr);
}

// A number in range is not enough: a plain draw point given a measurement's id still gets null
// from the three managers. Code that holds a draw object must test the returned pointer, whatever
// the type says.
TEST(EngineMeasureManagerTest, ADrawObjectWithAMeasurementsIdHasNoMeasurementInterface)
{
    for (int type : {1001, 1100, 10003, 11002}) {
        CEngineDrawObjectPoint plain;
        plain.SetType(type);
        EXPECT_EQ(CEngineMeasureManager::GetMeasureObjectBase(&plain), nullptr) << type;
        EXPECT_EQ(CEngineMeasureCombineManager::GetMeasureObjectBase(&plain), nullptr) << type;
        EXPECT_EQ(CEngineMeasureAlignManager::GetMeasureObjectBase(&plain), nullptr) << type;
    }
}

} // namespace
