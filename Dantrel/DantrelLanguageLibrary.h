#pragma once
// DantrelLanguageLibrary: the language library of one manager and its language
// code (1 Korean, 0 English, another code: the library directly in "Resource").
// Each manager holds its own, so two managers load the file twice. Loading and
// freeing happen on the host's thread.

#include "Dantrel/DantrelExport.h"

#include <memory>

class ScopedResourceModule;

class DANTREL_API DantrelLanguageLibrary
{
public:
    // Nothing loaded; the code is 1.
    DantrelLanguageLibrary();
    DantrelLanguageLibrary(const DantrelLanguageLibrary&) = delete;
    DantrelLanguageLibrary& operator=(const DantrelLanguageLibrary&) = delete;
    ~DantrelLanguageLibrary();

    // A manager's start: loads the Korean library, and shows "Err : Dantrel
    // Resource is broken." in the error box when it cannot.
    void LoadKorean();
    // Loads the library of the code and frees the one before; when it cannot be
    // loaded, library and code stay as they were. True when it loaded.
    bool SetLanguage(int languageCode);
    // The code of the library loaded last.
    int GetLanguage() const { return m_language; }
    // Null when none is loaded.
    const ScopedResourceModule* GetResourceInstance() const { return m_library.get(); }

private:
    std::unique_ptr<ScopedResourceModule> m_library;
    int m_language;
};
