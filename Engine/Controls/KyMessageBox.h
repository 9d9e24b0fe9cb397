#pragma once
// CKyMessageBox: the message box of the engine, over the message-box service
// of Platform/Ui (Windows button and icon codes in, the button's id out; the
// service keeps a box with MB_TOPMOST above other windows and brings one with
// MB_SETFOREGROUND to the foreground once it is shown). It is built from a
// parameter block: the Windows one, or the extended one with the check box.
// KyMessageBoxEx and KyMessageBoxIndirect show it modally.

#include "Engine/Foundation/EngineExport.h"
#include "Platform/Ui/KyMessageBox.h"

#include <cstdint>

class QWidget;

// The Windows parameter block of a message box.
struct MSGBOXPARAMSW
{
    uint32_t cbSize = 0;
    QWidget* hwndOwner = nullptr;
    // The module of a user icon; the box shows the style's icons only.
    const void* hInstance = nullptr;
    const wchar_t* lpszText = nullptr;
    const wchar_t* lpszCaption = nullptr;
    uint32_t dwStyle = 0;
    const wchar_t* lpszIcon = nullptr;
    uintptr_t dwContextHelpId = 0;
    void (*lpfnMsgBoxCallback)(void* helpInfo) = nullptr;
    uint32_t dwLanguageId = 0;
};

// The extended block: the Windows fields, then the box's own defaults and
// flags, and the check box.
struct BCGP_MSGBOXPARAMS : MSGBOXPARAMSW
{
    // The box's two defaults and four flags that are on by default, carried for
    // callers that set them; the application's style decides the look.
    int nKitDefault1 = 0;
    int nKitDefault2 = 0;
    uint32_t dwKitFlags = kKitFlagsDefault;
    static constexpr uint32_t kKitFlagsDefault = 0xF;

    // The check box: shown only with a text; its state at the start and, when
    // pCheckBoxValue is given, written there when the box closes (0 or 1).
    int bShowCheckBox = 0;
    int bIsChecked = 0;
    const wchar_t* lpszCheckBoxText = nullptr;
    int* pCheckBoxValue = nullptr;
};

class ENGINE_API CKyMessageBox
{
public:
    explicit CKyMessageBox(const BCGP_MSGBOXPARAMS* pParams);
    explicit CKyMessageBox(const MSGBOXPARAMSW* pParams);
    virtual ~CKyMessageBox();

    // Shows the box modally and returns the id of the button that closed it.
    virtual int DoModal();

    const BCGP_MSGBOXPARAMS& GetParams() const { return m_params; }

private:
    BCGP_MSGBOXPARAMS m_params;
};

// Builds a box from the block, runs it modally and returns the button's id.
ENGINE_API int KyMessageBoxIndirect(const BCGP_MSGBOXPARAMS* pMsgBoxParams);

// A box from the arguments; the check box is shown only when both its text and
// its value pointer are given, starting as *checkBoxValue says and written back
// there when the box closes.
ENGINE_API int KyMessageBoxEx(QWidget* hWnd, const wchar_t* lpText, const wchar_t* lpCaption, uint32_t uType,
                              uint16_t wLanguageId, const wchar_t* lpszCheckBoxText = nullptr,
                              int* checkBoxValue = nullptr);
