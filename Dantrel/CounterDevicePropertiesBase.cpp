/*
 * Stores the settings a counter adds to those of its serial port: unit, update period, two
 * parameter values and a complete second link. Setters keep what they are given without a range
 * check, so limits such as the device's parameter ranges must be applied by the caller. The second
 * link's numbers are turned into Boost.Asio options only when they are read.
 */
#include "Dantrel/CounterDevicePropertiesBase.h"

using boost::asio::serial_port_base;

CCounterDevicePropertiesBase::CCounterDevicePropertiesBase() = default;

CCounterDevicePropertiesBase::~CCounterDevicePropertiesBase() = default;

void CCounterDevicePropertiesBase::SetUnit(int unit)
{
    m_nUnit = unit;
}

void CCounterDevicePropertiesBase::SetUpdatePeriod(int milliseconds)
{
    m_nUpdatePeriod = milliseconds;
}

void CCounterDevicePropertiesBase::SetParameterA(int value)
{
    m_nParameterA = value;
}

void CCounterDevicePropertiesBase::SetParameterB(int value)
{
    m_nParameterB = value;
}

int CCounterDevicePropertiesBase::GetUnit() const
{
    return m_nUnit;
}

int CCounterDevicePropertiesBase::GetUpdatePeriod() const
{
    return m_nUpdatePeriod;
}

int CCounterDevicePropertiesBase::GetParameterA() const
{
    return m_nParameterA;
}

int CCounterDevicePropertiesBase::GetParameterB() const
{
    return m_nParameterB;
}

void CCounterDevicePropertiesBase::SetUseSecondPort(int useSecondPort)
{
    // The archive leaves this switch out, so loading settings does not change it.
    m_nUseSecondPort = useSecondPort;
}

void CCounterDevicePropertiesBase::SetSecondCOMPort(const std::string& port)
{
    // A string cannot be replaced and copied at the same time by different threads, so writer and
    // reader share this mutex.
    std::lock_guard lock(m_secondPortMutex);
    m_strSecondCOMPort = port;
}

void CCounterDevicePropertiesBase::SetSecondBaudRate(unsigned int baudRate)
{
    m_nSecondBaudRate = baudRate;
}

void CCounterDevicePropertiesBase::SetSecondDataBits(unsigned int dataBits)
{
    m_nSecondDataBits = dataBits;
}

void CCounterDevicePropertiesBase::SetSecondParity(int parity)
{
    m_nSecondParity = parity;
}

void CCounterDevicePropertiesBase::SetSecondStopBits(int stopBits)
{
    m_nSecondStopBits = stopBits;
}

void CCounterDevicePropertiesBase::SetSecondFlowControl(int flowControl)
{
    m_nSecondFlowControl = flowControl;
}

int CCounterDevicePropertiesBase::IsUseSecondPort() const
{
    return m_nUseSecondPort;
}

std::string CCounterDevicePropertiesBase::GetSecondCOMPort() const
{
    std::lock_guard lock(m_secondPortMutex);
    // The copy is made before the lock is released, so the caller holds a string that later
    // changes do not touch.
    return m_strSecondCOMPort;
}

unsigned int CCounterDevicePropertiesBase::GetSecondBaudRate() const
{
    return m_nSecondBaudRate;
}

serial_port_base::character_size CCounterDevicePropertiesBase::GetSecondDataBits() const
{
    // The option is built anew on each call, so a changed setting shows at the next read but does
    // not reach an option already handed out.
    return CharacterSizeOption(m_nSecondDataBits);
}

serial_port_base::parity CCounterDevicePropertiesBase::GetSecondParity() const
{
    return ParityOption(m_nSecondParity);
}

serial_port_base::stop_bits CCounterDevicePropertiesBase::GetSecondStopBits() const
{
    return StopBitsOption(m_nSecondStopBits);
}

serial_port_base::flow_control CCounterDevicePropertiesBase::GetSecondFlowControl() const
{
    return FlowControlOption(m_nSecondFlowControl);
}
