#pragma once
// Stored forms of the point types:
//   CKyPoint3D, class version 1: x, y, z as doubles (version 0: no fields);
//   CKyPoint3DArray, class version 1: the points through the array wrapper
//   (version 0: nothing). Loading an array replaces its whole content.

#include "Engine/Foundation/Archive/KyArchiveWrappers.h"
#include "Engine/Foundation/KyPoint3D.h"
#include "Engine/Foundation/KyPoint3DArray.h"

#include <boost/serialization/split_free.hpp>
#include <boost/serialization/version.hpp>

#include <vector>

BOOST_CLASS_VERSION(CKyPoint3D, 1)
BOOST_CLASS_VERSION(CKyPoint3DArray, 1)

namespace boost::serialization {

template <class Archive>
void serialize(Archive& ar, CKyPoint3D& point, const unsigned int version)
{
    if (version < 1)
        return;
    ar & point.x;
    ar & point.y;
    ar & point.z;
}

template <class Archive>
void save(Archive& ar, const CKyPoint3DArray& points, const unsigned int /*version*/)
{
    std::vector<CKyPoint3D> items(points.begin(), points.end());
    KyArchive::SerializeArray(ar, items);
}

template <class Archive>
void load(Archive& ar, CKyPoint3DArray& points, const unsigned int version)
{
    if (version < 1)
        return;
    std::vector<CKyPoint3D> items;
    KyArchive::SerializeArray(ar, items);
    points.RemoveAll();
    points.Reserve(static_cast<int>(items.size()));
    for (const CKyPoint3D& point : items)
        points.Add(point);
}

template <class Archive>
void serialize(Archive& ar, CKyPoint3DArray& points, const unsigned int version)
{
    split_free(ar, points, version);
}

} // namespace boost::serialization
