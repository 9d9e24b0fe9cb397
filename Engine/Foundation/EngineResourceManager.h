#pragma once
// CEngineResourceManager: the engine's language library, "Engine.Resource.rcc"
// in Resource/Ko (language 1, Korean) or Resource/En (language 0, English) beside
// the engine library, or directly in Resource for any other code. The library is
// registered as a Qt resource under its own root (/Engine/Ko, /Engine/En,
// /Engine/Root) and hands out its strings and pictures. Without a library every
// string is empty. Reached through EngineResourceManager().

#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QString>

#include <memory>
#include <string>

class ENGINE_API CEngineResourceManager
{
public:
    static constexpr int kKorean = 1;
    static constexpr int kEnglish = 0;

    // Loads the Korean library beside the engine library; without one the
    // manager holds none.
    CEngineResourceManager();
    // The same for an engine installed in engineFolder (the folder of Resource/).
    explicit CEngineResourceManager(std::wstring engineFolder);
    CEngineResourceManager(const CEngineResourceManager&) = delete;
    CEngineResourceManager& operator=(const CEngineResourceManager&) = delete;
    virtual ~CEngineResourceManager();

    // Loads the library of the code and releases the one held so far; when it
    // cannot be loaded, the old library and code stay. 1 on success, else 0.
    int SetLanguage(int language);
    // The code of the loaded library; 0 while none is loaded.
    int GetLanguage() const;
    // Identifies the loaded library; null when none is loaded.
    const void* GetResourceInstance() const;
    // The resource root of the loaded library (":/Engine/Ko"); empty when none.
    QString GetResourceRoot() const;

    // The string of the id; empty when no library is loaded or the id is missing.
    std::wstring GetResourceString(int id) const;
    // The text of a key as the table writes it: a string id ("8178") or a
    // dialog text key ("dlg8143.1"); empty when no library is loaded or the
    // key is missing.
    std::wstring GetResourceText(const std::wstring& key) const;
    // The picture "<id>.png" of the language library, else the engine's own copy;
    // a null image when neither has it.
    QImage GetResourcePicture(int id) const;

    // The file of the library of a language code.
    std::wstring LibraryPath(int language) const;

private:
    struct Library;
    QString RootOf(int language) const;

    std::wstring m_engineFolder;
    // "/Engine" for the first manager of the process, so that its libraries sit
    // under /Engine/Ko, /Engine/En and /Engine/Root; later managers get roots of
    // their own.
    QString m_rootPrefix;
    std::unique_ptr<Library> m_library;
    int m_language = 0;
};

// The process's resource manager, created on first use.
ENGINE_API CEngineResourceManager* EngineResourceManager();
