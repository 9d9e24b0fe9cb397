// Start of the Engine library: what runs when the library is loaded. Loading
// only loads the Korean language library; the look of the UI kit is applied once
// the host's application object exists.

#include "Engine/Foundation/EngineResourceManager.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The accent colour of the engine's look (RGB 0, 122, 204).
const QColor kAccentColour(0, 122, 204);

void ApplyEngineLook()
{
    if (!QCoreApplication::instance() || !QCoreApplication::instance()->inherits("QApplication"))
        return;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, kAccentColour);
    palette.setColor(QPalette::Link, kAccentColour);
    QApplication::setPalette(palette);
}

const bool kLanguageLibraryLoaded = [] {
    EngineResourceManager();
    return true;
}();

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ApplyEngineLook)
