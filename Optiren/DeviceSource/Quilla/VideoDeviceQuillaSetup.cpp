/*
 * Builds and runs a modal-style camera settings dialog that works on the live camera: a change to
 * a slider, flip box or sensor mode goes straight to the SDK, so its effect shows while the dialog
 * is open. The constructor creates the controls, then reads the camera's state into both the
 * controls and m_values, which serves as the snapshot to go back to. OK overwrites m_values with
 * what the controls show; Cancel sends the snapshot back to the camera. Positions set by code go
 * through SetSliderPosition, which keeps them from being written back to the camera. The live
 * resolution is switched through the m_liveResolution callback, and the still resolution is only
 * recorded.
 */
#include "Optiren/DeviceSource/Quilla/VideoDeviceQuillaSetup.h"

#include "Optiren/OptirenResource.h"
#include "Optiren/VideoDevicePropertyPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Looks up a caption under "dlg<dialog id>.<key>", so the key "Hue" gives "dlg<dialog id>.Hue".
// Controls with an id use the overload below, which takes the number as key.
QString DialogText(const QString& key)
{
    return OptirenResource::Text(QStringLiteral("dlg%1.%2").arg(CVideoDeviceQuillaSetup::kDialogId).arg(key).toStdWString());
}

QString DialogText(int controlId)
{
    return DialogText(QString::number(controlId));
}

// Positions of the exposure slider are microseconds: 12500 is shown as "12.500ms".
QString ExposureText(int position)
{
    return QString::asprintf("%.3fms", position / 1000.0);
}

// Gain positions are hundredths: 150 is shown as "1.50".
QString GainText(int position)
{
    return QString::asprintf("%.2f", position / 100.0);
}

QString NumberText(int value)
{
    return QString::number(value);
}

QString ResolutionText(int width, int height)
{
    return QString::asprintf("%d X %d", width, height);
}

} // namespace

// The dialog keeps the address of the caller's handle, not the handle, so that atomic must outlive
// the dialog. The still index has to be passed in because OnInitDialog does not read it from the
// camera. BuildControls must run before OnInitDialog, which finds the controls by id.
CVideoDeviceQuillaSetup::CVideoDeviceQuillaSetup(const std::atomic<HToupcam>* camera, int stillIndex, bool edition,
                                                 QWidget* parent)
    : QDialog(parent), m_pCamera(camera), m_nStillIndex(stillIndex), m_bEdition(edition)
{
    setObjectName(QStringLiteral("CVideoDeviceQuillaSetup"));
    setWindowTitle(OptirenResource::Text(L"dlg3002"));
    BuildControls();
    OnInitDialog();
}

// Loads the handle afresh on each call, so a handler sees a camera that was closed since the
// dialog opened as null rather than using an old handle.
HToupcam CVideoDeviceQuillaSetup::Camera() const
{
    return m_pCamera ? m_pCamera->load() : nullptr;
}

// Controls are found by object name, which is the id in decimal. The search covers nested group
// boxes and gives the first match, so an id must be used once in the dialog; an unknown id gives
// null.
QWidget* CVideoDeviceQuillaSetup::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

QSlider* CVideoDeviceQuillaSetup::Slider(int id) const
{
    return ControlAs<QSlider>(id);
}

QLabel* CVideoDeviceQuillaSetup::Label(int id) const
{
    return ControlAs<QLabel>(id);
}

