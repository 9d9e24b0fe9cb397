#pragma once
// CEngineCalibrationSet: a named group of calibrated magnifications (nodes) for
// one optical configuration, with the camera's angle against the stage axes in
// degrees. A plain value; node operations ignore indices outside the list.

#include "Engine/Calibration/EngineCalibrationNode.h"
#include "Engine/Foundation/EngineExport.h"

#include <string>
#include <vector>

class ENGINE_API CEngineCalibrationSet
{
public:
    CEngineCalibrationSet() = default;
    CEngineCalibrationSet(const CEngineCalibrationSet&) = default;
    CEngineCalibrationSet& operator=(const CEngineCalibrationSet&) = default;
    virtual ~CEngineCalibrationSet();

    std::wstring GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    void SetName(const wchar_t* name) { m_name = name ? name : L""; }
    double GetCameraAngle() const { return m_cameraAngle; }
    void SetCameraAngle(double degrees) { m_cameraAngle = degrees; }

    int GetCountNodes() const { return static_cast<int>(m_nodes.size()); }
    // A copy of the node; an empty node for an index outside the list.
    CEngineCalibrationNode GetNode(int index) const;
    void SetNode(int index, const CEngineCalibrationNode& node);
    // Inserts before the index; an index at or past the end first extends the
    // list with empty nodes up to it.
    void InsertAt(int index, const CEngineCalibrationNode& node);
    void RemoveNode(int index);
    void RemoveNodeAll() { m_nodes.clear(); }
    int AddNode(const CEngineCalibrationNode& node);

    // The first node of that name, or null.
    const CEngineCalibrationNode* FindNode(const std::wstring& magnification) const;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::wstring m_name;
    std::vector<CEngineCalibrationNode> m_nodes;
    double m_cameraAngle = 0.0;
};
