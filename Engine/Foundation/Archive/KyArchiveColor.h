#pragma once
// Stored form of a colour: class version 0, the four floats red, green, blue, alpha.

#include "Engine/Foundation/KyDrawTypes.h"

#include <boost/serialization/level.hpp>

namespace boost::serialization {

template <class Archive>
void serialize(Archive& ar, D3DCOLORVALUE& colour, const unsigned int /*version*/)
{
    ar & colour.r;
    ar & colour.g;
    ar & colour.b;
    ar & colour.a;
}

} // namespace boost::serialization