// Creates and connects the controls without touching the camera. Sliders whose limits depend on
// the camera (exposure, gain, speed) start with the range 0 to 0 and get their real range in
// OnInitDialog.
void CVideoDeviceQuillaSetup::BuildControls()
{
    // Sets the name that Control searches for. It returns a plain QWidget, which is why callers
    // cast back to the type they have just created.
    const auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    const auto slider = [&](int id, int minimum, int maximum) {
        auto* control = new QSlider(Qt::Horizontal);
        named(control, id);
        // The range is set before the signal is connected. A minimum above 0 moves the position,
        // for example from 0 to 2000 for the temperature, and OnSliderMoved would then run before
        // the dialog can find its sliders.
        control->setRange(minimum, maximum);
        connect(control, &QSlider::valueChanged, this, [this, id] { OnSliderMoved(id); });
        return control;
    };
    const auto text = [&](int id) { return named(new QLabel, id); };
    const auto button = [&](int id, auto handler) {
        auto* control = new QPushButton(DialogText(id));
        named(control, id);
        connect(control, &QPushButton::clicked, this, handler);
        return control;
    };
    // Lays out caption, control and value text in columns 0 to 2; the resolution rows pass null
    // because they have no value text.
    const auto row = [&](QGridLayout* grid, int line, const QString& label, QWidget* control, QWidget* value) {
        grid->addWidget(new QLabel(label), line, 0);
        grid->addWidget(control, line, 1);
        if (value)
            grid->addWidget(value, line, 2);
    };

    auto* banner = static_cast<QLabel*>(text(kBanner));

    auto* resolution = new QGroupBox(DialogText(QStringLiteral("Resolution")));
    auto* resolutionGrid = new QGridLayout(resolution);
    auto* live = static_cast<QComboBox*>(named(new QComboBox, kLiveResolution));
    auto* still = static_cast<QComboBox*>(named(new QComboBox, kStillResolution));
    row(resolutionGrid, 0, DialogText(kLiveResolution), live, nullptr);
    row(resolutionGrid, 1, DialogText(kStillResolution), still, nullptr);
    // This signal also fires when code changes the index, so OnInitDialog has to block it while it
    // fills the list.
    connect(live, &QComboBox::currentIndexChanged, this, [this] { OnLiveResolutionSelected(); });

    auto* exposure = new QGroupBox(DialogText(QStringLiteral("Exposure")));
    auto* exposureGrid = new QGridLayout(exposure);
    auto* autoExposure = static_cast<QCheckBox*>(named(new QCheckBox(DialogText(kAutoExposure)), kAutoExposure));
    // The check boxes and radio buttons use clicked, which setChecked does not emit. Code can
    // therefore set their state without a blocker and without sending anything to the camera.
    connect(autoExposure, &QCheckBox::clicked, this, [this] { OnAutoExposureClicked(); });
    exposureGrid->addWidget(autoExposure, 0, 0, 1, 2);
    exposureGrid->addWidget(button(kExposureDefaults, &CVideoDeviceQuillaSetup::OnExposureDefaults), 0, 2);
    row(exposureGrid, 1, DialogText(QStringLiteral("ExposureTime")), slider(kExposureSlider, 0, 0),
        text(kExposureText));
    row(exposureGrid, 2, DialogText(QStringLiteral("Gain")), slider(kGainSlider, 0, 0), text(kGainText));

    auto* sensor = new QGroupBox(DialogText(QStringLiteral("SensorMode")));
    auto* sensorLayout = new QHBoxLayout(sensor);
    auto* sensorGroup = new QButtonGroup(this);
    for (const int id : {kColour, kMonochrome}) {
        auto* radio = static_cast<QRadioButton*>(named(new QRadioButton(DialogText(id)), id));
        sensorGroup->addButton(radio);
        sensorLayout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this] { OnSensorModeClicked(); });
    }

    auto* flip = new QGroupBox(DialogText(QStringLiteral("Flip")));
    auto* flipLayout = new QHBoxLayout(flip);
    for (const int id : {kHFlip, kVFlip}) {
        auto* box = static_cast<QCheckBox*>(named(new QCheckBox(DialogText(id)), id));
        flipLayout->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, id] { OnFlipClicked(id); });
    }

    auto* speed = new QGroupBox(DialogText(QStringLiteral("FrameSpeed")));
    auto* speedLayout = new QHBoxLayout(speed);
    speedLayout->addWidget(new QLabel(DialogText(QStringLiteral("Slow"))));
    speedLayout->addWidget(slider(kSpeedSlider, 0, 0));
    speedLayout->addWidget(new QLabel(DialogText(QStringLiteral("Fast"))));

    auto* balance = new QGroupBox(DialogText(QStringLiteral("WhiteBalance")));
    auto* balanceGrid = new QGridLayout(balance);
    row(balanceGrid, 0, DialogText(QStringLiteral("Temperature")), slider(kTemperatureSlider, 2000, 15000),
        text(kTemperatureText));
    row(balanceGrid, 1, DialogText(QStringLiteral("Tint")), slider(kTintSlider, 200, 2500), text(kTintText));
    auto* balanceButtons = new QHBoxLayout;
    balanceButtons->addWidget(button(kWhiteBalanceOnePush, &CVideoDeviceQuillaSetup::OnWhiteBalanceOnePush));
    balanceButtons->addWidget(button(kWhiteBalanceDefaults, &CVideoDeviceQuillaSetup::OnWhiteBalanceDefaults));
    balanceGrid->addLayout(balanceButtons, 2, 0, 1, 3);

    auto* colour = new QGroupBox(DialogText(QStringLiteral("Colour")));
    auto* colourGrid = new QGridLayout(colour);
    // A slider from 0 to twice the offset stands for a signed value: position 0 is -kHueOffset,
    // the middle is 0 and the right end is +kHueOffset. Brightness and contrast work the same way;
    // each read or write of these three must subtract or add its own offset.
    row(colourGrid, 0, DialogText(QStringLiteral("Hue")), slider(kHueSlider, 0, 2 * kHueOffset), text(kHueText));
    row(colourGrid, 1, DialogText(QStringLiteral("Saturation")), slider(kSaturationSlider, 0, 255),
        text(kSaturationText));
    row(colourGrid, 2, DialogText(QStringLiteral("Brightness")), slider(kBrightnessSlider, 0, 2 * kBrightnessOffset),
        text(kBrightnessText));
    row(colourGrid, 3, DialogText(QStringLiteral("Contrast")), slider(kContrastSlider, 0, 2 * kContrastOffset),
        text(kContrastText));
    QSlider* gamma = slider(kGammaSlider, 20, 180);
    gamma->setTickInterval(1);
    row(colourGrid, 4, DialogText(QStringLiteral("Gamma")), gamma, text(kGammaText));
    colourGrid->addWidget(button(kColourDefaults, &CVideoDeviceQuillaSetup::OnColourDefaults), 5, 2);

    // Kept from the template; it has no function.
    auto* presets = new QGroupBox(DialogText(kPresets));
    named(presets, kPresets);
    presets->hide();

    auto* ok = new QPushButton(DialogText(kOk));
    named(ok, kOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CVideoDeviceQuillaSetup::accept);
    auto* cancel = new QPushButton(DialogText(kCancel));
    named(cancel, kCancel);
    connect(cancel, &QPushButton::clicked, this, &CVideoDeviceQuillaSetup::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(resolution);
    left->addWidget(exposure);
    left->addWidget(sensor);
    left->addWidget(flip);
    left->addWidget(speed);
    auto* right = new QVBoxLayout;
    right->addWidget(balance);
    right->addWidget(colour);
    right->addWidget(presets);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Only this layout, which has the dialog as parent, makes the group boxes and their contents
    // children of the dialog. Until they are added here, Control finds none of them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Reads the camera into the controls and, in parallel, into m_values for reject. Without a camera
// it returns at once, leaving the lists empty and the banner unset. A value whose checked read
// fails keeps the default it has in Values.
void CVideoDeviceQuillaSetup::OnInitDialog()
{
    HToupcam camera = Camera();
    if (!camera)
        return;
    ScopedWaitCursor waitCursor;
    Values& v = m_values;

    auto* live = ControlAs<QComboBox>(kLiveResolution);
    auto* still = ControlAs<QComboBox>(kStillResolution);
    {
        // The first item added to an empty combo box moves its index from -1 to 0 and emits
        // currentIndexChanged; unblocked, OnLiveResolutionSelected would run while the list is
        // still being filled.
        const QSignalBlocker blockLive(live);
        int width = 0;
        int height = 0;
        for (int i = 0, n = Toupcam_get_ResolutionNumber(camera); i < n; ++i) {
            if (ToupcamSucceeded(Toupcam_get_Resolution(camera, i, &width, &height)))
                live->addItem(ResolutionText(width, height));
        }
        unsigned current = 0;
        if (ToupcamSucceeded(Toupcam_get_eSize(camera, &current))) {
            live->setCurrentIndex(static_cast<int>(current));
            v.liveIndex = static_cast<int>(current);
        }
        for (int i = 0, n = Toupcam_get_StillResolutionNumber(camera); i < n; ++i) {
            if (ToupcamSucceeded(Toupcam_get_StillResolution(camera, i, &width, &height)))
                still->addItem(ResolutionText(width, height));
        }
        // The still list has no handler connected, so choosing an entry has no effect until accept
        // records it.
        still->setCurrentIndex(m_nStillIndex);
        v.stillIndex = m_nStillIndex;
    }

    Toupcam_get_Chrome(camera, &v.monochrome);
    ControlAs<QRadioButton>(v.monochrome ? kMonochrome : kColour)->setChecked(true);
    Toupcam_get_HFlip(camera, &v.hFlip);
    Toupcam_get_VFlip(camera, &v.vFlip);
    ControlAs<QCheckBox>(kHFlip)->setChecked(v.hFlip != 0);
    ControlAs<QCheckBox>(kVFlip)->setChecked(v.vFlip != 0);
    Toupcam_get_AutoExpoEnable(camera, &v.autoExposure);
    ControlAs<QCheckBox>(kAutoExposure)->setChecked(v.autoExposure != 0);

    unsigned minimum = 0;
    unsigned maximum = 0;
    unsigned preset = 0;
    if (ToupcamSucceeded(Toupcam_get_ExpTimeRange(camera, &minimum, &maximum, &preset))) {
        // setRange can move the position and emit valueChanged. With a camera minimum of 100, the
        // slider would go from 0 to 100 and OnSliderMoved would send 100 as the exposure time,
        // before the real one is read below.
        const QSignalBlocker block(Slider(kExposureSlider));
        Slider(kExposureSlider)->setRange(static_cast<int>(std::min(minimum, kLongestExposure)),
                                          static_cast<int>(std::min(maximum, kLongestExposure)));
    }
    // Remembered as read, shown within the slider's cap.
    unsigned time = 0;
    // The snapshot may lie above kLongestExposure, so that Cancel can put back the full time even
    // though the slider cannot show it. INT_MAX is the limit only because the field is an int.
    if (ToupcamSucceeded(Toupcam_get_ExpoTime(camera, &time)))
        v.exposureTime = static_cast<int>(std::min<unsigned>(time, INT_MAX));
    SetSliderPosition(kExposureSlider, static_cast<int>(std::min<unsigned>(time, kLongestExposure)));

    unsigned short gainMinimum = 0;
    unsigned short gainMaximum = 0;
    unsigned short gainPreset = 0;
    if (ToupcamSucceeded(Toupcam_get_ExpoAGainRange(camera, &gainMinimum, &gainMaximum, &gainPreset))) {
        // Blocked for the same reason as the exposure range: a minimum gain above 0 would
        // otherwise be sent to the camera before its gain is read.
        const QSignalBlocker block(Slider(kGainSlider));
        Slider(kGainSlider)->setRange(gainMinimum, gainMaximum);
    }
    unsigned short gain = 0;
    if (ToupcamSucceeded(Toupcam_get_ExpoAGain(camera, &gain)))
        v.gain = gain;
    SetSliderPosition(kGainSlider, v.gain);
    // Under auto exposure the camera sets time and gain itself, so the sliders only display them.
    SetExposureSlidersEnabled(!v.autoExposure);

    // From here on the snapshot holds the camera's own signed values, while the sliders get them
    // with the offset added.
    Toupcam_get_TempTint(camera, &v.temperature, &v.tint);
    SetSliderPosition(kTemperatureSlider, v.temperature);
    SetSliderPosition(kTintSlider, v.tint);
    Toupcam_get_Hue(camera, &v.hue);
    SetSliderPosition(kHueSlider, v.hue + kHueOffset);
    Toupcam_get_Saturation(camera, &v.saturation);
    SetSliderPosition(kSaturationSlider, v.saturation);
    Toupcam_get_Brightness(camera, &v.brightness);
    SetSliderPosition(kBrightnessSlider, v.brightness + kBrightnessOffset);
    Toupcam_get_Contrast(camera, &v.contrast);
    SetSliderPosition(kContrastSlider, v.contrast + kContrastOffset);
    Toupcam_get_Gamma(camera, &v.gamma);
    SetSliderPosition(kGammaSlider, v.gamma);

    const int maxSpeed = Toupcam_get_MaxSpeed(camera);
    {
        const QSignalBlocker block(Slider(kSpeedSlider));
        // A negative result is treated as 0, which leaves a slider that cannot move.
        Slider(kSpeedSlider)->setRange(0, std::max(maxSpeed, 0));
    }
    unsigned short speed = 0;
    if (ToupcamSucceeded(Toupcam_get_Speed(camera, &speed)))
        v.speed = speed;
    SetSliderPosition(kSpeedSlider, v.speed);

    // The positions above were set with signals blocked, so no handler has filled the value labels
    // yet.
    ShowTexts();
    if (m_bEdition)
        setWindowTitle(DialogText(QStringLiteral("Brennick")));
    m_bannerPicture = OptirenResource::Picture(QString::fromLatin1(m_bEdition ? kEditionBannerPicture : kBannerPicture));
    Label(kBanner)->setPixmap(QPixmap(m_bannerPicture));
}

// Moves a slider without running OnSliderMoved: nothing is sent to the camera and no label
// changes, so the caller must refresh the labels itself. Qt clamps the position to the slider's
// range, so the slider may end up at another value than the one passed.
void CVideoDeviceQuillaSetup::SetSliderPosition(int id, int position)
{
    const QSignalBlocker block(Slider(id));
    Slider(id)->setValue(position);
}

// Kept apart from ShowTexts so that an exposure refresh rewrites just the two labels it concerns.
void CVideoDeviceQuillaSetup::ShowExposureTexts()
{
    Label(kExposureText)->setText(ExposureText(Slider(kExposureSlider)->value()));
    Label(kGainText)->setText(GainText(Slider(kGainSlider)->value()));
}

// Labels are derived from the slider positions, so they show values after clamping. Hue,
// brightness and contrast have their offset taken off again: position kHueOffset + 5 reads "5".
void CVideoDeviceQuillaSetup::ShowTexts()
{
    ShowExposureTexts();
    Label(kTemperatureText)->setText(NumberText(Slider(kTemperatureSlider)->value()));
    Label(kTintText)->setText(NumberText(Slider(kTintSlider)->value()));
    Label(kHueText)->setText(NumberText(Slider(kHueSlider)->value() - kHueOffset));
    Label(kSaturationText)->setText(NumberText(Slider(kSaturationSlider)->value()));
    Label(kBrightnessText)->setText(NumberText(Slider(kBrightnessSlider)->value() - kBrightnessOffset));
    Label(kContrastText)->setText(NumberText(Slider(kContrastSlider)->value() - kContrastOffset));
    Label(kGammaText)->setText(NumberText(Slider(kGammaSlider)->value()));
}

void CVideoDeviceQuillaSetup::SetExposureSlidersEnabled(bool enabled)
{
    Slider(kExposureSlider)->setEnabled(enabled);
    Slider(kGainSlider)->setEnabled(enabled);
}

// Runs on each unblocked change of a slider, by mouse or keyboard alike, and sends the new value
// at once. The position must be turned back into the camera's own scale here, the reverse of what
// OnInitDialog does.
void CVideoDeviceQuillaSetup::OnSliderMoved(int id)
{
    HToupcam camera = Camera();
    const int position = Slider(id)->value();
    switch (id) {
    case kExposureSlider:
        Toupcam_put_ExpoTime(camera, static_cast<unsigned>(position));
        break;
    case kGainSlider:
        Toupcam_put_ExpoAGain(camera, static_cast<unsigned short>(position));
        break;
    case kTemperatureSlider:
    case kTintSlider:
        // The SDK takes temperature and tint as a pair, so moving either slider sends both current
        // positions.
        Toupcam_put_TempTint(camera, Slider(kTemperatureSlider)->value(), Slider(kTintSlider)->value());
        break;
    case kHueSlider:
        Toupcam_put_Hue(camera, position - kHueOffset);
        break;
    case kSaturationSlider:
        Toupcam_put_Saturation(camera, position);
        break;
    case kBrightnessSlider:
        Toupcam_put_Brightness(camera, position - kBrightnessOffset);
        break;
    case kContrastSlider:
        Toupcam_put_Contrast(camera, position - kContrastOffset);
        break;
    case kGammaSlider:
        Toupcam_put_Gamma(camera, position);
        break;
    case kSpeedSlider:
        Toupcam_put_Speed(camera, static_cast<unsigned short>(position));
        break;
    default:
        break;
    }
    ShowTexts();
}

// Passes the choice to the callback only if it differs from the camera's current resolution,
// because a switch interrupts the live stream. An empty selection (-1), a failed read or a
// callback that is not set leaves the camera as it is.
void CVideoDeviceQuillaSetup::OnLiveResolutionSelected()
{
    const int selected = ControlAs<QComboBox>(kLiveResolution)->currentIndex();
    unsigned current = 0;
    if (selected < 0 || !ToupcamSucceeded(Toupcam_get_eSize(Camera(), &current)) ||
        static_cast<int>(current) == selected || !m_liveResolution)
        return;
    m_liveResolution(selected);
}

// The sliders are enabled exactly when auto exposure is off, the same rule that OnInitDialog
// applies.
void CVideoDeviceQuillaSetup::OnAutoExposureClicked()
{
    const bool ticked = ControlAs<QCheckBox>(kAutoExposure)->isChecked();
    SetExposureSlidersEnabled(!ticked);
    Toupcam_put_AutoExpoEnable(Camera(), ticked ? 1 : 0);
}

// Setting the defaults implies manual exposure. Since setChecked does not emit clicked,
// OnAutoExposureClicked does not run, and this method has to enable the sliders and tell the
// camera itself.
void CVideoDeviceQuillaSetup::OnExposureDefaults()
{
    ControlAs<QCheckBox>(kAutoExposure)->setChecked(false);
    SetExposureSlidersEnabled(true);
    SetSliderPosition(kExposureSlider, static_cast<int>(kDefaultExposureTime));
    SetSliderPosition(kGainSlider, kDefaultGain);
    Label(kExposureText)->setText(ExposureText(static_cast<int>(kDefaultExposureTime)));
    Label(kGainText)->setText(GainText(kDefaultGain));
    HToupcam camera = Camera();
    // Auto exposure goes off before time and gain are written; while it is on, the camera adjusts
    // both by itself and could replace the values.
    Toupcam_put_AutoExpoEnable(camera, 0);
    Toupcam_put_ExpoTime(camera, kDefaultExposureTime);
    Toupcam_put_ExpoAGain(camera, kDefaultGain);
}

// Only starts the measurement: no callback is passed, and the sliders keep their old positions
// until OnWhiteBalanceRefresh runs.
void CVideoDeviceQuillaSetup::OnWhiteBalanceOnePush()
{
    // The camera's white-balance event refreshes the display.
    Toupcam_AwbOnePush(Camera(), nullptr, nullptr);
}

// Both sliders are moved silently and the pair is sent once. Unblocked, the first move would send
// the default temperature together with the old tint.
void CVideoDeviceQuillaSetup::OnWhiteBalanceDefaults()
{
    SetSliderPosition(kTemperatureSlider, kDefaultTemperature);
    SetSliderPosition(kTintSlider, kDefaultTint);
    Label(kTemperatureText)->setText(NumberText(kDefaultTemperature));
    Label(kTintText)->setText(NumberText(kDefaultTint));
    Toupcam_put_TempTint(Camera(), kDefaultTemperature, kDefaultTint);
}

// Moves the five sliders silently, then sends the camera the plain defaults without the slider
// offsets.
void CVideoDeviceQuillaSetup::OnColourDefaults()
{
    SetSliderPosition(kHueSlider, kDefaultHue + kHueOffset);
    SetSliderPosition(kSaturationSlider, kDefaultSaturation);
    SetSliderPosition(kBrightnessSlider, kDefaultBrightness + kBrightnessOffset);
    SetSliderPosition(kContrastSlider, kDefaultContrast + kContrastOffset);
    SetSliderPosition(kGammaSlider, kDefaultGamma);
    ShowTexts();
    HToupcam camera = Camera();
    Toupcam_put_Hue(camera, kDefaultHue);
    Toupcam_put_Saturation(camera, kDefaultSaturation);
    Toupcam_put_Brightness(camera, kDefaultBrightness);
    Toupcam_put_Contrast(camera, kDefaultContrast);
    Toupcam_put_Gamma(camera, kDefaultGamma);
}

// Both radio buttons lead here; as exactly one of them is checked, reading the monochrome one is
// enough.
void CVideoDeviceQuillaSetup::OnSensorModeClicked()
{
    Toupcam_put_Chrome(Camera(), ControlAs<QRadioButton>(kMonochrome)->isChecked() ? 1 : 0);
}

// Connected for kHFlip and kVFlip only, so whatever is not kHFlip is the vertical flip.
void CVideoDeviceQuillaSetup::OnFlipClicked(int id)
{
    const int state = ControlAs<QCheckBox>(id)->isChecked() ? 1 : 0;
    if (id == kHFlip)
        Toupcam_put_HFlip(Camera(), state);
    else
        Toupcam_put_VFlip(Camera(), state);
}

// Shows the time and gain the camera has now, for instance while auto exposure is changing them.
// The sliders must move silently, or each reading would be written back as a manual setting, and a
// long time would go back shortened to kLongestExposure. m_values is left alone, so Cancel still
// returns to the state at opening. If a read fails, that slider stays where it is.
void CVideoDeviceQuillaSetup::OnExposureRefresh()
{
    HToupcam camera = Camera();
    unsigned time = 0;
    unsigned short gain = 0;
    if (ToupcamSucceeded(Toupcam_get_ExpoTime(camera, &time)))
        SetSliderPosition(kExposureSlider, static_cast<int>(std::min(time, kLongestExposure)));
    if (ToupcamSucceeded(Toupcam_get_ExpoAGain(camera, &gain)))
        SetSliderPosition(kGainSlider, gain);
    ShowExposureTexts();
}

// Temperature and tint are read together, and a failed read changes nothing on display. The labels
// take the clamped slider positions, so label and slider agree: a reading above 15000 would show
// as 15000. The snapshot for Cancel is not touched.
void CVideoDeviceQuillaSetup::OnWhiteBalanceRefresh()
{
    int temperature = 0;
    int tint = 0;
    if (!ToupcamSucceeded(Toupcam_get_TempTint(Camera(), &temperature, &tint)))
        return;
    SetSliderPosition(kTemperatureSlider, temperature);
    SetSliderPosition(kTintSlider, tint);
    Label(kTemperatureText)->setText(NumberText(Slider(kTemperatureSlider)->value()));
    Label(kTintText)->setText(NumberText(Slider(kTintSlider)->value()));
}

// Replaces the snapshot with the state of the controls, in the camera's own scale, before the
// dialog closes, so the caller finds the chosen values in m_values. Nothing is sent here because
// the handlers have already done so; the still index is merely recorded.
void CVideoDeviceQuillaSetup::accept()
{
    Values& v = m_values;
    v.liveIndex = ControlAs<QComboBox>(kLiveResolution)->currentIndex();
    v.stillIndex = ControlAs<QComboBox>(kStillResolution)->currentIndex();
    v.monochrome = ControlAs<QRadioButton>(kMonochrome)->isChecked() ? 1 : 0;
    v.hFlip = ControlAs<QCheckBox>(kHFlip)->isChecked() ? 1 : 0;
    v.vFlip = ControlAs<QCheckBox>(kVFlip)->isChecked() ? 1 : 0;
    v.autoExposure = ControlAs<QCheckBox>(kAutoExposure)->isChecked() ? 1 : 0;
    v.exposureTime = Slider(kExposureSlider)->value();
    v.gain = Slider(kGainSlider)->value();
    v.temperature = Slider(kTemperatureSlider)->value();
    v.tint = Slider(kTintSlider)->value();
    v.speed = Slider(kSpeedSlider)->value();
    v.hue = Slider(kHueSlider)->value() - kHueOffset;
    v.saturation = Slider(kSaturationSlider)->value();
    v.brightness = Slider(kBrightnessSlider)->value() - kBrightnessOffset;
    v.contrast = Slider(kContrastSlider)->value() - kContrastOffset;
    v.gamma = Slider(kGammaSlider)->value();
    QDialog::accept();
}

// Puts the camera back to the snapshot taken at opening. Qt also calls this for Escape and for the
// window's close button, so those undo the changes too. The still resolution needs no undo, as the
// dialog never sends it.
void CVideoDeviceQuillaSetup::reject()
{
    const Values& v = m_values;
    // The callback runs only if the selection really changed, so a plain Cancel does not interrupt
    // the live stream; a negative index is not passed on.
    if (ControlAs<QComboBox>(kLiveResolution)->currentIndex() != v.liveIndex && v.liveIndex >= 0 && m_liveResolution)
        m_liveResolution(v.liveIndex);
    HToupcam camera = Camera();
    Toupcam_put_Hue(camera, v.hue);
    Toupcam_put_Saturation(camera, v.saturation);
    Toupcam_put_Brightness(camera, v.brightness);
    Toupcam_put_Contrast(camera, v.contrast);
    Toupcam_put_Gamma(camera, v.gamma);
    Toupcam_put_TempTint(camera, v.temperature, v.tint);
    // Auto exposure is restored before time and gain: if it was off at opening but is on now, it
    // must stop first so that the camera does not adjust the restored values again.
    Toupcam_put_AutoExpoEnable(camera, v.autoExposure);
    Toupcam_put_ExpoTime(camera, static_cast<unsigned>(v.exposureTime));
    Toupcam_put_ExpoAGain(camera, static_cast<unsigned short>(v.gain));
    Toupcam_put_Chrome(camera, v.monochrome);
    Toupcam_put_HFlip(camera, v.hFlip);
    Toupcam_put_VFlip(camera, v.vFlip);
    Toupcam_put_Speed(camera, static_cast<unsigned short>(v.speed));
    QDialog::reject();
}
