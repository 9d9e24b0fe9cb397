/*
 * Embeds a dialog in its parent and masks it down to its controls. ShowDialog embeds, sets up once
 * and shows; show and resize events then rebuild the mask from the controls' geometry. Controls
 * shown, hidden or moved at other times need a call of UpdateControlMask.
 */
#include "Engine/Controls/StandardDialog.h"

#include <QResizeEvent>
#include <QShowEvent>

CStandardDialog::CStandardDialog(uint32_t nIDTemplate, uint32_t /*keyColour*/, QWidget* pParent)
    : QDialog(pParent), m_nIDTemplate(nIDTemplate)
{
}

CStandardDialog::~CStandardDialog() = default;

void CStandardDialog::ShowDialog()
{
    if (QWidget* parent = parentWidget()) {
        if (isWindow()) {
            // Qt::Widget drops the window flag, so a later call skips this block. setParent also
            // hides the widget, which is why show() must come after it.
            setParent(parent, Qt::Widget);
            setAttribute(Qt::WA_NoSystemBackground);
            setAutoFillBackground(false);
        }
        setGeometry(parent->rect());
    }
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    show();
    raise();
}

int CStandardDialog::OnInitDialog()
{
    return 1;
}

void CStandardDialog::OnOK()
{
    accept();
}

void CStandardDialog::OnCancel()
{
    reject();
}

void CStandardDialog::EndDialog(int nResult)
{
    done(nResult);
}

void CStandardDialog::done(int result)
{
    if (QWidget* parent = parentWidget())
        parent->close();
    QDialog::done(result);
}

QRegion CStandardDialog::GetControlRegion() const
{
    QRegion region;
    for (QObject* child : children()) {
        const auto* control = qobject_cast<QWidget*>(child);
        // isHidden asks about the control itself, where isVisible would also be false while an
        // ancestor is not shown.
        if (control && !control->isWindow() && !control->isHidden())
            region += control->geometry();
    }
    return region;
}

void CStandardDialog::UpdateControlMask()
{
    if (isWindow()) {
        // A dialog without a parent to cover keeps its whole area.
        clearMask();
        return;
    }
    const QRegion region = GetControlRegion();
    // An empty mask would mean no mask at all, which would catch every press.
    setAttribute(Qt::WA_TransparentForMouseEvents, region.isEmpty());
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

void CStandardDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    UpdateControlMask();
}

void CStandardDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateControlMask();
}
