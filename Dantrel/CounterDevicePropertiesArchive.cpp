// The archive of the counter settings: one object of class version 3. Its
// fields (the serial block, the counter's own fields, the second port, the
// doubles) are written only under a class version above 2 and read only from
// such an archive; an older archive leaves every field as it was. The
// use-serial and second-port switches are not stored: they come from the model.

#include "Dantrel/CounterDevicePropertiesBase.h"
#include "Dantrel/DevicePropertiesArchive.h"
#include "Dantrel/DevicePropertiesFields.h"

#include <boost/serialization/version.hpp>

namespace {

constexpr unsigned int kFirstVersionWithFields = 3;

struct CounterRecord
{
    CCounterDevicePropertiesBase* properties;

    template <class Archive> void serialize(Archive& ar, const unsigned int version)
    {
        if (version < kFirstVersionWithFields)
            return;
        using namespace DevicePropertiesFields;
        using P = CCounterDevicePropertiesBase;
        P& p = *properties;
        SerialBlock(ar, p);
        Field(ar, p, &P::GetUnit, &P::SetUnit);
        Field(ar, p, &P::GetUpdatePeriod, &P::SetUpdatePeriod);
        Field(ar, p, &P::GetParameterA, &P::SetParameterA);
        Field(ar, p, &P::GetParameterB, &P::SetParameterB);
        Field(ar, p, &P::GetSecondCOMPort, &P::SetSecondCOMPort);
        Field(ar, p, &P::GetSecondBaudRate, &P::SetSecondBaudRate);
        Field(ar, p, &P::GetSecondParityValue, &P::SetSecondParity);
        Field(ar, p, &P::GetSecondDataBitsValue, &P::SetSecondDataBits);
        Field(ar, p, &P::GetSecondFlowControlValue, &P::SetSecondFlowControl);
        Field(ar, p, &P::GetSecondStopBitsValue, &P::SetSecondStopBits);
        DoubleMap(ar, p);
    }
};

} // namespace

BOOST_CLASS_VERSION(CounterRecord, 3)

namespace DevicePropertiesArchive {

bool Save(const std::filesystem::path& file, const CCounterDevicePropertiesBase& properties)
{
    return DevicePropertiesFields::Save<CounterRecord>(file, properties);
}

bool Load(const std::filesystem::path& file, CCounterDevicePropertiesBase& properties)
{
    return DevicePropertiesFields::Load<CounterRecord>(file, properties);
}

} // namespace DevicePropertiesArchive
