/*
 * Keeps calibrated magnifications in a list reached by position or by name, and archives them with
 * the set's name and camera angle. Adding does not check for duplicate names, so a later node of
 * the same name stays hidden from FindNode.
 */
#include "Engine/Calibration/EngineCalibrationSet.h"

#include "Engine/Calibration/EngineCalibrationArchive.h"

CEngineCalibrationSet::~CEngineCalibrationSet() = default;

CEngineCalibrationNode CEngineCalibrationSet::GetNode(int index) const
{
    if (index < 0 || index >= GetCountNodes())
        return {};
    return m_nodes[static_cast<std::size_t>(index)];
}

void CEngineCalibrationSet::SetNode(int index, const CEngineCalibrationNode& node)
{
    if (index >= 0 && index < GetCountNodes())
        m_nodes[static_cast<std::size_t>(index)] = node;
}

void CEngineCalibrationSet::InsertAt(int index, const CEngineCalibrationNode& node)
{
    if (index < 0)
        return;
    if (index >= GetCountNodes()) {
        // With one node and index 3, the list grows to three entries (1 and 2 empty) and the node
        // lands at 3; at index 1 the resize changes nothing.
        m_nodes.resize(static_cast<std::size_t>(index));
        m_nodes.push_back(node);
        return;
    }
    m_nodes.insert(m_nodes.begin() + index, node);
}

void CEngineCalibrationSet::RemoveNode(int index)
{
    if (index >= 0 && index < GetCountNodes())
        m_nodes.erase(m_nodes.begin() + index);
}

int CEngineCalibrationSet::AddNode(const CEngineCalibrationNode& node)
{
    m_nodes.push_back(node);
    return GetCountNodes() - 1;
}

// The pointer refers into m_nodes, so adding, inserting or removing nodes can invalidate it.
const CEngineCalibrationNode* CEngineCalibrationSet::FindNode(const std::wstring& magnification) const
{
    for (const CEngineCalibrationNode& node : m_nodes)
        if (node.GetMagnification() == magnification)
            return &node;
    return nullptr;
}

template <class Archive>
void CEngineCalibrationSet::serialize(Archive& ar, const unsigned int /*version*/)
{
    // This order is the archive layout for both reading and writing.
    KyArchive::SerializeString(ar, m_name);
    KyArchive::SerializeArray(ar, m_nodes);
    ar & m_cameraAngle;
}

KY_CALIBRATION_ARCHIVE_INSTANCES(CEngineCalibrationSet)
