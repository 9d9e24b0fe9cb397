#pragma once
// CompositionDialog: the frame of the image composition dialogs (fluorescence,
// tiling, multi-focus, reflected light). Each is built from its template: a
// group of command buttons along the top, a thumbnail list of the loaded
// pictures at the left, and a tab window with the dialog's image views. The
// frame gives the host's capture callback, the output image the host reads
// after IDOK, the open-file dialog for pictures, the zoom buttons (acting on
// the view of the active tab), the Enter key swallowed, and the anchors that
// move and stretch the controls when the dialog is resized.
//
// A derived dialog creates its own controls in its constructor, its views in
// CreateViews and connects its commands in InitDialogControls. OnInitDialog
// runs once, when the dialog is first shown (show or exec) or when called.
// Everything here is for the GUI thread.

#include "Engine/Foundation/EngineExport.h"
#include "Engine/Foundation/KyImage.h"
#include "Engine/Foundation/KyPoint3D.h"

#include <QColor>
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CEngineCustomInterfaceDlgTabWnd;
class CEngineCustomInterfaceThumbnail;
class CompositionButton;
class CompositionView;
class QGroupBox;

// A command button's use in a template: its id and its tooltip string.
struct CompositionButtonUse
{
    int id;
    int tooltip;
};

// A tab of a template: the view's window text and id, and its caption string.
struct CompositionTab
{
    const wchar_t* windowText;
    int id;
    int caption;
};

struct CompositionTemplate
{
    int id;
    // The dialog's size in dialog units.
    int widthUnits;
    int heightUnits;
    int menuGroup;
    int thumbnailGroup;
    int thumbnailList;
    int viewFrame;
    std::vector<CompositionButtonUse> buttons;
    std::vector<CompositionTab> tabs;
    // Width in pixels of a column of the dialog's own between the thumbnails and the views; 0 for none.
    int extraColumn;
};

class ENGINE_API CompositionDialog : public QDialog
{
    Q_OBJECT

public:
    // Template ids.
    static constexpr int kMultiFocusTemplate = 8012;
    static constexpr int kTilingTemplate = 8013;
    static constexpr int kReflectedLightTemplate = 8014;
    static constexpr int kFluorescenceTemplate = 8015;
    // Command ids.
    static constexpr int IDC_BUTTON_ACQUIRE = 8039;
    static constexpr int IDC_BUTTON_OPEN = 8040;
    static constexpr int IDC_BUTTON_REMOVE = 8041;
    static constexpr int IDC_BUTTON_ZOOM_IN = 8043;
    static constexpr int IDC_BUTTON_ZOOM_OUT = 8044;
    static constexpr int IDC_BUTTON_LAYER_UP = 8045;
    static constexpr int IDC_BUTTON_LAYER_DOWN = 8046;
    static constexpr int IDC_BUTTON_ZOOM_FIT = 8048;
    static constexpr int IDC_BUTTON_COMBINE = 8049;
    static constexpr int IDC_BUTTON_TRANSFER = 8050;
    static constexpr int IDC_BUTTON_ACQUIRE_AUTO = 8051;
    static constexpr int IDC_BUTTON_PROCESS = 8055;
    // The capture callback's flags.
    static constexpr int kCaptureFrame = 0;
    static constexpr int kCaptureFrameAndPosition = 1;
    // A dialog unit in pixels (the 8-point dialog font).
    static constexpr double kUnitWidth = 1.5;
    static constexpr double kUnitHeight = 1.625;
    // The command buttons' size in dialog units.
    static constexpr int kButtonWidthUnits = 54;
    static constexpr int kButtonHeightUnits = 56;

    using CaptureCallBack = std::function<void(int, void*, void*)>;

    ~CompositionDialog() override;

    // Called on the GUI thread with (flag, CKyImage* to fill, CKyPoint3D* or null).
    void SetCaptureCallBack(CaptureCallBack callback) { m_captureCallBack = std::move(callback); }
    // Stays owned by the dialog.
    CKyImage* GetOutputImage() { return &m_outputImage; }
    // Builds the tab window, the views, the thumbnail list's images, the
    // buttons' looks and the anchors; once. TRUE.
    virtual int OnInitDialog();

