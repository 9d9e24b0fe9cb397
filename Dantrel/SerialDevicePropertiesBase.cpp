/*
 * Keeps one instrument's serial settings so that several threads can share them: the numbers are
 * atomics, while the port name and the map of doubles share m_mutex. Integers go in as given and
 * are only checked on the way out, when a getter hands one to the matching static option function.
 * Copy and IsCompareSerial go through the accessors of both objects, so each value is read by
 * itself and no lock spans the whole set.
 */
#include "Dantrel/SerialDevicePropertiesBase.h"

#include <stdexcept>

using boost::asio::serial_port_base;

CSerialDevicePropertiesBase::CSerialDevicePropertiesBase() = default;

CSerialDevicePropertiesBase::~CSerialDevicePropertiesBase() = default;

int CSerialDevicePropertiesBase::GetDoubleProperty(const wchar_t* name, double& value) const
{
    // A null name cannot become the std::wstring key, so it counts as a name that is not in the
    // map.
    if (!name)
        return 0;
    std::lock_guard lock(m_mutex);
    const auto found = m_mapDouble.find(name);
    if (found == m_mapDouble.end())
        return 0;
    value = found->second;
    return 1;
}

void CSerialDevicePropertiesBase::SetDoubleProperty(const wchar_t* name, const double& value)
{
    if (!name)
        return;
    std::lock_guard lock(m_mutex);
    m_mapDouble[name] = value;
}

void CSerialDevicePropertiesBase::SetUseSerial(int useSerial)
{
    m_nUseSerial = useSerial;
}

void CSerialDevicePropertiesBase::SetCOMPort(const std::string& port)
{
    std::lock_guard lock(m_mutex);
    m_strCOMPort = port;
}

void CSerialDevicePropertiesBase::SetBaudRate(unsigned int baudRate)
{
    m_nBaudRate = baudRate;
}

void CSerialDevicePropertiesBase::SetDataBits(unsigned int dataBits)
{
    m_nDataBits = dataBits;
}

void CSerialDevicePropertiesBase::SetParity(int parity)
{
    m_nParity = parity;
}

void CSerialDevicePropertiesBase::SetStopBits(int stopBits)
{
    m_nStopBits = stopBits;
}

void CSerialDevicePropertiesBase::SetFlowControl(int flowControl)
{
    m_nFlowControl = flowControl;
}

void CSerialDevicePropertiesBase::Copy(const CSerialDevicePropertiesBase& other)
{
    if (&other == this)
        return;
    // Each getter releases the other object's lock before the setter takes this one's, so the two
    // mutexes are never held together and two objects copied into each other at once cannot
    // deadlock. A reader on another thread can meet old and new values mixed until the last line
    // has run.
    SetUseSerial(other.IsUseSerial());
    SetCOMPort(other.GetCOMPort());
    SetBaudRate(other.GetBaudRate());
    SetParity(other.GetParityValue());
    SetDataBits(other.GetDataBitsValue());
    SetFlowControl(other.GetFlowControlValue());
    SetStopBits(other.GetStopBitsValue());
    SetDoubleMap(other.GetDoubleMap());
}

int CSerialDevicePropertiesBase::IsCompareSerial(const CSerialDevicePropertiesBase& other) const
{
    // The stored integers are compared and not the option objects, so values that an option would
    // refuse can still be compared without an exception.
    const bool same = GetCOMPort() == other.GetCOMPort() && GetBaudRate() == other.GetBaudRate() &&
                      GetParityValue() == other.GetParityValue() &&
                      GetDataBitsValue() == other.GetDataBitsValue() &&
                      GetFlowControlValue() == other.GetFlowControlValue() &&
                      GetStopBitsValue() == other.GetStopBitsValue();
    return same ? 1 : 0;
}

int CSerialDevicePropertiesBase::IsUseSerial() const
{
    return m_nUseSerial;
}

std::string CSerialDevicePropertiesBase::GetCOMPort() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made before the guard releases the lock, so the caller's string is unaffected by
    // a later SetCOMPort.
    return m_strCOMPort;
}

unsigned int CSerialDevicePropertiesBase::GetBaudRate() const
{
    return m_nBaudRate;
}

serial_port_base::character_size CSerialDevicePropertiesBase::GetDataBits() const
{
    return CharacterSizeOption(m_nDataBits);
}

serial_port_base::parity CSerialDevicePropertiesBase::GetParity() const
{
    return ParityOption(m_nParity);
}

serial_port_base::stop_bits CSerialDevicePropertiesBase::GetStopBits() const
{
    return StopBitsOption(m_nStopBits);
}

serial_port_base::flow_control CSerialDevicePropertiesBase::GetFlowControl() const
{
    return FlowControlOption(m_nFlowControl);
}

CSerialDevicePropertiesBase::DoubleMap CSerialDevicePropertiesBase::GetDoubleMap() const
{
    std::lock_guard lock(m_mutex);
    return m_mapDouble;
}

void CSerialDevicePropertiesBase::SetDoubleMap(DoubleMap map)
{
    std::lock_guard lock(m_mutex);
    // The map came in by value, so any copying was done before the lock was taken and only the
    // move happens under it.
    m_mapDouble = std::move(map);
}

serial_port_base::character_size CSerialDevicePropertiesBase::CharacterSizeOption(unsigned int dataBits)
{
    // The boost.asio constructor checks the number itself: 5 to 8 pass, 9 throws.
    return serial_port_base::character_size(dataBits);
}

// The option types are enumerations: a value outside them is refused here
// with the option's own text before it is cast.
serial_port_base::parity CSerialDevicePropertiesBase::ParityOption(int parity)
{
    // The codes match the order of the asio enumeration, which makes the cast valid: 2 becomes
    // even, while -1 and 3 throw.
    if (parity < kParityNone || parity > kParityEven)
        throw std::out_of_range("invalid parity value");
    return serial_port_base::parity(static_cast<serial_port_base::parity::type>(parity));
}

serial_port_base::stop_bits CSerialDevicePropertiesBase::StopBitsOption(int stopBits)
{
    // The codes are positions and not numbers of stop bits: 0 is one stop bit, 1 is one and a half
    // and 2 is two.
    if (stopBits < kStopOne || stopBits > kStopTwo)
        throw std::out_of_range("invalid stop_bits value");
    return serial_port_base::stop_bits(static_cast<serial_port_base::stop_bits::type>(stopBits));
}

serial_port_base::flow_control CSerialDevicePropertiesBase::FlowControlOption(int flowControl)
{
    if (flowControl < kFlowNone || flowControl > kFlowHardware)
        throw std::out_of_range("invalid flow_control value");
    return serial_port_base::flow_control(static_cast<serial_port_base::flow_control::type>(flowControl));
}
