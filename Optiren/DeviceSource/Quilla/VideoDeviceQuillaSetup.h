#pragma once
// CVideoDeviceQuillaSetup: the setup dialog of the Quilla camera (dialog
// 3002). It shows the live and still resolutions, exposure, sensor mode,
// flips, frame speed, white balance and colour of the open camera and sends
// every change to the camera at once. Cancel writes back the values read when
// the dialog opened; OK keeps the camera as it is and leaves the chosen values
// in GetValues for the device to store. Controls are known by their dialog
// ids (their object names); texts are "dlg3002.<id>".
//
// The camera handle is the device's own (read through a pointer, so a camera
// that went away meanwhile reads as none and every call on it fails
// harmlessly). The two refreshes are called on the GUI thread only, as queued
// calls with the dialog as context, so one that arrives after the dialog has
// gone is dropped.

#include "Optiren/OptirenExport.h"
#include "Platform/CameraSdk/Quilla/QuillaCameraSdk.h"

#include <QDialog>

#include <atomic>
#include <functional>

class QAbstractButton;
class QLabel;
class QSlider;

class OPTIREN_API CVideoDeviceQuillaSetup : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 3002;
    static constexpr int kLiveResolution = 3001;
    static constexpr int kStillResolution = 3002;
    static constexpr int kAutoExposure = 3004;
    static constexpr int kExposureSlider = 3005;
    static constexpr int kGainSlider = 3006;
    static constexpr int kExposureDefaults = 3007;
    static constexpr int kExposureText = 3008;
    static constexpr int kGainText = 3009;
    static constexpr int kColour = 3011;
    static constexpr int kMonochrome = 3012;
    static constexpr int kHFlip = 3014;
    static constexpr int kVFlip = 3015;
    static constexpr int kTemperatureSlider = 3017;
    static constexpr int kTintSlider = 3018;
    static constexpr int kTemperatureText = 3019;
    static constexpr int kTintText = 3020;
    static constexpr int kWhiteBalanceOnePush = 3021;
    static constexpr int kWhiteBalanceDefaults = 3022;
    static constexpr int kBanner = 3024;
    static constexpr int kColourDefaults = 3025;
    static constexpr int kHueSlider = 3026;
    static constexpr int kHueText = 3027;
    static constexpr int kSaturationSlider = 3028;
    static constexpr int kSaturationText = 3029;
    static constexpr int kBrightnessSlider = 3030;
    static constexpr int kBrightnessText = 3031;
    static constexpr int kContrastSlider = 3032;
    static constexpr int kContrastText = 3033;
    static constexpr int kGammaSlider = 3034;
    static constexpr int kGammaText = 3035;
    static constexpr int kPresets = 3036;
    static constexpr int kSpeedSlider = 3038;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // The banner pictures of the language library.
    static constexpr char kBannerPicture[] = "3003.png";
    static constexpr char kEditionBannerPicture[] = "3005.png";

    // Sliders that show a value plus an offset, and the exposure cap (us).
    static constexpr int kHueOffset = 180;
    static constexpr int kBrightnessOffset = 64;
    static constexpr int kContrastOffset = 100;
    static constexpr unsigned kLongestExposure = 500000;

    // Defaults of the three default buttons.
    static constexpr unsigned kDefaultExposureTime = 45000;
    static constexpr unsigned short kDefaultGain = 100;
    static constexpr int kDefaultTemperature = 6503;
    static constexpr int kDefaultTint = 1000;
    static constexpr int kDefaultHue = 0;
    static constexpr int kDefaultSaturation = 128;
    static constexpr int kDefaultBrightness = 0;
    static constexpr int kDefaultContrast = 0;
    static constexpr int kDefaultGamma = 100;

    // One value per setting: read from the camera when the dialog opens (what
    // cancel restores), taken from the controls on OK (what the device stores).
    struct Values
    {
        int liveIndex = -1;
        int stillIndex = -1;
        int monochrome = 0;
        int hFlip = 0;
        int vFlip = 0;
        int speed = 0;
        int autoExposure = 0;
        int exposureTime = 0;
        int gain = 0;
        int temperature = 0;
        int tint = 0;
        int hue = 0;
        int saturation = 0;
        int brightness = 0;
        int contrast = 0;
        int gamma = 0;
    };

    // Reads the camera into the controls at once (nothing when there is no
    // camera). edition: the Brennick edition's caption and banner.
    CVideoDeviceQuillaSetup(const std::atomic<HToupcam>* camera, int stillIndex, bool edition,
                            QWidget* parent = nullptr);

    // Called with a new live resolution index; the device stops, switches and
    // starts again. Without one, live-resolution changes are ignored.
    void SetLiveResolutionCallback(std::function<void(int)> callback) { m_liveResolution = std::move(callback); }

    const Values& GetValues() const { return m_values; }
    QWidget* Control(int id) const;
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }
    // The picture the banner shows.
    const QString& BannerPicture() const { return m_bannerPicture; }

public slots:
    // The camera moved its exposure or its white balance.
    void OnExposureRefresh();
    void OnWhiteBalanceRefresh();

    void accept() override;
    void reject() override;

private:
    void BuildControls();
    void OnInitDialog();
    HToupcam Camera() const;

    QSlider* Slider(int id) const;
    QLabel* Label(int id) const;
    // Moves a slider without counting it as the user's move.
    void SetSliderPosition(int id, int position);
    void ShowTexts();
    void ShowExposureTexts();
    void SetExposureSlidersEnabled(bool enabled);

    void OnSliderMoved(int id);
    void OnLiveResolutionSelected();
    void OnAutoExposureClicked();
    void OnExposureDefaults();
    void OnWhiteBalanceOnePush();
    void OnWhiteBalanceDefaults();
    void OnColourDefaults();
    void OnSensorModeClicked();
    void OnFlipClicked(int id);

    const std::atomic<HToupcam>* m_pCamera;
    int m_nStillIndex;
    bool m_bEdition;
    std::function<void(int)> m_liveResolution;
    Values m_values;
    QString m_bannerPicture;
};
