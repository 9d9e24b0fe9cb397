#pragma once
// CompositionButton: a command button of the composition dialogs. A flat tool
// button with its picture above its text; under the mouse the text takes the
// button's hover colour and the picture its hot form.

#include "Engine/Foundation/EngineExport.h"

#include <QColor>
#include <QImage>
#include <QToolButton>

class ENGINE_API CompositionButton : public QToolButton
{
    Q_OBJECT

public:
    explicit CompositionButton(QWidget* parent = nullptr);
    ~CompositionButton() override;

    void SetTextColours(const QColor& normal, const QColor& hover);
    // The normal and the hot picture; a null picture leaves that form empty.
    void SetPictures(const QImage& normal, const QImage& hot);
    QColor GetTextColour() const;
    QColor GetHoverColour() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyTextColour(const QColor& colour);

    QColor m_normal{0, 0, 0};
    QColor m_hover{0, 0, 0};
};
