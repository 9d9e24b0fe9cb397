#pragma once
// CEngineAlignmentDataManager: for each view (an opaque key chosen by the
// caller), the alignment records in the order they were added and the index
// of the current one. One manager per process, EngineAlignmentDataManager();
// used from the thread that owns the views, without a lock.
//
// A null key is a key of its own for AddAlignment and RemoveLastAlignment;
// the other members let it stand for the first view that has records.

#include "Engine/Foundation/EngineAlignmentData.h"
#include "Engine/Foundation/EngineExport.h"

#include <unordered_map>
#include <vector>

class ENGINE_API CEngineAlignmentDataManager
{
public:
    CEngineAlignmentDataManager() = default;
    CEngineAlignmentDataManager(const CEngineAlignmentDataManager&) = delete;
    CEngineAlignmentDataManager& operator=(const CEngineAlignmentDataManager&) = delete;
    virtual ~CEngineAlignmentDataManager();

    // Appends a copy; with makeCurrent non-zero it becomes the current record.
    void AddAlignment(void* view, const CEngineAlignmentData& record, int makeCurrent);
    // Removes the last record and makes the new last one current (−1 when
    // none is left).
    void RemoveLastAlignment(void* view);
    // Forgets the view's records and its current index.
    void RemoveMap(void* view);
    // Stores the index as given, without a range test.
    void SetCurrentAlignment(void* view, int index);
    // −1 when the view has no current index.
    int GetCurrentAlignment(void* view);
    // The current record, or a zero record when the index is not a record.
    CEngineAlignmentData GetCurrentAlignmentData(void* view);
    int GetAlignementCount(void* view);

private:
    void* ResolveNullKey(void* view) const;

    std::unordered_map<void*, int> m_currentIndex;
    std::unordered_map<void*, std::vector<CEngineAlignmentData>> m_records;
};

// The process-wide manager, made on first use.
ENGINE_API CEngineAlignmentDataManager* EngineAlignmentDataManager();
