#pragma once
// CEngineGridCtrl: the engine's grid, handing callers its list of rows: while
// it is sorted or grouped the rows in the order shown, otherwise all rows in
// the order they were added.

#include "Engine/Controls/GridControl.h"
#include "Engine/Foundation/EngineExport.h"

#include <list>

class ENGINE_API CEngineGridCtrl : public GridControl
{
    Q_OBJECT

public:
    explicit CEngineGridCtrl(QWidget* parent = nullptr);
    ~CEngineGridCtrl() override;

    // The list belongs to the grid and changes with it.
    const std::list<GridRow*>* GetRowListPointer() const;
};
