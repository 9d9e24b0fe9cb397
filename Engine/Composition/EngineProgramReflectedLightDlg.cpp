#include "Engine/Composition/EngineProgramReflectedLightDlg.h"

#include "Engine/Composition/EngineProgramMultiFocusView.h"
#include "Engine/Controls/EngineCustomInterfaceDlgTabWnd.h"
#include "Engine/Controls/EngineCustomInterfaceThumbnail.h"

#include <QSignalBlocker>

#include <algorithm>
#include <new>

namespace {

// The image mix's copy and average.
constexpr int kMixCopy = 6;
constexpr int kMixAverage = 10;

} // namespace

CEngineProgramReflectedLightDlg::CEngineProgramReflectedLightDlg(int liveAcquisition, QWidget* parent)
    : CompositionDialog(kReflectedLightTemplate, liveAcquisition, parent)
{
}

CEngineProgramReflectedLightDlg::~CEngineProgramReflectedLightDlg()
{
    StopProcessThread();
}

void CEngineProgramReflectedLightDlg::CreateViews()
{
    m_inputView = new CEngineProgramMultiFocusView(GetTabWindow());
    AddView(m_inputView, GetTemplate().tabs.at(0));
    m_outputView = new CEngineProgramMultiFocusView(GetTabWindow());
    AddView(m_outputView, GetTemplate().tabs.at(1));
}

void CEngineProgramReflectedLightDlg::InitDialogControls()
{
    OnClicked(IDC_BUTTON_ACQUIRE, [this] { OnBnClickedButtonAcquire(); });
    OnClicked(IDC_BUTTON_OPEN, [this] { OnBnClickedButtonOpen(); });
    OnClicked(IDC_BUTTON_REMOVE, [this] { OnBnClickedButtonRemove(); });
    OnClicked(IDC_BUTTON_PROCESS, [this] { OnBnClickedButtonProcess(); });
    OnClicked(IDC_BUTTON_TRANSFER, [this] { OnBnClickedButtonTransfer(); });
    connect(GetThumbnailList(), &QListWidget::currentRowChanged, this,
            [this](int row) { OnLvnItemchangedReflectedLightThumbnail(row); });
}

CKyImage* CEngineProgramReflectedLightDlg::GetPicture(int index) const
{
    return index >= 0 && index < GetPictureCount() ? m_pictures[static_cast<size_t>(index)].get() : nullptr;
}

std::vector<CKyImage*> CEngineProgramReflectedLightDlg::Pictures() const
{
    std::vector<CKyImage*> pictures;
    for (const auto& picture : m_pictures)
        pictures.push_back(picture.get());
    return pictures;
}

