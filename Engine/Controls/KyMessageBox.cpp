/*
 * Copies a caller's parameter block into a box, turns it into a request for KyUi::ShowMessageBox
 * and carries the check box's final state back to the caller. KyMessageBoxEx fills a block for
 * KyMessageBoxIndirect, which runs a temporary CKyMessageBox. The block's texts are held as plain
 * pointers, so they must stay alive until DoModal has copied them.
 */
#include "Engine/Controls/KyMessageBox.h"

namespace {

std::wstring TextOf(const wchar_t* text)
{
    // A std::wstring must not be built from a null pointer.
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

CKyMessageBox::CKyMessageBox(const BCGP_MSGBOXPARAMS* pParams)
{
    if (pParams)
        m_params = *pParams;
    m_params.cbSize = sizeof(BCGP_MSGBOXPARAMS);
}

CKyMessageBox::CKyMessageBox(const MSGBOXPARAMSW* pParams)
{
    // Only the Windows part is assigned, so the check-box fields keep their defaults and such a
    // box shows no check box.
    if (pParams)
        static_cast<MSGBOXPARAMSW&>(m_params) = *pParams;
    m_params.cbSize = sizeof(BCGP_MSGBOXPARAMS);
}

CKyMessageBox::~CKyMessageBox() = default;

int CKyMessageBox::DoModal()
{
    KyUi::MessageBoxRequest request;
    request.owner = m_params.hwndOwner;
    request.text = TextOf(m_params.lpszText);
    request.caption = TextOf(m_params.lpszCaption);
    request.type = m_params.dwStyle;
    request.showCheckBox = m_params.bShowCheckBox != 0 && m_params.lpszCheckBoxText;
    request.checkBoxText = TextOf(m_params.lpszCheckBoxText);
    request.checkBoxState = m_params.bIsChecked ? 1 : 0;
    const int result = KyUi::ShowMessageBox(request);
    // Written whichever button closed the box; a starting value of 5 comes back as 1 if the tick
    // stays.
    if (request.showCheckBox && m_params.pCheckBoxValue)
        *m_params.pCheckBoxValue = request.checkBoxState ? 1 : 0;
    return result;
}

int KyMessageBoxIndirect(const BCGP_MSGBOXPARAMS* pMsgBoxParams)
{
    CKyMessageBox box(pMsgBoxParams);
    return box.DoModal();
}

int KyMessageBoxEx(QWidget* hWnd, const wchar_t* lpText, const wchar_t* lpCaption, uint32_t uType,
                   uint16_t wLanguageId, const wchar_t* lpszCheckBoxText, int* checkBoxValue)
{
    BCGP_MSGBOXPARAMS params;
    params.cbSize = sizeof(params);
    params.hwndOwner = hWnd;
    params.lpszText = lpText;
    params.lpszCaption = lpCaption;
    params.dwStyle = uType;
    params.dwLanguageId = wLanguageId;
    if (lpszCheckBoxText && checkBoxValue) {
        params.bShowCheckBox = 1;
        params.lpszCheckBoxText = lpszCheckBoxText;
        params.bIsChecked = *checkBoxValue != 0;
        params.pCheckBoxValue = checkBoxValue;
    }
    return KyMessageBoxIndirect(&params);
}
