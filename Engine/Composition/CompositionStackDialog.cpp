/*
 * Keeps the pictures and the thumbnail list as two parallel sequences, so that one index names the
 * same picture in both; m_selection is such an index, or negative for none. Pictures from the
 * camera or from files enter through AddPicture, which also shows them in the input view.
 * Selecting a thumbnail comes back through the list's signal to OnThumbnailItemChanged, which
 * updates the view and m_selection together.
 */
#include "Engine/Composition/CompositionStackDialog.h"

#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"


#include <algorithm>

CompositionStackDialog::CompositionStackDialog(int templateId, int liveAcquisition, QWidget* parent)
    : CompositionWorkerDialog(templateId, liveAcquisition, parent)
{
}

CompositionStackDialog::~CompositionStackDialog()
{
    // The job reads the pictures: it ends before they go.
    WaitForWork();
}

void CompositionStackDialog::CreateViews()
{
    m_inputView = new CEngineProgramMultiFocusView(GetTabWindow());
    AddView(m_inputView, GetTemplate().tabs.at(kInputTab));
    m_outputView = new CEngineProgramMultiFocusView(GetTabWindow());
    AddView(m_outputView, GetTemplate().tabs.at(kOutputTab));
}

void CompositionStackDialog::InitDialogControls()
{
    OnClicked(IDC_BUTTON_ACQUIRE, [this] { OnBnClickedButtonAcquire(); });
    OnClicked(IDC_BUTTON_OPEN, [this] { OnBnClickedButtonOpen(); });
    OnClicked(IDC_BUTTON_REMOVE, [this] { OnBnClickedButtonRemove(); });
    connect(GetThumbnailList(), &QListWidget::currentRowChanged, this, [this](int row) { OnThumbnailItemChanged(row); });
}

CKyImage* CompositionStackDialog::GetPicture(int index) const
{
    return index >= 0 && index < GetPictureCount() ? m_pictures[static_cast<size_t>(index)].get() : nullptr;
}

std::vector<CKyImage*> CompositionStackDialog::Pictures() const
{
    // The pointers are borrowed: m_pictures keeps ownership, and removing a picture leaves its
    // pointer dangling.
    return Pointers(m_pictures);
}

void CompositionStackDialog::AddPicture(std::unique_ptr<CKyImage> picture)
{
    m_pictures.push_back(std::move(picture));
    GetThumbnailList()->AddImage(m_pictures.back().get(), std::wstring());
    m_inputView->ShowPicture(m_pictures.back().get());
}

void CompositionStackDialog::OnBnClickedButtonAcquire()
{
    if (IsWorking())
        return;
    if (std::unique_ptr<CKyImage> picture = CaptureFrame(kCaptureFrame, nullptr))
        AddPicture(std::move(picture));
}

void CompositionStackDialog::OnBnClickedButtonOpen()
{
    if (IsWorking())
        return;
    for (const std::wstring& file : AskPictureFiles()) {
        std::unique_ptr<CKyImage> picture = LoadPicture(file);
        if (!picture)
            continue;
        AddPicture(std::move(picture));
        // The row exists only after AddPicture; the change signal it raises brings m_selection up
        // to date.
        GetThumbnailList()->setCurrentRow(GetPictureCount() - 1);
    }
    GetTabWindow()->SetActiveTab(kInputTab);
}

void CompositionStackDialog::OnBnClickedButtonRemove()
{
    if (IsWorking() || m_selection < 0 || m_selection >= GetPictureCount())
        return;
    m_pictures.erase(m_pictures.begin() + m_selection);
    RemoveThumbnail(m_selection);
    if (GetThumbnailList()->count() == 0) {
        m_selection = -1;
        m_inputView->ShowPicture(nullptr);
        return;
    }
    // The index stays and so names the following picture, unless the last one went: with three
    // pictures and selection 2, min(2, 1) gives 1.
    m_selection = std::min(m_selection, GetPictureCount() - 1);
    SelectThumbnail(m_selection);
    // OnThumbnailItemChanged ignores the index that m_selection already holds, so the view is
    // updated here.
    m_inputView->ShowPicture(GetPicture(m_selection));
}

int CompositionStackDialog::OnThumbnailItemChanged(int item)
{
    // Qt reports row -1 when the list has no current item.
    if (item < 0 || item == m_selection || item >= GetPictureCount())
        return 0;
    m_inputView->ShowPicture(GetPicture(item));
    m_selection = item;
    GetTabWindow()->SetActiveTab(kInputTab);
    return 0;
}
