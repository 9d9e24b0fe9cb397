#include "Engine/Controls/EngineRectGroupBox.h"

#include "Engine/Foundation/KyDrawTypes.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr double kBandPerTextHeight = 1.5;
// A very tall layout box, so that the measurement is limited by width only.
constexpr double kUnboundedHeight = 1.0e6;

} // namespace

CEngineRectGroupBox::CEngineRectGroupBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CEngineRectGroupBox::~CEngineRectGroupBox() = default;

void CEngineRectGroupBox::SetWindowText(const std::wstring& text)
{
    m_text = text;
    update();
}

void CEngineRectGroupBox::SetTheme(int theme)
{
    if (theme != kDefaultTheme)
        return;
    m_border = kDefaultBorder;
    m_captionBackground = kDefaultCaptionBackground;
    m_caption = kDefaultCaption;
    update();
}

double CEngineRectGroupBox::CaptionBandHeight() const
{
    const QFontMetricsF metrics(font());
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, width(), kUnboundedHeight), kTextFlags,
                                                 QString::fromStdWString(m_text));
    // An empty text measures one line, as a text layout of it does.
    const double textHeight = std::max(measured.height(), metrics.height());
    return kBandPerTextHeight * textHeight;
}

void CEngineRectGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = m_frameBackground == kDefaultFrameBackground
                                  ? QApplication::palette().color(QPalette::Window)
                                  : ColorRefToQColor(m_frameBackground);
    painter.fillRect(rect(), background);

    // The frame lies on the outermost pixels: its right and bottom edges are
    // one pixel in from the client's.
    painter.setPen(QPen(ColorRefToQColor(m_border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));

    const QRectF band(0, 0, width(), CaptionBandHeight());
    painter.fillRect(band, ColorRefToQColor(m_captionBackground));
    painter.setPen(ColorRefToQColor(m_caption));
    painter.setFont(font());
    painter.drawText(band, kTextFlags, QString::fromStdWString(L" " + m_text));
}

void CEngineRectGroupBox::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The parent's area under the box is drawn again at once.
    if (event->type() == QEvent::EnabledChange && parentWidget())
        parentWidget()->repaint(geometry());
}
