#pragma once
// CEngineProgramMultiFocusView: the image view of the multi-focus and the
// reflected-light dialogs. A picture's upload is tried up to 20 times; after
// it the view refits in fit mode, sizes its target, computes its scroll sizes
// and repaints, so showing nothing also drops the scroll range. The mouse is
// captured between press and release; nothing else reacts to it.

#include "Engine/Composition/CompositionView.h"

class ENGINE_API CEngineProgramMultiFocusView : public CompositionView
{
    Q_OBJECT

public:
    explicit CEngineProgramMultiFocusView(QWidget* parent = nullptr);
    ~CEngineProgramMultiFocusView() override;

protected:
    int UploadAttempts() const override { return kUploadAttempts; }
};
