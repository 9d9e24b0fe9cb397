/*
 * Only passes the parent widget on; CompositionView does the view's work.
 */
#include "Engine/Composition/EngineProgramMultiFocusView.h"

CEngineProgramMultiFocusView::CEngineProgramMultiFocusView(QWidget* parent) : CompositionView(parent)
{
}

CEngineProgramMultiFocusView::~CEngineProgramMultiFocusView() = default;
