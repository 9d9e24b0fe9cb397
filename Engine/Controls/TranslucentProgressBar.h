#pragma once
// CTranslucentProgressBar: a progress bar of a translucent dialog, drawn from a
// background picture cut to the bar's size and the left part of a foreground
// picture, as wide as the position's share of the range, with a caption.
// lower <= position <= upper holds after every operation; every change of the
// position, and every StepIt, asks the dialog for a new composition.

#include "Engine/Controls/TranslucentCaption.h"
#include "Engine/Controls/TranslucentWnd.h"
#include "Engine/Foundation/EngineExport.h"

class ENGINE_API CTranslucentProgressBar : public CTranslucentWnd, public TranslucentCaption
{
    Q_OBJECT

public:
    enum : int
    {
        TWS_BACKGROUND = 0,
        TWS_FOREGROUND = 1,
        TWS_PROGRESS_NUM = 2,
    };

    explicit CTranslucentProgressBar(QWidget* parent = nullptr);
    ~CTranslucentProgressBar() override;

    // Replace a picture from a file or a resource, without a composition;
    // true when there is a picture afterwards.
    bool SetBgImage(const wchar_t* lpszFilename);
    bool SetBgImage(uint32_t nID, const wchar_t* lpszType, const QString& hModule = {});
    bool SetFgImage(const wchar_t* lpszFilename);
    bool SetFgImage(uint32_t nID, const wchar_t* lpszType, const QString& hModule = {});

    // The range from the smaller to the larger value; a position outside it is
    // moved in, and only then is the dialog asked to compose.
    void SetRange(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    // 0 (nothing changed) for a value outside the range, else 1.
    int SetPos(int nPos);
    int GetPos() const { return m_nPos; }
    // Moves the position by delta, kept in the range; 0 does nothing.
    void OffsetPos(int nPos);
    // 0 keeps the step and returns 0; any other value becomes the step, 1.
    int SetStep(int nStep);
    int GetStep() const { return m_nStep; }
    void StepIt();

    // The caption's font, layout and colour come from TranslucentCaption.
    // An empty range (lower = upper) shows the background and the caption
    // without any foreground.
    void Render(QPainter& graphics) override;

private:
    int Clamped(int value) const;

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 1;
    int m_nPos = 0;
};
