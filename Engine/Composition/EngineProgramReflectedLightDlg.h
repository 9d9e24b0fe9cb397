#pragma once
// CEngineProgramReflectedLightDlg: evens out the glare of reflected light by
// averaging several pictures of one field. The pictures (camera frames or
// files) are collected in a thumbnail list and shown in the input view;
// "보정" combines them on a worker thread into the output image, which the
// output view shows and Send hands to the host (IDOK).
//
// The combination: an output of the largest width and height, white, then
// picture 0 copied in and each further picture averaged in, all aligned at
// their bottom-left corners, so that later pictures weigh more.
//
// Threads: the worker (CompositionWorker) computes on the dialog's pictures
// and its output image and hands every step that touches a widget to the GUI
// thread. While it runs, the controls that change the pictures are disabled
// and their handlers do nothing. OK, Cancel, Close and the destructor wait
// until the worker is done; a derived class that overrides a step of the
// worker calls StopProcessThread in its own destructor.

#include "Engine/Composition/CompositionStackDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <vector>

class ENGINE_API CEngineProgramReflectedLightDlg : public CompositionStackDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_THUMBNAIL = 8058;
    static constexpr int IDC_VIEW_FRAME = 8057;
    // "이미지 2장 이상이 로드되어야 보정연산이 가능합니다."
    static constexpr int kTooFewPicturesString = 8129;

    explicit CEngineProgramReflectedLightDlg(int liveAcquisition, QWidget* parent = nullptr);
    // Waits for a running combination.
    ~CEngineProgramReflectedLightDlg() override;

    int OnLvnItemchangedReflectedLightThumbnail(int item) { return OnThumbnailItemChanged(item); }
    void OnBnClickedButtonProcess();
    void OnBnClickedButtonTransfer();
    // The worker's body.
    virtual void ProcessThread();
    // Waits until a running combination is done.
    void StopProcessThread() { WaitForWork(); }
    int IsProcessing() const { return IsWorking(); }

    // The combination into output; 0 (output empty) without pictures or when
    // the output cannot be made.
    static int CombinePictures(const std::vector<CKyImage*>& pictures, CKyImage& output);

protected:
    void InitDialogControls() override;
    // The worker's computing step: the pictures combined into the output image.
    virtual int CombineOutput();
};
