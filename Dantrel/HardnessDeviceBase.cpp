/*
 * Supplies the neutral behaviour a tester model builds on: no requests, no awaited answers, no
 * polled codes and a lamp that cannot be set until a model says otherwise. Saving and loading pass
 * the hardness properties to the archive through the serial base's helpers, which provide the
 * file.
 */
#include "Dantrel/HardnessDeviceBase.h"

#include "Dantrel/DevicePropertiesArchive.h"

namespace {

constexpr char kDefaultPort[] = "COM1";

} // namespace

CHardnessDeviceBase::CHardnessDeviceBase()
{
    m_hardnessProperties.SetCOMPort(kDefaultPort);
}

CHardnessDeviceBase::~CHardnessDeviceBase() = default;

int CHardnessDeviceBase::SaveProperties(const wchar_t* relativePath)
{
    return SaveWith(relativePath, [this](const auto& file) {
        return DevicePropertiesArchive::Save(file, m_hardnessProperties);
    });
}

int CHardnessDeviceBase::LoadProperties(const wchar_t* relativePath)
{
    return LoadWith(relativePath, [this](const auto& file) {
        return DevicePropertiesArchive::Load(file, m_hardnessProperties);
    });
}

void CHardnessDeviceBase::SetDefaultProperties()
{
    // Holds off a parse while the defaults are written; a caller that already owns the recursive
    // lock may still call this.
    std::lock_guard lock(m_deviceMutex);
    m_hardnessProperties.SetCOMPort(kDefaultPort);
    SetTurretPosition(0);
}

CSerialDevicePropertiesBase* CHardnessDeviceBase::GetProperties()
{
    return &m_hardnessProperties;
}

void CHardnessDeviceBase::OnReceive(BufferedAsyncSerial* /*port*/) {}

std::wstring CHardnessDeviceBase::GetCommand(uint32_t /*code*/)
{
    return {};
}

int CHardnessDeviceBase::IsWaitReply(uint32_t /*code*/)
{
    return 0;
}

int CHardnessDeviceBase::GetReplyTimeout(uint32_t /*code*/)
{
    return kDefaultReplyTimeout;
}

int CHardnessDeviceBase::IsUseIllumination()
{
    return m_nUseIllumination;
}

QSize CHardnessDeviceBase::GetIlluminationRange()
{
    // The size is only a pair of levels: width carries the lowest and height the highest, as
    // SetIlluminationRange stores them.
    return QSize(m_nIlluminationLowest, m_nIlluminationHighest);
}

int CHardnessDeviceBase::GetTurretPosition()
{
    return m_nTurretPosition;
}

int CHardnessDeviceBase::GetPollSignals(std::vector<int>& /*codes*/)
{
    // The list is left as it came, and 0 tells the caller that nothing was appended.
    return 0;
}

void CHardnessDeviceBase::SetIlluminationRange(QSize range)
{
    m_nIlluminationLowest = range.width();
    m_nIlluminationHighest = range.height();
}
