/*
 * Swaps the button's text colour as the mouse enters and leaves, by writing it into the widget's
 * palette, while the picture's change is left to the icon's Active form. ApplyTextColour is the
 * one place that writes the palette, and GetTextColour reads it back, so its answer depends on
 * whether the mouse is over the button.
 */
#include "Engine/Composition/CompositionButton.h"

#include <QEnterEvent>
#include <QIcon>
#include <QPixmap>

CompositionButton::CompositionButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    ApplyTextColour(m_normal);
}

CompositionButton::~CompositionButton() = default;

void CompositionButton::SetTextColours(const QColor& normal, const QColor& hover)
{
    m_normal = normal;
    m_hover = hover;
    // The mouse may already be over the button, and no new enter event would come to apply the
    // hover colour.
    ApplyTextColour(underMouse() ? m_hover : m_normal);
}

void CompositionButton::SetPictures(const QImage& normal, const QImage& hot)
{
    QIcon icon;
    if (!normal.isNull())
        icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    // The style shows the active form on a flat button under the mouse.
    if (!hot.isNull())
        icon.addPixmap(QPixmap::fromImage(hot), QIcon::Active);
    setIcon(icon);
    // The icon size follows the normal picture only; without one the earlier size stays.
    if (!normal.isNull())
        setIconSize(normal.size());
}

QColor CompositionButton::GetTextColour() const
{
    return palette().color(QPalette::ButtonText);
}

void CompositionButton::enterEvent(QEnterEvent* event)
{
    ApplyTextColour(m_hover);
    QToolButton::enterEvent(event);
}

void CompositionButton::leaveEvent(QEvent* event)
{
    ApplyTextColour(m_normal);
    QToolButton::leaveEvent(event);
}

void CompositionButton::ApplyTextColour(const QColor& colour)
{
    // Works on a copy of the current palette so that its other roles are kept.
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, colour);
    setPalette(colours);
}
