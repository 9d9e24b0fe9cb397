/*
 * Holds rectangles by value in a vector behind int indices. Reads and removals with a bad index
 * throw through the shared checks, whereas SetAt returns 0 and leaves the list as it was.
 */
#include "Engine/Foundation/KyRectArray.h"

#include "Engine/Foundation/ValueArrayChecks.h"

CKyRect CKyRectArray::GetAt(int index) const
{
    KyValueArray::CheckIndex(index, GetCount());
    return m_rects[static_cast<size_t>(index)];
}

int CKyRectArray::SetAt(int index, const CKyRect& rect)
{
    if (index < 0 || index >= GetCount())
        return 0;
    m_rects[static_cast<size_t>(index)] = rect;
    return 1;
}

int CKyRectArray::Add(const CKyRect& rect)
{
    m_rects.push_back(rect);
    return GetCount() - 1;
}

void CKyRectArray::RemoveAt(int index, int count)
{
    // Rejects negative values and ranges running past the end before any iterator arithmetic; a
    // count of 0 is accepted and erases nothing.
    KyValueArray::CheckRange(index, count, GetCount());
    m_rects.erase(m_rects.begin() + index, m_rects.begin() + index + count);
}

void CKyRectArray::RemoveAll()
{
    // Replaces the storage with that of an empty vector, so the memory is released as well as the
    // elements.
    std::vector<CKyRect>().swap(m_rects);
}

int CKyRectArray::operator==(const CKyRectArray& other) const
{
    if (m_rects.size() != other.m_rects.size())
        return 0;
    for (size_t i = 0; i < m_rects.size(); ++i) {
        // Edges are compared exactly here, so rounding differences make two lists unequal.
        if (m_rects[i] != other.m_rects[i])
            return 0;
    }
    return 1;
}

void CKyRectArray::Reserve(int count)
{
    if (count > 0)
        m_rects.reserve(static_cast<size_t>(count));
}
