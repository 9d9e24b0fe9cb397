/*
 * Holds the state that drawable objects share and gives plain access to it, leaving drawing, hit
 * testing and completion to the derived kinds. Construction needs a live application manager,
 * which supplies both the display properties and the random engine behind the identity. Derived
 * kinds read the vertices in m_points and treat m_status as the sign that their geometry can be
 * used. Among the vertex operations here, OffsetPoint alone calls Completion. After adding,
 * setting, copying or removing vertices the status stays as it was until the caller runs
 * Completion.
 */
#include "Engine/Draw/EngineDrawObjectBase.h"

#include "Engine/Foundation/EngineApplicationManager.h"

#include <stdexcept>

namespace {

// Turns a missing manager into an exception, so the callers below can use the reference without a
// null test.
CEngineApplicationManager& ApplicationManager()
{
    CEngineApplicationManager* manager = EngineApplicationManager();
    if (manager == nullptr)
        throw std::invalid_argument("the engine's application manager is not available");
    return *manager;
}

} // namespace

// Throws std::invalid_argument while no application manager exists. CreateUUID runs this class's
// version here even if a derived kind overrides it, because the derived part is not constructed
// yet.
CEngineDrawObjectBase::CEngineDrawObjectBase()
{
    m_displayProperties = *ApplicationManager().GetEngineDisplayPropertiesPtr();
    CreateUUID();
}

CEngineDrawObjectBase::CEngineDrawObjectBase(const CEngineDrawObjectBase& other) = default;

CEngineDrawObjectBase& CEngineDrawObjectBase::operator=(const CEngineDrawObjectBase& other) = default;

CEngineDrawObjectBase::~CEngineDrawObjectBase() = default;

void CEngineDrawObjectBase::SetParentManager(void* manager)
{
    m_parentManager = manager;
}

void* CEngineDrawObjectBase::GetParentManager() const
{
    return m_parentManager;
}

boost::uuids::uuid CEngineDrawObjectBase::GetUUID() const
{
    return m_uuid;
}

std::wstring CEngineDrawObjectBase::GetUUIDtoString() const
{
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(36);
    for (std::size_t i = 0; i < m_uuid.size(); ++i) {
        // Dashes go in before bytes 4, 6, 8 and 10, so 32 digits and 4 dashes fill the 36
        // characters reserved above. The high half of a byte comes first: 0x4B is written as 4b.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += L'-';
        text += kDigits[m_uuid.data[i] >> 4];
        text += kDigits[m_uuid.data[i] & 0x0F];
    }
    return text;
}

void CEngineDrawObjectBase::CreateUUID()
{
    // Four 32-bit draws, least significant byte first, then the RFC 4122 version
    // (4, random) and variant (10xx) bits.
    std::mt19937& engine = ApplicationManager().GetRandomEngineMT19937();
    for (std::size_t word = 0; word < 4; ++word) {
        const uint32_t value = engine();
        for (std::size_t byte = 0; byte < 4; ++byte)
            m_uuid.data[4 * word + byte] = static_cast<uint8_t>(value >> (8 * byte));
    }
    // The masks keep the random low bits and overwrite the rest: 0xAB in byte 6 becomes 0x4B, and
    // 0xFF in byte 8 becomes 0xBF. This has to follow the loop, which writes all 16 bytes.
    m_uuid.data[6] = static_cast<uint8_t>((m_uuid.data[6] & 0x0F) | 0x40);
    m_uuid.data[8] = static_cast<uint8_t>((m_uuid.data[8] & 0x3F) | 0x80);
}

int CEngineDrawObjectBase::GetType() const
{
    return m_type;
}

void CEngineDrawObjectBase::SetType(int type)
{
    m_type = type;
}

std::wstring CEngineDrawObjectBase::GetName() const
{
    return m_name;
}

void CEngineDrawObjectBase::SetName(const std::wstring& name)
{
    // Going through the pointer overload ends the name at its first null character.
    SetName(name.c_str());
}

void CEngineDrawObjectBase::SetName(const wchar_t* name)
{
    // Assigning a null pointer to a std::wstring is undefined, so null is stored as an empty name.
    m_name = name ? name : L"";
}

int CEngineDrawObjectBase::GetStatus() const
{
    return m_status;
}

