#pragma once
// CVideoDeviceSentechUSBPropertyPage: what the white-balance and colour pages
// of the Sentech sheet share: the device, sliders with a text beside them and
// check boxes, each known by its dialog id. Positions set by the page itself
// do not count as moves.

#include "Optiren/OptirenExport.h"
#include "Optiren/VideoDevicePropertyPage.h"

class CVideoDeviceSentechUSB;
class QCheckBox;
class QGridLayout;
class QSlider;

class OPTIREN_API CVideoDeviceSentechUSBPropertyPage : public CVideoDevicePropertyPage
{
    Q_OBJECT

public:
    CVideoDeviceSentechUSBPropertyPage(int dialogId, CVideoDeviceSentechUSB* device, QWidget* parent = nullptr);

protected:
    // A labelled slider in the row, its text after it; moves go to
    // OnSliderMoved.
    QSlider* AddSlider(QGridLayout* layout, int row, const QString& label, int sliderId, int textId);
    // A check box whose clicks go to OnCheckClicked.
    QCheckBox* AddCheck(QGridLayout* layout, int row, int column, int checkId);
    // Range, position, text and enabled state of a slider and its text.
    void ShowSlider(int sliderId, int textId, int minimum, int maximum, int position, bool enabled,
                    const QString& text);
    void ShowText(int textId, const QString& text);
    void ShowCheck(int checkId, bool checked);
    bool IsChecked(int checkId) const;

    virtual void OnSliderMoved(int sliderId, int position) = 0;
    virtual void OnCheckClicked(int checkId) = 0;

    CVideoDeviceSentechUSB* m_pDevice;
};
