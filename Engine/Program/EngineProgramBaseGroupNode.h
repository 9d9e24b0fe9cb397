#pragma once
// CEngineProgramBaseGroupNode: a named, coloured class ("group") to which an
// analysis program assigns the objects it finds. A group is known by its UID, a
// random version-4 UUID in its 36-character lower-case text form; a copy keeps
// the UID, since it is the same group. Its stored form is in
// Engine/Program/EngineProgramArchive.h.

#include "Engine/Foundation/EngineExport.h"

#include <cstdint>
#include <string>

class ENGINE_API CEngineProgramBaseGroupNode
{
public:
    // A new UID, empty texts, colour and bounds 0.
    CEngineProgramBaseGroupNode();
    // A new UID and the given fields; color is a COLORREF (0x00BBGGRR).
    CEngineProgramBaseGroupNode(const std::wstring& name, const std::wstring& description, uint32_t color,
                                double lower, double upper);
    CEngineProgramBaseGroupNode(const CEngineProgramBaseGroupNode&) = default;
    CEngineProgramBaseGroupNode& operator=(const CEngineProgramBaseGroupNode&) = default;
    virtual ~CEngineProgramBaseGroupNode();

    // Replaces the UID with a new random one.
    void CreateUID();
    void DeleteUID() { m_UID.clear(); }
    void SetUID(const std::wstring& uid) { m_UID = uid; }
    std::wstring GetUID() const { return m_UID; }

    void SetName(const std::wstring& name) { m_Name = name; }
    std::wstring GetName() const { return m_Name; }
    void SetDescription(const std::wstring& description) { m_Description = description; }
    std::wstring GetDescription() const { return m_Description; }
    void SetColor(uint32_t color) { m_Color = color; }
    uint32_t GetColor() const { return m_Color; }
    void SetLower(double lower) { m_Lower = lower; }
    double GetLower() const { return m_Lower; }
    void SetUpper(double upper) { m_Upper = upper; }
    double GetUpper() const { return m_Upper; }

    // 1 when all six fields are equal (texts with case, doubles exactly), else 0.
    int operator==(const CEngineProgramBaseGroupNode& other) const;
    int operator!=(const CEngineProgramBaseGroupNode& other) const { return (*this == other) ? 0 : 1; }

    // A new random UUID text: one Mersenne-twister generator per UID, seeded
    // from the system's entropy.
    static std::wstring NewUID();

private:
    std::wstring m_UID;
    std::wstring m_Name;
    std::wstring m_Description;
    uint32_t m_Color = 0;
    double m_Lower = 0.0;
    double m_Upper = 0.0;
};