void CEngineDrawObjectBase::SetStatus(int status)
{
    m_status = status;
}

int CEngineDrawObjectBase::GetOptionalStatus() const
{
    return m_optionalStatus;
}

void CEngineDrawObjectBase::SetOptionalStatus(int status)
{
    m_optionalStatus = status;
}

int CEngineDrawObjectBase::GetVisible() const
{
    return m_visible;
}

void CEngineDrawObjectBase::SetVisible(int visible)
{
    m_visible = visible;
}

int CEngineDrawObjectBase::IsUpdated() const
{
    return m_updated;
}

void CEngineDrawObjectBase::SetUpdated(int updated)
{
    m_updated = updated;
}

int CEngineDrawObjectBase::AddPoint(CKyPoint3D& point)
{
    return m_points.Add(point);
}

int CEngineDrawObjectBase::GetPoint(int index, CKyPoint3D& point)
{
    if (!IsPointIndex(index))
        return 0;
    point = m_points[index];
    return 1;
}

void CEngineDrawObjectBase::CopyPoints(const CKyPoint3DArray& points)
{
    m_points = points;
}

CKyPoint3DArray* CEngineDrawObjectBase::GetPoints()
{
    // Points at the member itself, so it lasts no longer than the object, and edits made through
    // it run no Completion.
    return &m_points;
}

int CEngineDrawObjectBase::SetPoint(int index, CKyPoint3D& point)
{
    if (!IsPointIndex(index))
        return 0;
    m_points[index] = point;
    return 1;
}

int CEngineDrawObjectBase::GetPointCount() const
{
    return m_points.GetCount();
}

void CEngineDrawObjectBase::RemoveAllPoint()
{
    m_points = CKyPoint3DArray();
}

int CEngineDrawObjectBase::RemoveAtPoint(int index)
{
    if (!IsPointIndex(index))
        return 0;
    m_points.RemoveAt(index);
    return 1;
}

CKyRect CEngineDrawObjectBase::GetBoundRect()
{
    return CKyRect();
}

void CEngineDrawObjectBase::SetSelected(int selected)
{
    m_selected = selected;
}

int CEngineDrawObjectBase::IsSelected() const
{
    return m_selected;
}

void CEngineDrawObjectBase::SetMouseOvered(int overed)
{
    m_mouseOvered = overed;
}

int CEngineDrawObjectBase::IsMouseOvered() const
{
    return m_mouseOvered;
}

void CEngineDrawObjectBase::SetMouseOveredPoint(int index)
{
    m_mouseOveredPoint = index;
}

int CEngineDrawObjectBase::GetMouseOveredPoint() const
{
    return m_mouseOveredPoint;
}

void CEngineDrawObjectBase::OffsetPoint(CKyPoint3D& delta, int index)
{
    if (index >= 0) {
        if (index >= m_points.GetCount())
            return;
        m_points[index] += delta;
    } else {
        for (int i = 0; i < m_points.GetCount(); ++i)
            m_points[i] += delta;
    }
    // Runs after the move so that a derived kind checks the new positions. Its result is dropped:
    // the move stands even when Completion returns 0.
    Completion();
}

void CEngineDrawObjectBase::CloneFrom(CEngineDrawObjectBase& other)
{
    if (&other == this)
        return;
    // m_uuid is left out on purpose, so a clone keeps the identity its own constructor drew.
    // Members added by a derived kind are not covered here; AllocateObject of the line copies its
    // arrowhead flags itself for that reason.
    m_parentManager = other.m_parentManager;
    m_type = other.m_type;
    m_name = other.m_name;
    m_status = other.m_status;
    m_optionalStatus = other.m_optionalStatus;
    m_updated = other.m_updated;
    m_selected = other.m_selected;
    m_mouseOvered = other.m_mouseOvered;
    m_mouseOveredPoint = other.m_mouseOveredPoint;
    m_visible = other.m_visible;
    m_reportSended = other.m_reportSended;
    m_points = other.m_points;
    m_displayProperties = other.m_displayProperties;
}

int CEngineDrawObjectBase::IsReportSended() const
{
    return m_reportSended;
}

void CEngineDrawObjectBase::SetReportSended(int sent)
{
    m_reportSended = sent;
}

void* CEngineDrawObjectBase::DXFExport()
{
    return nullptr;
}
