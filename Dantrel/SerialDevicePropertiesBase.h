#pragma once
// CSerialDevicePropertiesBase: the serial settings every instrument has (its
// port, baud rate, framing and flow control, whether it uses a serial link at
// all) and a map of named doubles for a model's extra values.
//
// The setters store without checking; the four option getters build boost.asio
// option objects from the stored integers and throw std::out_of_range ("invalid
// character_size value", "invalid parity value", "invalid stop_bits value",
// "invalid flow_control value") for a value the option does not have, so that a
// bad stored value fails only when a port is opened with it.
//
// Every member may be read and set from any thread.

#include "Dantrel/DantrelExport.h"

#include <atomic>
#include <boost/asio/serial_port_base.hpp>
#include <map>
#include <mutex>
#include <string>

class DANTREL_API CSerialDevicePropertiesBase
{
public:
    using DoubleMap = std::map<std::wstring, double>;

    // Codes of the stored framing values.
    static constexpr int kParityNone = 0, kParityOdd = 1, kParityEven = 2;
    static constexpr int kFlowNone = 0, kFlowSoftware = 1, kFlowHardware = 2;
    static constexpr int kStopOne = 0, kStopOnePointFive = 1, kStopTwo = 2;

    // Serial link on "COM1" at 19200 baud, 8 data bits, no parity, one stop bit,
    // no flow control; no doubles.
    CSerialDevicePropertiesBase();
    CSerialDevicePropertiesBase(const CSerialDevicePropertiesBase&) = delete;
    CSerialDevicePropertiesBase& operator=(const CSerialDevicePropertiesBase&) = delete;
    virtual ~CSerialDevicePropertiesBase();

    // 1 and the value when the name is in the map, else 0 with the value untouched.
    virtual int GetDoubleProperty(const wchar_t* name, double& value) const;
    // Inserts or replaces.
    virtual void SetDoubleProperty(const wchar_t* name, const double& value);
    virtual void SetUseSerial(int useSerial);
    virtual void SetCOMPort(const std::string& port);
    virtual void SetBaudRate(unsigned int baudRate);
    virtual void SetDataBits(unsigned int dataBits);
    virtual void SetParity(int parity);
    virtual void SetStopBits(int stopBits);
    virtual void SetFlowControl(int flowControl);
    // Copies the serial block and replaces the double map with the other's.
    virtual void Copy(const CSerialDevicePropertiesBase& other);
    // 1 when port name (exactly), baud rate, parity, data bits, flow control and
    // stop bits are equal; the use-serial switch and the map do not count.
    virtual int IsCompareSerial(const CSerialDevicePropertiesBase& other) const;
    virtual int IsUseSerial() const;
    virtual std::string GetCOMPort() const;
    virtual unsigned int GetBaudRate() const;
    virtual boost::asio::serial_port_base::character_size GetDataBits() const;
    virtual boost::asio::serial_port_base::parity GetParity() const;
    virtual boost::asio::serial_port_base::stop_bits GetStopBits() const;
    virtual boost::asio::serial_port_base::flow_control GetFlowControl() const;

    // The stored integers, unchecked (what the archives hold).
    unsigned int GetDataBitsValue() const { return m_nDataBits; }
    int GetParityValue() const { return m_nParity; }
    int GetStopBitsValue() const { return m_nStopBits; }
    int GetFlowControlValue() const { return m_nFlowControl; }

    DoubleMap GetDoubleMap() const;
    void SetDoubleMap(DoubleMap map);

    // The option objects of stored integers, checked as the getters check them.
    static boost::asio::serial_port_base::character_size CharacterSizeOption(unsigned int dataBits);
    static boost::asio::serial_port_base::parity ParityOption(int parity);
    static boost::asio::serial_port_base::stop_bits StopBitsOption(int stopBits);
    static boost::asio::serial_port_base::flow_control FlowControlOption(int flowControl);

private:
    std::atomic<int> m_nUseSerial = 1;
    mutable std::mutex m_mutex; // guards the port name and the map
    std::string m_strCOMPort = "COM1";
    std::atomic<unsigned int> m_nBaudRate = 19200;
    std::atomic<int> m_nParity = kParityNone;
    std::atomic<unsigned int> m_nDataBits = 8;
    std::atomic<int> m_nFlowControl = kFlowNone;
    std::atomic<int> m_nStopBits = kStopOne;
    DoubleMap m_mapDouble;
};
