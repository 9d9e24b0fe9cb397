#pragma once
// A camera family's modal property sheet, driven the way a user drives it:
// SetupDevice shows it, the test's body runs on it once it is on top, and it
// ends with OK or Cancel.

#include "Optiren/OptirenManager.h"
#include "Optiren/VideoDeviceSettingsPage.h"
#include "tests/Optiren/TestDialogs.h"
#include "tests/Support/TestSupport.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace OptirenTest {

// Returns SetupDevice's result. The sheet is ended even when an assertion in
// the body fails. Unless told where to report whether the sheet was shown, a
// sheet that never showed fails the test.
template <class Sheet>
int RunSheet(COptirenManager& manager, const std::function<void(Sheet&)>& body, bool accept, bool* shown = nullptr)
{
    bool ran = false;
    const int result = RunModal<Sheet>([&] { return manager.SetupDevice(0); }, body, accept, ran);
    if (shown)
        *shown = ran;
    else
        EXPECT_TRUE(ran) << "the property sheet was not shown";
    return result;
}

// The texts of the message boxes shown since they were last cleared.
inline std::vector<std::wstring> MessageTexts()
{
    std::vector<std::wstring> texts;
    for (const auto& box : KyTest::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

// The configurations a settings page lists.
inline std::set<QString> ListedNames(CVideoDeviceSettingsPage* page)
{
    std::set<QString> names;
    for (int i = 0; i < page->ConfigurationList()->count(); ++i)
        names.insert(page->ConfigurationList()->item(i)->text());
    return names;
}

} // namespace OptirenTest