void CEngineProgramReflectedLightDlg::AddPicture(std::unique_ptr<CKyImage> picture)
{
    m_pictures.push_back(std::move(picture));
    GetThumbnailList()->AddImage(m_pictures.back().get(), std::wstring());
    m_inputView->ShowPicture(m_pictures.back().get());
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonAcquire()
{
    if (m_processing)
        return;
    if (std::unique_ptr<CKyImage> picture = CaptureFrame(kCaptureFrame, nullptr))
        AddPicture(std::move(picture));
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonOpen()
{
    if (m_processing)
        return;
    for (const std::wstring& file : AskPictureFiles()) {
        std::unique_ptr<CKyImage> picture = LoadPicture(file);
        if (!picture)
            continue;
        AddPicture(std::move(picture));
        GetThumbnailList()->setCurrentRow(GetPictureCount() - 1);
    }
    GetTabWindow()->SetActiveTab(kInputTab);
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonRemove()
{
    if (m_processing || m_selection < 0 || m_selection >= GetPictureCount())
        return;
    m_pictures.erase(m_pictures.begin() + m_selection);
    {
        const QSignalBlocker blocker(GetThumbnailList());
        GetThumbnailList()->RemoveImage(m_selection);
    }
    if (GetThumbnailList()->count() == 0) {
        m_selection = -1;
        m_inputView->ShowPicture(nullptr);
        return;
    }
    m_selection = std::min(m_selection, GetPictureCount() - 1);
    {
        const QSignalBlocker blocker(GetThumbnailList());
        GetThumbnailList()->setCurrentRow(m_selection);
    }
    m_inputView->ShowPicture(GetPicture(m_selection));
}

int CEngineProgramReflectedLightDlg::OnLvnItemchangedReflectedLightThumbnail(int item)
{
    if (item < 0 || item == m_selection || item >= GetPictureCount())
        return 0;
    m_inputView->ShowPicture(GetPicture(item));
    m_selection = item;
    GetTabWindow()->SetActiveTab(kInputTab);
    return 0;
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonProcess()
{
    if (m_processing)
        return;
    if (GetPictureCount() < 2) {
        ShowMessage(kTooFewPicturesString);
        return;
    }
    // The output tab is made active here, so the worker starts at once.
    GetTabWindow()->SetActiveTab(kOutputTab);
    m_processing = 1;
    if (!m_worker.Start([this] { ProcessThread(); }, [this] { m_processing = 0; }))
        m_processing = 0;
}

void CEngineProgramReflectedLightDlg::ProcessThread()
{
    const bool noOutput = !m_outputImage.IsValid();
    PostStep([this, noOutput] {
        if (!noOutput)
            return;
        CKyImage placeholder(kPlaceholderWidth, kPlaceholderHeight, 24, 0);
        placeholder.Clear(255);
        m_outputView->ShowPicture(&placeholder);
    });
    PostStep([this] { EnableProcessingControls(false); });
    PostStep([this] { m_outputView->StartBusyAnimation(); });

    try {
        CombineOutput();
    } catch (const std::bad_alloc&) {
        // No room for the output: none is shown, and the controls still come back.
        m_outputImage.Destroy();
    }

    PostStep([this] { m_outputView->ShowPicture(&m_outputImage); });
    PostStep([this] { m_outputView->StopBusyAnimation(); });
    PostStep([this] { EnableProcessingControls(true); });
}

int CEngineProgramReflectedLightDlg::CombineOutput()
{
    return CombinePictures(Pictures(), m_outputImage);
}

int CEngineProgramReflectedLightDlg::CombinePictures(const std::vector<CKyImage*>& pictures, CKyImage& output)
{
    uint32_t width = 0;
    uint32_t height = 0;
    for (const CKyImage* picture : pictures) {
        if (picture == nullptr)
            return 0;
        width = std::max(width, picture->GetWidth());
        height = std::max(height, picture->GetHeight());
    }
    output.Destroy();
    if (pictures.empty() || output.Create(width, height, 24, 0) == nullptr)
        return 0;
    // Where picture 0 does not reach, the output stays white.
    output.Clear(255);
    output.Mix(*pictures.front(), kMixCopy, 0, 0, 0);
    for (size_t i = 1; i < pictures.size(); ++i)
        output.Mix(*pictures[i], kMixAverage, 0, 0, 0);
    return 1;
}

void CEngineProgramReflectedLightDlg::EnableProcessingControls(bool enable)
{
    EnableControl(IDC_BUTTON_ACQUIRE, enable && LiveAcquisition());
    for (const int id : {IDC_BUTTON_OPEN, IDC_BUTTON_REMOVE, IDC_BUTTON_ZOOM_IN, IDC_BUTTON_ZOOM_OUT,
                         IDC_BUTTON_ZOOM_FIT, IDC_BUTTON_PROCESS, IDC_THUMBNAIL, IDC_VIEW_FRAME})
        EnableControl(id, enable);
    EnableControl(IDC_BUTTON_TRANSFER, enable && m_outputImage.IsValid());
}

void CEngineProgramReflectedLightDlg::StopProcessThread()
{
    if (m_processing)
        m_worker.WaitUntilDone();
}

void CEngineProgramReflectedLightDlg::OnOK()
{
    StopProcessThread();
    CompositionDialog::OnOK();
}

void CEngineProgramReflectedLightDlg::OnCancel()
{
    StopProcessThread();
    CompositionDialog::OnCancel();
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonTransfer()
{
    OnOK();
}
