#pragma once
// CKyPoint3DArray: an ordered, growable set of points (a polyline, a polygon,
// the clicked points of a tool, the result of a fit). Elements are values;
// GetAt and RemoveAt raise std::invalid_argument for an index outside the array.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <cstddef>
#include <vector>

class ENGINE_API CKyPoint3DArray
{
public:
    CKyPoint3DArray() = default;
    CKyPoint3DArray(const CKyPoint3DArray&) = default;
    CKyPoint3DArray(CKyPoint3DArray&&) noexcept = default;
    CKyPoint3DArray& operator=(const CKyPoint3DArray&) = default;
    CKyPoint3DArray& operator=(CKyPoint3DArray&&) noexcept = default;
    ~CKyPoint3DArray() = default;

    int GetCount() const { return static_cast<int>(m_points.size()); }
    CKyPoint3D GetAt(int index) const;
    // 1 when the index is inside the array, else 0 with nothing changed.
    int SetAt(int index, const CKyPoint3D& point);
    // Appends and returns the new element's index.
    int Add(const CKyPoint3D& point);
    // Removes count elements from index on, keeping the order of the rest.
    void RemoveAt(int index, int count = 1);
    void RemoveAll();

    // Equal counts and every pair of points equal within 1e-8 per coordinate.
    int operator==(const CKyPoint3DArray& other) const;
    int operator!=(const CKyPoint3DArray& other) const { return !(*this == other); }

    // Direct access for loops over many points; the index is not checked.
    const CKyPoint3D& operator[](int index) const { return m_points[static_cast<std::size_t>(index)]; }
    CKyPoint3D& operator[](int index) { return m_points[static_cast<std::size_t>(index)]; }
    const CKyPoint3D* GetData() const { return m_points.data(); }
    CKyPoint3D* GetData() { return m_points.data(); }
    auto begin() const { return m_points.begin(); }
    auto end() const { return m_points.end(); }
    void Reserve(int count);

private:
    std::vector<CKyPoint3D> m_points;
};
