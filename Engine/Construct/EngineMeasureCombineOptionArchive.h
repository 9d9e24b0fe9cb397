#pragma once
// The stored form of CEngineMeasureCombineOption, class version 1, as macro
// steps keep it: type (int), variant (unsigned int), source mask (unsigned
// int), the reference points as a CKyPoint3DArray object, the number (double).
// Loading reads the same five items whatever version the file gives and
// replaces the whole record; a damaged record raises the archive's exception
// (see KyArchiveReader.h), with nothing allocated for counts the file cannot hold.

#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Foundation/Archive/KyArchivePoint3D.h"

#include <boost/serialization/split_free.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <utility>

BOOST_CLASS_VERSION(CEngineMeasureCombineOption, 1)

namespace boost::serialization {

template <class Archive>
void save(Archive& ar, const CEngineMeasureCombineOption& option, const unsigned int /*version*/)
{
    const int type = option.GetType();
    const uint32_t variant = option.GetOption();
    const uint32_t mask = option.GetObjectsTypeCombine();
    const double value = option.GetDoubleValue();
    ar << type << variant << mask;
    ar << *option.GetPointArray();
    ar << value;
}

template <class Archive>
void load(Archive& ar, CEngineMeasureCombineOption& option, const unsigned int /*version*/)
{
    int type = 0;
    uint32_t variant = 0;
    uint32_t mask = 0;
    CKyPoint3DArray points;
    double value = 0.0;
    ar >> type >> variant >> mask >> points >> value;
    // Only a record read whole replaces the one held.
    option.SetType(type);
    option.SetOption(variant);
    option.SetObjectsTypeCombine(mask);
    *option.GetPointArray() = std::move(points);
    option.SetDoubleValue(value);
}

template <class Archive>
void serialize(Archive& ar, CEngineMeasureCombineOption& option, const unsigned int version)
{
    split_free(ar, option, version);
}

} // namespace boost::serialization
