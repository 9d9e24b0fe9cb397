#pragma once
// CTranslucentDialog: a frameless dialog whose whole surface, edges included,
// is drawn with per-pixel alpha from a picture. UpdateView composes the
// background picture and the pictures of the registered translucent children
// (CTranslucentWnd) into a premultiplied ARGB32 image of the picture's size,
// which the window shows. The window's mask is the region of alpha above 0
// (with the companion's controls), so clicks on transparent pixels reach what
// lies below; it also shapes the window on an X server without compositing.
// Ordinary controls live on an optional companion (CStandardDialog) laid over
// the dialog. A press on the dialog outside its children drags the window.
//
// The window is made on the first show: it is placed (centred on the work
// area, or on the mouse pointer), sized to the picture, the companion is made
// and shown, and then OnInitDialog lets the subclass register its children
// and composes the first view.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/IRenderListener.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class CKyImage;
class CStandardDialog;
class CTranslucentWnd;

class ENGINE_API CTranslucentDialog : public QDialog, public IRenderListener
{
    Q_OBJECT

public:
    // Without a picture: SetImage must give one before the window is shown.
    CTranslucentDialog(uint32_t nIDTemplate, QWidget* pParent = nullptr);
    // The picture of a file.
    CTranslucentDialog(uint32_t nIDTemplate, const wchar_t* lpszFile, QWidget* pParent = nullptr);
    // The picture of a language library's resource (CUtility::LoadImageW).
    CTranslucentDialog(uint32_t nIDTemplate, uint32_t nImgID, const wchar_t* lpszType, const QString& hResourceModule,
                       QWidget* pParent = nullptr);
    // Deletes the companion and forgets the children, which stay their owners'.
    ~CTranslucentDialog() override;

    uint32_t GetTemplateId() const { return m_nIDTemplate; }

    // The picture of the image (its alpha plane or transparent colour kept);
    // a null or invalid image keeps the picture. The centring flag is stored
    // in every case: non-zero centres the window on the mouse pointer when it
    // is made.
    void SetImage(CKyImage* pImage, int nCenterOnCursor);
    void SetEnableDrag(bool bEnableDrag) { m_bEnableDrag = bEnableDrag; }
    void SetCenterAligned(bool bCenterAligned) { m_bCenterAligned = bCenterAligned; }

    // A child registered twice is drawn twice; unregistering removes its first entry.
    void RegisterTranslucentWnd(CTranslucentWnd* translucentWnd);
    void UnregisterTranslucentWnd(CTranslucentWnd* translucentWnd);

    // Between the two, the children's changes give one composition, at the end.
    void StartBuffered();
    void EndBuffered();
    bool IsBuffered() const { return m_bBuffering; }

    void OnRenderEvent(CTranslucentWnd* translucentWnd) override;
    // Composes the window anew and shapes it; without a picture nothing is composed.
    void UpdateView();

    const QImage& GetImage() const { return m_image; }
    // The last composition; null before the first.
    const QImage& GetViewImage() const { return m_view; }
    CStandardDialog* GetStandardDialog() const { return m_standardDlg.get(); }

    void setVisible(bool visible) override;

protected:
    // The companion (made with new and owned from then on), or null.
    virtual CStandardDialog* CreateControlDialog() = 0;
    // Registers the translucent children.
    virtual void InitTranslucentChildren() = 0;
    // Registers the children and composes the first view; 1.
    virtual int OnInitDialog();
    // Places and sizes the window and makes the companion; -1 stops the show.
    virtual int OnCreate();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Initialise();
    void UpdateMask();

    uint32_t m_nIDTemplate;
    QImage m_image;
    QImage m_view;
    bool m_bEnableDrag = true;
    bool m_bCenterAligned = true;
    bool m_bBuffering = false;
    int m_nCenterOnCursor = 0;
    bool m_created = false;
    // While the window follows the mouse (no system move): the distance from
    // the window's corner to the pointer.
    bool m_dragging = false;
    QPoint m_dragOffset;
    std::unique_ptr<CStandardDialog> m_standardDlg;
    // Children are not owned; one destroyed while registered is skipped.
    std::vector<QPointer<CTranslucentWnd>> m_translucentWndList;
};
