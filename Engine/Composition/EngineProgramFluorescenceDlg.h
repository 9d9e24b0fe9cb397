#pragma once
// CEngineProgramFluorescenceDlg: composes one colour picture from several
// exposures of a field. Every acquired or loaded picture becomes a layer (new
// layers on top, index 0); a layer takes a dye (or none) whose colour masks
// its pixels bitwise, can be shifted with the mouse to bring it into
// register, and all layers are averaged into the composite from the bottom up.
// Send copies the composite into the output image and closes with IDOK.
// Everything runs on the GUI thread.

#include "Engine/Composition/CompositionDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

class CEngineProgramFluorescenceView;
class ColourPickerButton;
class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;

// One layer's record: its dye colour (0x00BBGGRR, kNoColour for none), the dye
// tree entry chosen for it (null for none) and its shift in image pixels (x to
// the right, y downwards; z unused).
struct CEngineProgramFluorescenceLayer
{
    uint32_t colour = 0xFFFFFFFFu;
    QTreeWidgetItem* dyeEntry = nullptr;
    CKyPoint3D offset;
};

class ENGINE_API CEngineProgramFluorescenceDlg : public CompositionDialog
{
    Q_OBJECT

public:
    static constexpr uint32_t kNoColour = 0xFFFFFFFFu;
    static constexpr int IDC_THUMBNAIL = 8062;
    static constexpr int IDC_DYE_GROUP = 8063;
    static constexpr int IDC_DYE_TREE = 8064;
    static constexpr int IDC_DYE_COLOR_PICKER = 8067;
    // The dye tree's item data: a dye's colour, kNoColour for a group.
    static constexpr int kDyeColourRole = 0x0100 + 1;
    static constexpr int kSquareSide = 16;

    explicit CEngineProgramFluorescenceDlg(int liveAcquisition, QWidget* parent = nullptr);
    ~CEngineProgramFluorescenceDlg() override;

    // The coloured image of a layer from its source and colour;
    // std::invalid_argument for an index outside the layers.
    void CurrentLayerMix(int index);
    // The composite of all coloured layers, shown in the output view.
    void AllLayerMix();
    // set 0: the selected layer's offset into the point ((0, 0) when the
    // bottom layer or none is selected); else the point becomes its offset.
    void Dragging(int set, QPoint* offset);

    // Commands and notifications.
    void OnBnClickedButtonAcquire();
    void OnBnClickedButtonOpen();
    void OnBnClickedButtonRemove();
    void OnBnClickedButtonLayerUp();
    void OnBnClickedButtonLayerDown();
    void OnBnClickedButtonTransfer();
    int OnLvnItemchangedThumbnail(int item);
    int OnItemchangedFluorescenceDyeList(QTreeWidgetItem* item);
    void OnBnClickedFluorescenceDyeColorPicker();

    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    int GetSelection() const { return m_selection; }
    // std::invalid_argument for an index outside the layers.
    CKyImage& GetSourceImage(int index);
    CKyImage& GetColouredImage(int index);
    CEngineProgramFluorescenceLayer& GetLayer(int index);
    CKyImage& GetComposite() { return m_composite; }
    CEngineProgramFluorescenceView* GetView() const { return m_view; }
    QTreeWidget* GetDyeTree() const { return m_dyeTree; }
    ColourPickerButton* GetColourPicker() const { return m_colourPicker; }
    // The tree entry of dye number k (1 to 154), or of a group (-1 - group index).
    QTreeWidgetItem* GetDyeEntry(int number) const;
    // The dye squares: 0 white, k the colour of dye k.
    const std::vector<QImage>& GetDyeSquares() const { return m_dyeSquares; }

protected:
    void CreateViews() override;
    void InitDialogControls() override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void CheckIndex(int index) const;
    // A valid source becomes layer 0 and the selected layer.
    void AddLayer(std::unique_ptr<CKyImage> source);
    void MoveLayer(int from, int to);
    // The tree and the picker show the layer's dye.
    void ShowLayerDye(int index);
    void EnableLayerControls(bool enable);
    void BuildDyeTree();

    std::vector<std::unique_ptr<CKyImage>> m_sources;
    std::vector<std::unique_ptr<CKyImage>> m_coloured;
    std::vector<std::unique_ptr<CEngineProgramFluorescenceLayer>> m_layers;
    CKyImage m_composite{0};
    CEngineProgramFluorescenceView* m_view = nullptr;
    QGroupBox* m_dyeGroup = nullptr;
    QTreeWidget* m_dyeTree = nullptr;
    ColourPickerButton* m_colourPicker = nullptr;
    std::vector<QImage> m_dyeSquares;
    std::vector<QTreeWidgetItem*> m_dyeEntries;
    std::vector<QTreeWidgetItem*> m_groupEntries;
};
