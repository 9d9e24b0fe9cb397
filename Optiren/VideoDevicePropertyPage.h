#pragma once
// CVideoDevicePropertyPage: one page of a camera family's property sheet. Its
// controls are built when the page is first shown (the sheet shows only the
// page on top), then OnInitDialog reads the camera; until then the page has
// no controls, and the refresh message (WM_USER + 10) passes it by. Controls
// are known by their dialog ids; their texts come from the current language
// table as "dlg<page>.<control>".

#include "Optiren/OptirenExport.h"
#include "Platform/Ui/KyWindowMessage.h"

#include <QWidget>

#include <cstdint>
#include <map>

class OPTIREN_API CVideoDevicePropertyPage : public QWidget
{
    Q_OBJECT

public:
    // Sent by a page that changed the camera, to make the others read it again.
    static constexpr uint32_t kRefreshMessage = KyUi::kUserMessage + 10;

    explicit CVideoDevicePropertyPage(int dialogId, QWidget* parent = nullptr);

    int DialogId() const { return m_dialogId; }
    // The page's caption, text "dlg<id>".
    QString Caption() const;
    // Whether the page's controls exist (it has been shown once).
    bool IsCreated() const { return m_created; }
    // Builds the controls and runs OnInitDialog, once; showing the page does it.
    void Create();
    // The control of that id; null before the page is created.
    QWidget* Control(int id) const;
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }

protected:
    virtual void BuildControls() = 0;
    virtual void OnInitDialog() {}
    // The refresh message, for a page that has been created.
    virtual void OnRefresh() {}

    // Registers a control under its id (its object name becomes the id).
    template <class Widget>
    Widget* AddControl(int id, Widget* widget)
    {
        RegisterControl(id, widget);
        return widget;
    }
    // The text of "dlg<page>.<key>".
    QString Text(const QString& key) const;
    QString Text(int controlId) const { return Text(QString::number(controlId)); }

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RegisterControl(int id, QWidget* widget);

    int m_dialogId;
    bool m_created = false;
    std::map<int, QWidget*> m_controls;
};

// A wait cursor while a page reads the camera.
class OPTIREN_API ScopedWaitCursor
{
public:
    ScopedWaitCursor();
    ~ScopedWaitCursor();
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
};
