#include "Platform/Ui/KyMessageBox.h"
#include "tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KyMessageBoxTest, HookRecordsTheBoxAndAnswersWithTheFirstButton)
{
    KyTest::ClearMessageBoxes();
    EXPECT_EQ(KyUi::ShowMessageBox(nullptr, L"텍스트", L"Caption", KyUi::MB_YESNO | KyUi::MB_ICONQUESTION),
              KyUi::IDYES);
    const auto boxes = KyTest::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"텍스트");
    EXPECT_EQ(boxes[0].caption, L"Caption");
    EXPECT_EQ(boxes[0].type, KyUi::MB_YESNO | KyUi::MB_ICONQUESTION);
}

TEST(KyMessageBoxTest, TestCanChooseTheAnswerAlsoFromAWorker)
{
    KyTest::ClearMessageBoxes();
    KyTest::SetMessageBoxAnswer([](const KyUi::MessageBoxRequest&) { return KyUi::IDCANCEL; });
    int answer = 0;
    std::thread worker([&answer] { answer = KyUi::ShowMessageBox(nullptr, L"x", L"y", KyUi::MB_OKCANCEL); });
    worker.join();
    EXPECT_EQ(answer, KyUi::IDCANCEL);
    EXPECT_EQ(KyTest::MessageBoxes().size(), 1u);
    KyTest::SetMessageBoxAnswer({});
}

TEST(KyMessageBoxTest, FirstButtonOfEachButtonSet)
{
    const std::pair<uint32_t, int> cases[] = {
        {KyUi::MB_OK, KyUi::IDOK},         {KyUi::MB_OKCANCEL, KyUi::IDOK},
        {KyUi::MB_ABORTRETRYIGNORE, KyUi::IDABORT}, {KyUi::MB_YESNOCANCEL, KyUi::IDYES},
        {KyUi::MB_YESNO, KyUi::IDYES},     {KyUi::MB_RETRYCANCEL, KyUi::IDRETRY},
    };
    for (const auto& [type, id] : cases)
        EXPECT_EQ(KyUi::FirstButton(type | KyUi::MB_ICONEXCLAMATION), id) << type;
}
