#pragma once
// CompositionStackDialog: a worker dialog over a stack of pictures of one
// field (reflected light, multi-focus). Pictures come from the live camera or
// from files and are appended in order; the input view shows the newest or the
// selected one, the output view the result. Acquiring appends without changing
// the selection; opening selects each picture it appends and ends on the input
// tab; removing keeps the selection at its index (or the new last picture),
// and selecting a thumbnail shows that picture on the input tab. While a run
// is busy these handlers do nothing.

#include "Engine/Composition/CompositionWorkerDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <memory>
#include <vector>

class CEngineProgramMultiFocusView;

class ENGINE_API CompositionStackDialog : public CompositionWorkerDialog
{
    Q_OBJECT

public:
    ~CompositionStackDialog() override;

    void OnBnClickedButtonAcquire();
    void OnBnClickedButtonOpen();
    void OnBnClickedButtonRemove();
    // The thumbnail list's item change; 0.
    int OnThumbnailItemChanged(int item);

    int GetPictureCount() const { return static_cast<int>(m_pictures.size()); }
    // Null for an index outside the pictures.
    CKyImage* GetPicture(int index) const;
    int GetSelection() const { return m_selection; }
    CEngineProgramMultiFocusView* GetInputView() const { return m_inputView; }
    CEngineProgramMultiFocusView* GetOutputView() const { return m_outputView; }

protected:
    CompositionStackDialog(int templateId, int liveAcquisition, QWidget* parent);

    void CreateViews() override;
    // Acquire, open, remove and the thumbnail list; a derived dialog adds its own.
    void InitDialogControls() override;
    std::vector<CKyImage*> Pictures() const;

private:
    void AddPicture(std::unique_ptr<CKyImage> picture);

    std::vector<std::unique_ptr<CKyImage>> m_pictures;
    CEngineProgramMultiFocusView* m_inputView = nullptr;
    CEngineProgramMultiFocusView* m_outputView = nullptr;
};
