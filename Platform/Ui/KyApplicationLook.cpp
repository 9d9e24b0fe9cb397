/*
 * Restyles the whole application through QApplication's static setters, replacing two palette
 * colours.
 */
#include "Platform/Ui/KyApplicationLook.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace KyUi {

void ApplyApplicationLook()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QColor accent(0, 122, 204);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Read after setStyle, because a style change can bring its own palette; the other roles keep
    // that style's colours.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::Link, accent);
    QApplication::setPalette(palette);
}

} // namespace KyUi
