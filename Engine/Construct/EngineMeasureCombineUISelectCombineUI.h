#pragma once
// CEngineMeasureCombineUISelectCombineUI: the borderless pop-up in which the
// user picks what to do with the selected measurements: delete them (cell 0,
// the waste bin) or make option k - 1 (cell k). One 71 x 71 icon per cell at
// a pitch of 91, five to a row, on a transparent picture centred on the
// pointer; the window's shape is the icons' alpha. A tooltip names and
// explains the icon under the pointer. A release on an icon ends it with
// that cell; Escape, closing, a release beside the icons and losing the
// activation end it with -1. Enter does nothing.

#include "Engine/Construct/EngineMeasureCombineOption.h"
#include "Engine/Controls/TranslucentDialog.h"
#include "Engine/Foundation/EngineExport.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

class QLabel;

class ENGINE_API CEngineMeasureCombineUISelectCombineUI : public CTranslucentDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 8007;
    static constexpr int kCell = 71;
    static constexpr int kPitch = 91;
    static constexpr int kColumns = 5;
    // The waste bin's picture and the delete command's texts.
    static constexpr int kDeleteIcon = 8013;
    static constexpr int kDeleteName = 8085;
    static constexpr int kDeleteDescription = 8086;
    static constexpr int kToolTipWidth = 250;

    explicit CEngineMeasureCombineUISelectCombineUI(QWidget* parent = nullptr);
    ~CEngineMeasureCombineUISelectCombineUI() override;

    // Copies the options and builds the picture of the bin and their icons;
    // the window will be centred on the pointer.
    void SetCombineOptions(const std::vector<CEngineMeasureCombineOption>& options);
    // The picture of n options: one row of up to five cells, a row more per five.
    static QSize PictureSize(int optionCount);
    // The cell whose icon square holds the point (client pixels), -1 for a
    // gap, an empty cell or a point outside.
    int CellAt(QPoint point) const;

    // The cell under the pointer (-1 when none); after OK, the picked cell.
    int GetSelected() const { return m_nSelected; }
    const std::vector<CEngineMeasureCombineOption>& GetCombineOptions() const { return m_options; }

    // The tooltip: null before the window is made.
    QLabel* GetToolTip() const { return m_toolTip.get(); }
    QString GetToolTipTitle() const { return m_toolTipTitle; }
    QString GetToolTipText() const { return m_toolTipText; }
    int GetToolTipCell() const { return m_nToolTipCell; }
    // How often the tooltip was given new texts.
    int GetToolTipChanges() const { return m_toolTipChanges; }

protected:
    CStandardDialog* CreateControlDialog() override { return nullptr; }
    // Makes the (inactive) tooltip.
    void InitTranslucentChildren() override;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DescribeCell(int cell, QPoint globalPos);

    std::vector<CEngineMeasureCombineOption> m_options;
    int m_nSelected = -1;
    int m_bMoved = 0;
    std::unique_ptr<QLabel> m_toolTip;
    int m_nToolTipCell = -1;
    QString m_toolTipTitle;
    QString m_toolTipText;
    int m_toolTipChanges = 0;
};
