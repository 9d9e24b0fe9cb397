#pragma once
// Shared pieces of the translucent-kit tests: a dialog whose picture and
// children the test chooses, a child that paints a solid rectangle and counts
// its Render calls, and pictures written to files.

#include "Engine/Controls/StandardDialog.h"
#include "Engine/Controls/TranslucentDialog.h"
#include "Engine/Controls/TranslucentWnd.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TranslucentTest {

// A child that fills its rectangle with one colour.
class SolidChild : public CTranslucentWnd
{
public:
    SolidChild(QWidget* parent, const QRect& geometry, QColor colour) : CTranslucentWnd(parent), m_colour(colour)
    {
        setGeometry(geometry);
    }
    void Render(QPainter& graphics) override
    {
        ++renders;
        graphics.fillRect(RectInDialog(), m_colour);
    }
    int renders = 0;
    int updates = 0;
    void UpdateState() override
    {
        ++updates;
        CTranslucentWnd::UpdateState();
    }

private:
    QColor m_colour;
};

// A dialog that registers what the test lists and makes the companion the
// test asks for.
class Dialog : public CTranslucentDialog
{
public:
    using CTranslucentDialog::CTranslucentDialog;

    std::vector<CTranslucentWnd*> children;
    std::function<CStandardDialog*(CTranslucentDialog*)> makeCompanion;
    int initialisations = 0;

protected:
    CStandardDialog* CreateControlDialog() override { return makeCompanion ? makeCompanion(this) : nullptr; }
    void InitTranslucentChildren() override
    {
        ++initialisations;
        for (CTranslucentWnd* child : children)
            RegisterTranslucentWnd(child);
    }
};

// A picture of the size in one colour (with its alpha).
inline QImage Filled(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Writes the picture as PNG and returns the file's wide name.
inline std::wstring SavePicture(const QImage& picture, const std::filesystem::path& file)
{
    picture.save(QString::fromStdString(file.string()), "PNG");
    return file.wstring();
}

} // namespace TranslucentTest
