#pragma once
// CKyRectArray: a growable list of rectangles. Elements are values; GetAt and
// RemoveAt raise std::invalid_argument for an index outside the array.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyRect.h"

#include <cstddef>
#include <vector>

class ENGINE_API CKyRectArray
{
public:
    CKyRectArray() = default;
    CKyRectArray(const CKyRectArray&) = default;
    CKyRectArray(CKyRectArray&&) noexcept = default;
    CKyRectArray& operator=(const CKyRectArray&) = default;
    CKyRectArray& operator=(CKyRectArray&&) noexcept = default;
    ~CKyRectArray() = default;

    int GetCount() const { return static_cast<int>(m_rects.size()); }
    CKyRect GetAt(int index) const;
    // 1 when the index is inside the array, else 0 with nothing changed.
    int SetAt(int index, const CKyRect& rect);
    // Appends and returns the new element's index.
    int Add(const CKyRect& rect);
    // Removes count elements from index on, keeping the order of the rest.
    void RemoveAt(int index, int count = 1);
    void RemoveAll();

    // Equal counts and every pair of rectangles exactly equal.
    int operator==(const CKyRectArray& other) const;
    int operator!=(const CKyRectArray& other) const { return !(*this == other); }

    // Direct access; the index is not checked.
    const CKyRect& operator[](int index) const { return m_rects[static_cast<std::size_t>(index)]; }
    CKyRect& operator[](int index) { return m_rects[static_cast<std::size_t>(index)]; }
    const CKyRect* GetData() const { return m_rects.data(); }
    CKyRect* GetData() { return m_rects.data(); }
    auto begin() const { return m_rects.begin(); }
    auto end() const { return m_rects.end(); }
    void Reserve(int count);

private:
    std::vector<CKyRect> m_rects;
};
