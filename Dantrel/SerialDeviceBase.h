#pragma once
// CSerialDeviceBase: what every serial instrument has in common: its display
// name (also the key of its settings archive and of the activation record), its
// serial settings and the manager that activated it.
//
// The settings archive lies at the owner's GetAppDataPath joined with a path
// relative to it ("Counter\<name>", '\' naming a subfolder; the display name
// when null). Saving returns 0 when the file cannot be written (the old file
// stays), and also without an owner, while the owner's folder is unknown or for
// a path that would leave the folder. Loading always returns 1; when the file
// cannot be read whole, the model's defaults are set over what was read.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/SerialDevicePropertiesBase.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class CDantrelManagerDummy;

class DANTREL_API CSerialDeviceBase
{
public:
    CSerialDeviceBase();
    CSerialDeviceBase(const CSerialDeviceBase&) = delete;
    CSerialDeviceBase& operator=(const CSerialDeviceBase&) = delete;
    virtual ~CSerialDeviceBase();

    virtual const std::wstring& GetName();
    virtual int SaveProperties(const wchar_t* relativePath);
    virtual int LoadProperties(const wchar_t* relativePath);
    // Empty here; each model puts its default settings into its properties.
    virtual void SetDefaultProperties();
    virtual CSerialDevicePropertiesBase* GetProperties();
    virtual void SetOwner(CDantrelManagerDummy* owner);
    virtual CDantrelManagerDummy* GetOwner();

protected:
    using ArchiveStep = std::function<bool(const std::filesystem::path& file)>;

    void SetName(std::wstring name) { m_strName = std::move(name); }
    // Saving and loading with a family's own archive: 1 when the save wrote the
    // file (0 also without a file to write); a load always gives 1, and the
    // model's defaults when the file could not be read whole.
    int SaveWith(const wchar_t* relativePath, const ArchiveStep& save);
    int LoadWith(const wchar_t* relativePath, const ArchiveStep& load);

private:
    // The archive file of a relative path (the name when null); none without an
    // owner, while its folder is unknown, or for a path that leaves the folder.
    std::optional<std::filesystem::path> PropertiesFile(const wchar_t* relativePath);

    std::wstring m_strName;
    CSerialDevicePropertiesBase m_properties;
    // Set by the host's thread, read by the port's I/O thread.
    std::atomic<CDantrelManagerDummy*> m_pOwner = nullptr;
};
