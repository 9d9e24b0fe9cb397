#pragma once
// CCounterDevicePropertiesBase: the settings of a digital readout or stage
// counter: the serial block and doubles of its base, then the unit the readout
// reports in, the period of position requests, the two parameter values sent at
// activation and the settings of a second port (used by models with a second
// unit only; 0 and empty for the others).
//
// The setters store without checking; the second port's option getters check
// as the first port's do. Copy is the base's: it copies the serial block and
// the doubles only. Every member may be read and set from any thread.

#include "Dantrel/DantrelExport.h"
#include "Dantrel/SerialDevicePropertiesBase.h"

#include <atomic>
#include <mutex>
#include <string>

class DANTREL_API CCounterDevicePropertiesBase : public CSerialDevicePropertiesBase
{
public:
    // Unit mm, 100 ms between position requests, both parameters 255, no second port.
    CCounterDevicePropertiesBase();
    ~CCounterDevicePropertiesBase() override;

    // The system's length unit codes: 0 nm, 1 um, 2 mm, 3 cm, 4 m, 5 km, 6 mil,
    // 7 inch, 8 ft, 9 yd, 10 mile.
    virtual void SetUnit(int unit);
    // Milliseconds between two position requests.
    virtual void SetUpdatePeriod(int milliseconds);
    virtual void SetParameterA(int value);
    virtual void SetParameterB(int value);
    virtual int GetUnit() const;
    virtual int GetUpdatePeriod() const;
    virtual int GetParameterA() const;
    virtual int GetParameterB() const;
    virtual void SetUseSecondPort(int useSecondPort);
    virtual void SetSecondCOMPort(const std::string& port);
    virtual void SetSecondBaudRate(unsigned int baudRate);
    virtual void SetSecondDataBits(unsigned int dataBits);
    virtual void SetSecondParity(int parity);
    virtual void SetSecondStopBits(int stopBits);
    virtual void SetSecondFlowControl(int flowControl);
    virtual int IsUseSecondPort() const;
    virtual std::string GetSecondCOMPort() const;
    virtual unsigned int GetSecondBaudRate() const;
    virtual boost::asio::serial_port_base::character_size GetSecondDataBits() const;
    virtual boost::asio::serial_port_base::parity GetSecondParity() const;
    virtual boost::asio::serial_port_base::stop_bits GetSecondStopBits() const;
    virtual boost::asio::serial_port_base::flow_control GetSecondFlowControl() const;

    // The second port's stored integers, unchecked (what the archive holds).
    unsigned int GetSecondDataBitsValue() const { return m_nSecondDataBits; }
    int GetSecondParityValue() const { return m_nSecondParity; }
    int GetSecondStopBitsValue() const { return m_nSecondStopBits; }
    int GetSecondFlowControlValue() const { return m_nSecondFlowControl; }

private:
    std::atomic<int> m_nUnit = 2;
    std::atomic<int> m_nUpdatePeriod = 100;
    std::atomic<int> m_nParameterA = 255;
    std::atomic<int> m_nParameterB = 255;
    std::atomic<int> m_nUseSecondPort = 0;
    mutable std::mutex m_secondPortMutex; // guards the second port's name
    std::string m_strSecondCOMPort;
    std::atomic<unsigned int> m_nSecondBaudRate = 0;
    std::atomic<int> m_nSecondParity = 0;
    std::atomic<unsigned int> m_nSecondDataBits = 0;
    std::atomic<int> m_nSecondFlowControl = 0;
    std::atomic<int> m_nSecondStopBits = 0;
};
