/*
 * Turns camera-reported text into a single path entry by table-driven replacement, and builds the
 * settings folder path under the local application data.
 */
#include "Optiren/CameraFileNames.h"

#include "Platform/Folders/KyFolders.h"

namespace CameraFileNames {

namespace {

struct Reference
{
    wchar_t character;
    const wchar_t* reference;
};

constexpr Reference kReferences[] = {
    {L'\\', L"&#92;"}, {L'/', L"&#47;"}, {L':', L"&#58;"}, {L'*', L"&#042;"}, {L'?', L"&#63;"},
    {L'"', L"&quot;"}, {L'<', L"&lt;"},  {L'>', L"&gt;"},  {L'|', L"&#166;"},
};

constexpr wchar_t kDotReference[] = L"&#46;";
// The maker's folder under the local application data, spelt one way.
constexpr wchar_t kMakerFolder[] = L"Corvane";

} // namespace

std::wstring Escape(std::wstring_view name)
{
    // Only these two whole names are special; "a.b" keeps its dot.
    if (name == L"." || name == L"..") {
        std::wstring escaped;
        for (size_t i = 0; i < name.size(); ++i)
            escaped += kDotReference;
        return escaped;
    }
    std::wstring escaped(name);
    for (const Reference& reference : kReferences) {
        const std::wstring_view replacement = reference.reference;
        // The search resumes behind the inserted text: in "a/b" the slash at 1 becomes five
        // characters, so the next search starts at 6, on the "b".
        for (size_t at = escaped.find(reference.character); at != std::wstring::npos;
             at = escaped.find(reference.character, at + replacement.size()))
            escaped.replace(at, 1, replacement);
    }
    return escaped;
}

std::wstring SettingsFolder(std::wstring_view folder)
{
    const std::wstring appData = KyFolders::LocalAppData();
    // Without a base the joined path would not lie under the application data, so the caller gets
    // an empty string to test for.
    if (appData.empty())
        return {};
    return KyFolders::Join(KyFolders::Join(appData, kMakerFolder), std::wstring(folder));
}

} // namespace CameraFileNames
