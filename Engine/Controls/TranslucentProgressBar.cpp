/*
 * Keeps a position inside an integer range and paints it as the visible share of a foreground
 * picture. Calls that move the position end in UpdateState, which passes through the base class to
 * the dialog's listener; the dialog later calls Render, which reads the current range, position
 * and pictures afresh. Loading a picture only fills one of the two slots in the base class's list
 * and asks for no drawing.
 */
#include "Engine/Controls/TranslucentProgressBar.h"

#include <QPainter>

#include <algorithm>

CTranslucentProgressBar::CTranslucentProgressBar(QWidget* parent) : CTranslucentWnd(parent)
{
    // The base class refuses an index beyond the list's length, so without both slots no picture
    // could load and Render would index an empty vector.
    m_imageList.resize(TWS_PROGRESS_NUM);
}

CTranslucentProgressBar::~CTranslucentProgressBar() = default;

bool CTranslucentProgressBar::SetBgImage(const wchar_t* lpszFilename)
{
    return LoadStateImage(TWS_BACKGROUND, lpszFilename);
}

bool CTranslucentProgressBar::SetBgImage(uint32_t nID, const wchar_t* lpszType, const QString& hModule)
{
    return LoadStateImage(TWS_BACKGROUND, nID, lpszType, hModule);
}

bool CTranslucentProgressBar::SetFgImage(const wchar_t* lpszFilename)
{
    return LoadStateImage(TWS_FOREGROUND, lpszFilename);
}

bool CTranslucentProgressBar::SetFgImage(uint32_t nID, const wchar_t* lpszType, const QString& hModule)
{
    return LoadStateImage(TWS_FOREGROUND, nID, lpszType, hModule);
}

int CTranslucentProgressBar::Clamped(int value) const
{
    return std::clamp(value, m_nLower, m_nUpper);
}

void CTranslucentProgressBar::SetRange(int nLower, int nUpper)
{
    m_nLower = std::min(nLower, nUpper);
    m_nUpper = std::max(nLower, nUpper);
    if (m_nPos < m_nLower || m_nPos > m_nUpper) {
        // Clamped reads the limits stored just above, already in order as std::clamp requires.
        // With position 80, SetRange(50, 0) gives the range 0 to 50 and position 50.
        m_nPos = Clamped(m_nPos);
        UpdateState();
    }
}

void CTranslucentProgressBar::GetRange(int& nLower, int& nUpper) const
{
    nLower = m_nLower;
    nUpper = m_nUpper;
}

int CTranslucentProgressBar::SetPos(int nPos)
{
    // Unlike OffsetPos, a value outside is refused, not pulled in: with 0 to 100, SetPos(101)
    // keeps the old position.
    if (nPos < m_nLower || nPos > m_nUpper)
        return 0;
    m_nPos = nPos;
    UpdateState();
    return 1;
}

void CTranslucentProgressBar::OffsetPos(int nPos)
{
    if (nPos == 0)
        return;
    // In 64 bits, so that a large delta cannot wrap past the range.
    m_nPos = int(std::clamp<long long>((long long)m_nPos + nPos, m_nLower, m_nUpper));
    UpdateState();
}

int CTranslucentProgressBar::SetStep(int nStep)
{
    if (nStep == 0)
        return 0;
    m_nStep = nStep;
    return 1;
}

void CTranslucentProgressBar::StepIt()
{
    // Stops at the limit instead of starting over: 95 with step 10 and upper limit 100 gives 100.
    // A negative step runs down to the lower limit.
    m_nPos = int(std::clamp<long long>((long long)m_nPos + m_nStep, m_nLower, m_nUpper));
    UpdateState();
}

void CTranslucentProgressBar::Render(QPainter& graphics)
{
    const QRectF rect = RectInDialog();
    const double w = rect.width();
    const double h = rect.height();
    const QImage& background = m_imageList[TWS_BACKGROUND];
    const QImage& foreground = m_imageList[TWS_FOREGROUND];
    // The pictures are cut to the bar, not scaled.
    if (!background.isNull())
        graphics.drawImage(rect, background, QRectF(0, 0, w, h));
    if (!foreground.isNull() && m_nUpper > m_nLower) {
        // Each limit becomes a double before subtracting, so a very wide range cannot overflow
        // int. For -50 to 150 at position 0 this is 50 / 200 = 0.25, or 50 pixels of a 200 pixel
        // bar.
        const double fraction = (double(m_nPos) - double(m_nLower)) / (double(m_nUpper) - double(m_nLower));
        const double fw = w * fraction;
        if (fw > 0)
            graphics.drawImage(QRectF(rect.x(), rect.y(), fw, h), foreground, QRectF(0, 0, fw, h));
    }
    DrawCaption(graphics, rect, GetWindowText());
}
