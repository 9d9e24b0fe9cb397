/*
 * Keeps two maps under the same view key, one of record lists and one of current indexes. They are
 * updated separately: adding without making current, or setting an index, touches only one of
 * them. The lookup of the current record therefore tests the index against the list before using
 * it.
 */
#include "Engine/Foundation/EngineAlignmentDataManager.h"

#include <cstddef>

CEngineAlignmentDataManager::~CEngineAlignmentDataManager() = default;

void* CEngineAlignmentDataManager::ResolveNullKey(void* view) const
{
    // With no records at all, null passes through unchanged, so SetCurrentAlignment then stores
    // its index under null itself.
    if (view == nullptr && !m_records.empty())
        return m_records.begin()->first;
    return view;
}

void CEngineAlignmentDataManager::AddAlignment(void* view, const CEngineAlignmentData& record, int makeCurrent)
{
    std::vector<CEngineAlignmentData>& records = m_records[view];
    records.push_back(record);
    if (makeCurrent != 0)
        m_currentIndex[view] = static_cast<int>(records.size()) - 1;
}

void CEngineAlignmentDataManager::RemoveLastAlignment(void* view)
{
    const auto found = m_records.find(view);
    if (found == m_records.end())
        return;
    std::vector<CEngineAlignmentData>& records = found->second;
    if (!records.empty())
        records.pop_back();
    // The index moves even when an earlier record was current: three records become two and index
    // 1, and one record becomes none and index −1.
    m_currentIndex[view] = static_cast<int>(records.size()) - 1;
}

void CEngineAlignmentDataManager::RemoveMap(void* view)
{
    const auto found = m_records.find(view);
    if (found == m_records.end())
        return;
    m_records.erase(found);
    m_currentIndex.erase(view);
}

void CEngineAlignmentDataManager::SetCurrentAlignment(void* view, int index)
{
    m_currentIndex[ResolveNullKey(view)] = index;
}

int CEngineAlignmentDataManager::GetCurrentAlignment(void* view)
{
    const auto found = m_currentIndex.find(ResolveNullKey(view));
    return found == m_currentIndex.end() ? -1 : found->second;
}

CEngineAlignmentData CEngineAlignmentDataManager::GetCurrentAlignmentData(void* view)
{
    void* key = ResolveNullKey(view);
    const auto index = m_currentIndex.find(key);
    const auto records = m_records.find(key);
    if (index == m_currentIndex.end() || records == m_records.end())
        return CEngineAlignmentData();
    const int current = index->second;
    // The list may have shrunk or the stored index may be arbitrary; with two records only 0 and 1
    // pass.
    if (current < 0 || current >= static_cast<int>(records->second.size()))
        return CEngineAlignmentData();
    return records->second[static_cast<std::size_t>(current)];
}

int CEngineAlignmentDataManager::GetAlignementCount(void* view)
{
    const auto found = m_records.find(ResolveNullKey(view));
    return found == m_records.end() ? 0 : static_cast<int>(found->second.size());
}

CEngineAlignmentDataManager* EngineAlignmentDataManager()
{
    static CEngineAlignmentDataManager manager;
    return &manager;
}
