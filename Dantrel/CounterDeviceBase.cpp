/*
 * Gives every counter model its common state and a neutral default behaviour: no request texts, no
 * reaction to received bytes, and zero flags, mask and ranges until a model sets them. Saving and
 * loading run through the serial base's helpers, which are given only the step that writes or
 * reads the counter properties.
 */
#include "Dantrel/CounterDeviceBase.h"

#include "Dantrel/DevicePropertiesArchive.h"

namespace {

constexpr char kDefaultPort[] = "COM1";

} // namespace

CCounterDeviceBase::CCounterDeviceBase()
{
    m_counterProperties.SetCOMPort(kDefaultPort);
}

CCounterDeviceBase::~CCounterDeviceBase() = default;

int CCounterDeviceBase::SaveProperties(const wchar_t* relativePath)
{
    // The static type of the member selects the archive overload for counter settings, so their
    // extra fields are written too.
    return SaveWith(relativePath, [this](const auto& file) {
        return DevicePropertiesArchive::Save(file, m_counterProperties);
    });
}

int CCounterDeviceBase::LoadProperties(const wchar_t* relativePath)
{
    return LoadWith(relativePath, [this](const auto& file) {
        return DevicePropertiesArchive::Load(file, m_counterProperties);
    });
}

void CCounterDeviceBase::SetDefaultProperties()
{
    m_counterProperties.SetCOMPort(kDefaultPort);
    SetAxisFlags(0);
    SetSignalMask(0);
    SetParameterARange(0, 0);
    SetParameterBRange(QSize(0, 0));
}

CSerialDevicePropertiesBase* CCounterDeviceBase::GetProperties()
{
    return &m_counterProperties;
}

void CCounterDeviceBase::OnActivate() {}

void CCounterDeviceBase::OnReceive(BufferedAsyncSerial* /*port*/) {}

std::wstring CCounterDeviceBase::GetCommand(uint32_t /*signal*/)
{
    return {};
}

std::wstring CCounterDeviceBase::GetCommandSub(uint32_t /*signal*/)
{
    return {};
}

std::pair<int, int> CCounterDeviceBase::GetParameterARange()
{
    // The two ends are loaded one after the other; each is atomic, the pair is not.
    return {m_nParameterALowest, m_nParameterAHighest};
}

QSize CCounterDeviceBase::GetParameterBRange()
{
    return QSize(m_nParameterBLowest, m_nParameterBHighest);
}

void CCounterDeviceBase::SetAxisFlags(int flags)
{
    m_nAxisFlags = flags;
}

void CCounterDeviceBase::SetSignalMask(int mask)
{
    m_nSignalMask = mask;
}

int CCounterDeviceBase::GetAxisFlags()
{
    return m_nAxisFlags;
}

int CCounterDeviceBase::GetSignalMask()
{
    return m_nSignalMask;
}

void CCounterDeviceBase::SetParameterARange(int lowest, int highest)
{
    m_nParameterALowest = lowest;
    m_nParameterAHighest = highest;
}

void CCounterDeviceBase::SetParameterBRange(QSize range)
{
    // The size serves as a pair: QSize(0, 99) stands for the range 0 to 99.
    m_nParameterBLowest = range.width();
    m_nParameterBHighest = range.height();
}
