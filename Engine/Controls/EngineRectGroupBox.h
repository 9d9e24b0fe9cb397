#pragma once
// CEngineRectGroupBox: a flat group box: a one-pixel frame, a coloured caption
// band along the top, 1.5 times as high as the caption text, and the caption
// in it, in four settable colours (0x00BBGGRR; a frame background of -1 is the
// application's window colour). Drawing does not depend on the enabled state.

#include "Engine/Foundation/EngineExport.h"

#include <QWidget>

#include <cstdint>
#include <string>

class ENGINE_API CEngineRectGroupBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr uint32_t kDefaultFrameBackground = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultBorder = 0xD5D5D5;
    static constexpr uint32_t kDefaultCaptionBackground = 0xB8824C;
    static constexpr uint32_t kDefaultCaption = 0xF1F1F1;
    // The only theme that changes anything: the colours return to the defaults.
    static constexpr int kDefaultTheme = 25;

    explicit CEngineRectGroupBox(QWidget* parent = nullptr);
    ~CEngineRectGroupBox() override;

    // The caption; the box repaints.
    void SetWindowText(const std::wstring& text);
    const std::wstring& GetWindowText() const { return m_text; }

    // Store the colour without repainting.
    void SetFrameBackgroundColor(uint32_t color) { m_frameBackground = color; }
    void SetBorderColor(uint32_t color) { m_border = color; }
    void SetCaptionBackgroundColor(uint32_t color) { m_captionBackground = color; }
    void SetCaptionColor(uint32_t color) { m_caption = color; }
    uint32_t GetFrameBackgroundColor() const { return m_frameBackground; }
    uint32_t GetBorderColor() const { return m_border; }
    uint32_t GetCaptionBackgroundColor() const { return m_captionBackground; }
    uint32_t GetCaptionColor() const { return m_caption; }

    // Theme 25 restores the border, caption background and caption colours
    // (the frame background stays) and repaints; any other theme does nothing.
    void SetTheme(int theme);

    // The caption band's height: 1.5 times the caption's measured height
    // (one line's height for an empty caption) within the box's width.
    double CaptionBandHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::wstring m_text;
    uint32_t m_frameBackground = kDefaultFrameBackground;
    uint32_t m_border = kDefaultBorder;
    uint32_t m_captionBackground = kDefaultCaptionBackground;
    uint32_t m_caption = kDefaultCaption;
};
