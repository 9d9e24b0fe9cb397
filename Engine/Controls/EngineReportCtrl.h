#pragma once
// CEngineReportCtrl: the engine's report control, the table of results that
// hosts fill and the report writers read. Text cells sort by the number they
// hold: only the characters 0-9, '-', '+' and '.' of the text are kept and
// read as a number the way the C library reads one (the longest prefix that
// is a number; 0 when there is none), whatever the process's locale, so
// "12.5 um" sorts as 12.5, "1,234" as 1234 and text without digits as 0.

#include "Engine/Controls/GridControl.h"
#include "Engine/Foundation/EngineExport.h"

#include <list>
#include <string>

class ENGINE_API CEngineReportCtrl : public GridControl
{
    Q_OBJECT

public:
    explicit CEngineReportCtrl(QWidget* parent = nullptr);
    ~CEngineReportCtrl() override;

    // All rows in the order they were added, however the control is sorted.
    const std::list<GridRow*>* GetRowListPointer() const { return &m_rows; }

    // Two text cells by their numbers (-1 when the second is greater, 0 when
    // equal, else 1); other cells as the grid compares them.
    int CompareItems(const GridItem* pItem1, const GridItem* pItem2) const override;

    // The number a text cell sorts by.
    static double TextToNumber(const std::wstring& text);
};