    // A control of the template by its id; null for an id it does not have.
    QWidget* GetDlgItem(int id) const;
    CEngineCustomInterfaceThumbnail* GetThumbnailList() const { return m_thumbnails; }
    CEngineCustomInterfaceDlgTabWnd* GetTabWindow() const { return m_tabs; }
    // The view of the active tab; null before the views exist.
    CompositionView* GetActiveView() const;
    const CompositionTemplate& GetTemplate() const { return m_template; }

    // The open dialog's filters, each a description and its blank-separated patterns.
    static QStringList PictureFileFilters();
    static const CompositionTemplate& Template(int id);
    // The look of a command button: tooltip string by default, hover colour, pictures.
    struct ButtonLook
    {
        int id;
        QColor hover;
        int normalPicture;
        int hotPicture;
    };
    static const ButtonLook* FindButtonLook(int id);

public slots:
    void accept() override;
    void reject() override;

protected:
    CompositionDialog(int templateId, int liveAcquisition, QWidget* parent);

    // Creates the views (AddView) in tab order.
    virtual void CreateViews() = 0;
    // The dialog's own set-up after the views (step 4) and its commands.
    virtual void InitDialogControls() {}
    virtual void OnOK();
    virtual void OnCancel();
    // The zoom buttons act on the view of the active tab.
    virtual void OnBnClickedButtonZoomIn();
    virtual void OnBnClickedButtonZoomOut();
    virtual void OnBnClickedButtonZoomFit();

    // Takes a view into the tab window: its window text and id, its caption.
    void AddView(CompositionView* view, const CompositionTab& tab);
    // Registers a control of the dialog's own under its id.
    void AddControl(int id, QWidget* control);
    // Keeps a control's place relative to the template's size: the shares of
    // the dialog's growth (0 to 1) by which it moves and stretches.
    void Anchor(QWidget* control, double moveX, double moveY, double stretchX, double stretchY);
    void EnableControl(int id, bool enable);
    // Connects a button's click.
    void OnClicked(int id, std::function<void()> handler);

    // The capture callback asked with the flag; the picture when it is valid
    // afterwards, else null (also without a callback).
    std::unique_ptr<CKyImage> CaptureFrame(int flag, CKyPoint3D* point);
    // The files the user chooses in the open dialog, in its order; none when cancelled.
    std::vector<std::wstring> AskPictureFiles();
    // A picture of a file, its type found in the file; null when it does not load.
    static std::unique_ptr<CKyImage> LoadPicture(const std::wstring& path);
    // The engine's OK box with a string, owned by the active window and captioned with the program's name.
    static void ShowMessage(int stringId);
    // The thumbnail list rebuilt from the pictures with empty captions, a
    // thumbnail selected or removed, none reported as the user's selection.
    void ShowThumbnails(const std::vector<CKyImage*>& pictures);
    void SelectThumbnail(int index);
    void RemoveThumbnail(int index);
    // The pointers of owned objects, in order.
    template <class T>
    static std::vector<T*> Pointers(const std::vector<std::unique_ptr<T>>& owned)
    {
        std::vector<T*> pointers;
        pointers.reserve(owned.size());
        for (const std::unique_ptr<T>& object : owned)
            pointers.push_back(object.get());
        return pointers;
    }

    // The template's text of one of its controls.
    QString ControlText(int control) const;
    // The rectangle of the column of the dialog's own, and the lower area's top and bottom, in template pixels.
    QRect ExtraColumnRect() const;

    int LiveAcquisition() const { return m_liveAcquisition; }
    const std::vector<CompositionView*>& GetViews() const { return m_views; }

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void setVisible(bool visible) override;

    CKyImage m_outputImage{0};
    int m_selection = -1;

private:
    struct AnchorEntry
    {
        QWidget* control;
        QRect base;
        double moveX;
        double moveY;
        double stretchX;
        double stretchY;
    };

    void CreateFrameControls();
    void ApplyButtonLooks();
    void ApplyAnchors();
    QSize TemplateSize() const;

    const CompositionTemplate& m_template;
    int m_liveAcquisition;
    CaptureCallBack m_captureCallBack;
    bool m_initialised = false;
    QGroupBox* m_menuGroup = nullptr;
    QGroupBox* m_thumbnailGroup = nullptr;
    QWidget* m_viewFrame = nullptr;
    CEngineCustomInterfaceThumbnail* m_thumbnails = nullptr;
    CEngineCustomInterfaceDlgTabWnd* m_tabs = nullptr;
    std::map<int, QWidget*> m_controls;
    std::vector<CompositionView*> m_views;
    std::vector<AnchorEntry> m_anchors;
};
