// The archive of a hardness tester's settings: one object of class version 1
// whose fields are written only under a version of at least 1 and read only
// from such an archive. The lenses and indenters are fixed-size arrays (count,
// then the elements): a stored count above 4 or 2 fails the read ("array size
// too short"), a smaller one fills only the first elements. The force list is
// an object of its own (class version 0) holding a vector. The use-serial
// switch is not stored: it comes from the model.

#include "Dantrel/DevicePropertiesArchive.h"
#include "Dantrel/DevicePropertiesFields.h"
#include "Dantrel/HardnessDevicePropertiesBase.h"

#include <boost/serialization/version.hpp>

namespace {

constexpr unsigned int kFirstVersionWithFields = 1;

using P = CHardnessDevicePropertiesBase;

template <class Archive> void Lenses(Archive& ar, P& p)
{
    // Filled from the object first, so that a short stored array keeps the rest.
    double lenses[P::kLensCount];
    for (int i = 0; i < P::kLensCount; ++i)
        lenses[i] = p.GetLensMagnification(i);
    ar & lenses;
    if constexpr (!Archive::is_saving::value) {
        for (int i = 0; i < P::kLensCount; ++i)
            p.SetLensMagnification(i, lenses[i]);
    }
}

template <class Archive> void Indenters(Archive& ar, P& p)
{
    int indenters[P::kIndenterCount];
    for (int i = 0; i < P::kIndenterCount; ++i)
        indenters[i] = p.GetIndenterType(i);
    ar & indenters;
    if constexpr (!Archive::is_saving::value) {
        for (int i = 0; i < P::kIndenterCount; ++i)
            p.SetIndenterType(i, indenters[i]);
    }
}

template <class Archive> void TestForces(Archive& ar, P& p)
{
    std::vector<double> forces = *p.GetTestForceArrayPtr();
    KyArchive::SerializeArray(ar, forces);
    if constexpr (!Archive::is_saving::value)
        *p.GetTestForceArrayPtr() = std::move(forces);
}

struct HardnessRecord
{
    P* properties;

    template <class Archive> void serialize(Archive& ar, const unsigned int version)
    {
        if (version < kFirstVersionWithFields)
            return;
        using namespace DevicePropertiesFields;
        P& p = *properties;
        SerialBlock(ar, p);
        Field(ar, p, &P::GetTestForceUnit, &P::SetTestForceUnit);
        Field(ar, p, &P::GetDelay, &P::SetDelay);
        Lenses(ar, p);
        Indenters(ar, p);
        TestForces(ar, p);
        Field(ar, p, &P::GetCurrentTestForce, &P::SetCurrentTestForce);
        Field(ar, p, &P::GetCurrentIllumination, &P::SetCurrentIllumination);
        DoubleMap(ar, p);
    }
};

} // namespace

BOOST_CLASS_VERSION(HardnessRecord, 1)

namespace DevicePropertiesArchive {

bool Save(const std::filesystem::path& file, const CHardnessDevicePropertiesBase& properties)
{
    return DevicePropertiesFields::Save<HardnessRecord>(file, properties);
}

bool Load(const std::filesystem::path& file, CHardnessDevicePropertiesBase& properties)
{
    return DevicePropertiesFields::Load<HardnessRecord>(file, properties);
}

} // namespace DevicePropertiesArchive
