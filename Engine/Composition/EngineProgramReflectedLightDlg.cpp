/*
 * Averages the collected pictures on a worker thread. The button handler starts ProcessThread,
 * which calls CombineOutput and through it the static CombinePictures; the result stays in
 * m_outputImage, and the transfer button closes the dialog with OK.
 */
#include "Engine/Composition/EngineProgramReflectedLightDlg.h"

#include "Engine/Composition/EngineProgramMultiFocusView.h"

#include <algorithm>
#include <new>

namespace {

// The image mix's copy and average.
constexpr int kMixCopy = 6;
constexpr int kMixAverage = 10;

} // namespace

CEngineProgramReflectedLightDlg::CEngineProgramReflectedLightDlg(int liveAcquisition, QWidget* parent)
    : CompositionStackDialog(kReflectedLightTemplate, liveAcquisition, parent)
{
}

CEngineProgramReflectedLightDlg::~CEngineProgramReflectedLightDlg()
{
    // The worker calls the virtual CombineOutput, so it must be done before this class's part
    // goes.
    StopProcessThread();
}

void CEngineProgramReflectedLightDlg::InitDialogControls()
{
    CompositionStackDialog::InitDialogControls();
    OnClicked(IDC_BUTTON_PROCESS, [this] { OnBnClickedButtonProcess(); });
    OnClicked(IDC_BUTTON_TRANSFER, [this] { OnBnClickedButtonTransfer(); });
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonProcess()
{
    if (IsWorking())
        return;
    if (GetPictureCount() < 2) {
        ShowMessage(kTooFewPicturesString);
        return;
    }
    StartWork([this] { ProcessThread(); });
}

void CEngineProgramReflectedLightDlg::ProcessThread()
{
    PostWorkBegins(*GetOutputView());
    try {
        CombineOutput();
    } catch (const std::bad_alloc&) {
        // No room for the output: none is shown, and the controls still come back.
        m_outputImage.Destroy();
    }
    PostWorkEnds(*GetOutputView());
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
        // Returns before output is touched, so it keeps its old picture.
        if (picture == nullptr)
            return 0;
        // Width and height are taken separately: 100 by 50 and 60 by 80 give 100 by 80.
        width = std::max(width, picture->GetWidth());
        height = std::max(height, picture->GetHeight());
    }
    output.Destroy();
    if (pictures.empty() || output.Create(width, height, 24, 0) == nullptr)
        return 0;
    // Where picture 0 does not reach, the output stays white.
    output.Clear(255);
    output.Mix(*pictures.front(), kMixCopy, 0, 0, 0);
    // Each step halves the weight of what is there: three pictures of one size end at 1/4, 1/4 and
    // 1/2, so their order matters.
    for (size_t i = 1; i < pictures.size(); ++i)
        output.Mix(*pictures[i], kMixAverage, 0, 0, 0);
    return 1;
}

void CEngineProgramReflectedLightDlg::OnBnClickedButtonTransfer()
{
    OnOK();
}
