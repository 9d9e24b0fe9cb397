/*
 * Chooses between two row lists at each call; a pointer fetched before sorting or grouping began
 * still names the other list.
 */
#include "Engine/Controls/EngineGridCtrl.h"

CEngineGridCtrl::CEngineGridCtrl(QWidget* parent) : GridControl(parent) {}

CEngineGridCtrl::~CEngineGridCtrl() = default;

const std::list<GridRow*>* CEngineGridCtrl::GetRowListPointer() const
{
    if (GetSortColumnCount() > 0 || GetGroupColumnCount() > 0)
        return &m_displayRows;
    return &m_rows;
}
