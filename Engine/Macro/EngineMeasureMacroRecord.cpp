/*
 * Holds one macro in memory and turns its key into a file of the macro folder. Reading and writing
 * by key both go through MacroFile, which checks the key before any path is built, and then hand
 * over to the functions that work on a path.
 */
#include "Engine/Macro/EngineMeasureMacroRecord.h"

#include "Engine/Foundation/EngineApplicationManager.h"
#include "Engine/Macro/EngineMeasureMacroStepMatchObject.h"

#include "Platform/Folders/KyFolders.h"
#include "Platform/Text/KyText.h"

CEngineMeasureMacroRecord::~CEngineMeasureMacroRecord() = default;

bool CEngineMeasureMacroRecord::operator==(const CEngineMeasureMacroRecord& other) const
{
    return m_fileName == other.m_fileName && m_name == other.m_name && m_description == other.m_description &&
           m_steps == other.m_steps;
}

void CEngineMeasureMacroRecord::Initialize()
{
    m_fileName.clear();
    m_name.clear();
    m_description.clear();
    m_steps.clear();
}

void CEngineMeasureMacroRecord::NewFileName()
{
    m_fileName = CEngineMeasureMacroStepMatchObject::NewUuidText();
}

int CEngineMeasureMacroRecord::WriteProperty(const wchar_t* key) const
{
    if (!key)
        return 0;
    const auto file = MacroFile(key);
    // The key is checked first, so a refused key does not create the folder.
    if (!file || !KyFolders::CreateFolders(GetMacroFolder()))
        return 0;
    return WritePropertyFile(*file);
}

int CEngineMeasureMacroRecord::ReadProperty(const wchar_t* key)
{
    if (!key)
        return 0;
    const auto file = MacroFile(key);
    return file ? ReadPropertyFile(*file) : 0;
}

bool CEngineMeasureMacroRecord::IsMacroKey(std::wstring_view key)
{
    if (key.size() != 36)
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const wchar_t c = key[i];
        // Hyphens follow the groups: 8 digits fill 0 to 7, so the first sits at 8, and each group
        // of 4 moves the next one on by 5, to 13, 18 and 23. The last 12 digits fill 24 to 35.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != L'-')
                return false;
        } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) {
            return false;
        }
    }
    return true;
}

std::wstring CEngineMeasureMacroRecord::GetMacroFolder()
{
    const std::wstring appData = EngineApplicationManager()->GetAppDataPath();
    if (appData.empty())
        return {};
    // The closing slash lets MacroFile append the key directly.
    return KyFolders::Join(appData, L"Macro") + L"/";
}

std::optional<std::filesystem::path> CEngineMeasureMacroRecord::MacroFile(std::wstring_view key)
{
    if (!IsMacroKey(key))
        return std::nullopt;
    const std::wstring folder = GetMacroFolder();
    if (folder.empty())
        return std::nullopt;
    try {
        return KyFolders::ToPath(folder + std::wstring(key));
    } catch (const KyText::ConversionError&) {
        return std::nullopt;
    }
}
