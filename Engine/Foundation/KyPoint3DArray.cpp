/*
 * Keeps points in a vector and translates between its size_t indices and the int indices of
 * callers. A bad index makes GetAt and RemoveAt throw through the shared checks, while SetAt
 * answers 0.
 */
#include "Engine/Foundation/KyPoint3DArray.h"

#include "Engine/Foundation/ValueArrayChecks.h"

CKyPoint3D CKyPoint3DArray::GetAt(int index) const
{
    KyValueArray::CheckIndex(index, GetCount());
    return m_points[static_cast<size_t>(index)];
}

int CKyPoint3DArray::SetAt(int index, const CKyPoint3D& point)
{
    if (index < 0 || index >= GetCount())
        return 0;
    m_points[static_cast<size_t>(index)] = point;
    return 1;
}

int CKyPoint3DArray::Add(const CKyPoint3D& point)
{
    m_points.push_back(point);
    return GetCount() - 1;
}

void CKyPoint3DArray::RemoveAt(int index, int count)
{
    // Must run before the iterators are formed. With 5 points, index 3 and count 2 pass, count 3
    // throws, and index 5 with count 0 removes nothing.
    KyValueArray::CheckRange(index, count, GetCount());
    m_points.erase(m_points.begin() + index, m_points.begin() + index + count);
}

void CKyPoint3DArray::RemoveAll()
{
    // Swapping with an empty temporary also gives up the capacity, which clear() would keep.
    std::vector<CKyPoint3D>().swap(m_points);
}

int CKyPoint3DArray::operator==(const CKyPoint3DArray& other) const
{
    if (m_points.size() != other.m_points.size())
        return 0;
    for (size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i] != other.m_points[i])
            return 0;
    }
    return 1;
}

void CKyPoint3DArray::Reserve(int count)
{
    if (count > 0)
        m_points.reserve(static_cast<size_t>(count));
}
