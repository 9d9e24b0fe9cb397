/*
 * Runs a recording as a state machine: Record moves it from idle to measuring, the measure timer
 * moves it to recording once the writer has opened, a failing frame moves it to stopping, and
 * FinishRecording brings it back to idle. The frame thread enters through InputImage alone, which
 * counts or encodes according to the state; buttons and timers work on the GUI thread. Both sides
 * take m_lock to read or change the state, and no file dialog or message box is shown while it is
 * held. Each way out of a recording runs FinishRecording first, then ShowIdle, then the message,
 * if there is one.
 */
#include "Engine/Video/EngineProgramVideoRecordDlg.h"

#include "Engine/Foundation/EngineResourceManager.h"
#include "Engine/Video/AviVideoWriter.h"
#include "Platform/Text/KyText.h"
#include "Platform/Ui/KyFileChooser.h"
#include "Platform/Ui/KyInputKeys.h"
#include "Platform/Ui/KyMessageBox.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

constexpr int kRecordTip = 8201;
constexpr int kStopTip = 8202;
constexpr int kRecordPicture = 8137;
constexpr int kStopPicture = 8138;
constexpr int kMessageNoCodec = 8203;
constexpr int kMessageCodecNotLoaded = 8204;
constexpr int kMessageFileNotCreated = 8205;
constexpr int kMessageNoImageData = 8208;
// Shared by several open failures; ShowOpenFailure appends a suffix such as #Frame to tell them
// apart.
constexpr int kMessageNoEncodingMemory = 8209;
constexpr int kMessageHeaderNotWritten = 8210;
constexpr int kMessageConversionFailed = 8211;
constexpr int kMessageEncodingFailed = 8212;
constexpr int kMessageWritingFailed = 8213;
constexpr int kMessageStillRecording = 8214;

// The status texts are the dialog's own, in every language.
constexpr const char* kIdleText = "Video Record";
constexpr const char* kInitializingText = "Initializing";
constexpr int kStatusFontPixels = 24;
constexpr int kStatusWidth = 200;
constexpr int kStatusHeight = 40;
// 345 x 70 dialog units.
constexpr int kDialogWidth = 518;
// Both sizes are rounded up from a 6 x 13 pixel base: 345 x 6 / 4 = 517.5 gives 518, and 70 x 13 /
// 8 = 113.75 gives 114.
constexpr int kDialogHeight = 114;

std::wstring String(int id)
{
    return EngineResourceManager()->GetResourceString(id);
}

// Builds the resource key from the dialog id and an optional control id: no argument gives
// "dlg8049", the window title, and "8071" gives "dlg8049.8071", the text of the Record button.
QString DialogText(const std::wstring& rest = {})
{
    std::wstring key = L"dlg" + std::to_wstring(CEngineProgramVideoRecordDlg::IDD);
    if (!rest.empty())
        key += L"." + rest;
    return QString::fromStdWString(EngineResourceManager()->GetResourceText(key));
}

QToolButton* MakeButton(QWidget* parent, int id, int tip, int picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::number(id));
    button->setAutoRaise(true);
    button->setText(DialogText(std::to_wstring(id)));
    button->setToolTip(QString::fromStdWString(String(tip)));
    const QImage image = EngineResourceManager()->GetResourcePicture(picture);
    // Without a picture the button keeps its default style and shows its text alone. With one, the
    // icon size follows the image, so that it is not scaled down to the style's default size.
    if (!image.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(image)));
        button->setIconSize(image.size());
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    return button;
}

} // namespace

CEngineProgramVideoRecordDlg::CEngineProgramVideoRecordDlg(QWidget* parent)
    : QDialog(parent), m_pWriter(std::make_unique<AviVideoWriter>())
{
    setObjectName(QString::number(IDD));
    setWindowTitle(DialogText());

    m_recordButton = MakeButton(this, IDC_BUTTON_RECORD, kRecordTip, kRecordPicture);
    m_stopButton = MakeButton(this, IDC_BUTTON_STOP, kStopTip, kStopPicture);
    connect(m_recordButton, &QToolButton::clicked, this, &CEngineProgramVideoRecordDlg::OnBnClickedButtonRecord);
    connect(m_stopButton, &QToolButton::clicked, this, &CEngineProgramVideoRecordDlg::OnBnClickedButtonStop);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);

    m_status = new QLabel(this);
    m_status->setObjectName(QString::number(IDC_STATIC_STATUS));
    m_status->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the white Window colour
    // set below would not show.
    m_status->setAutoFillBackground(true);
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_status->setPalette(palette);
    QFont font = m_status->font();
    font.setPixelSize(kStatusFontPixels);
    m_status->setFont(font);
    m_status->setMinimumSize(kStatusWidth, kStatusHeight);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_recordButton);
    layout->addWidget(m_stopButton);
    layout->addWidget(separator);
    layout->addWidget(m_status, 1);
    resize(kDialogWidth, kDialogHeight);

    m_measureTimer = new QTimer(this);
    m_measureTimer->setObjectName(QString::number(kMeasureTimer));
    m_measureTimer->setInterval(kMeasureMilliseconds);
    connect(m_measureTimer, &QTimer::timeout, this, [this] { OnTimer(kMeasureTimer); });
    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setObjectName(QString::number(kElapsedTimer));
    m_elapsedTimer->setInterval(kElapsedMilliseconds);
    connect(m_elapsedTimer, &QTimer::timeout, this, [this] { OnTimer(kElapsedTimer); });

    // Has to come last, because ShowIdle uses both buttons, the label and both timers. Called from
    // the constructor, it runs this class's version even when a derived class overrides it.
    OnInitDialog();
}

CEngineProgramVideoRecordDlg::~CEngineProgramVideoRecordDlg()
{
    // Waits for a frame that is still being encoded before the writer goes away.
    std::lock_guard lock(m_lock);
    m_pWriter.reset();
}

void CEngineProgramVideoRecordDlg::OnInitDialog()
{
    ShowIdle();
}

// Rounds to the nearest whole rate: 74 frames in 3 seconds are 24.67 and give 25. A single frame
// would round to 0, so the lower bound makes it 1.
int CEngineProgramVideoRecordDlg::FrameRateOf(int frames)
{
    const long rate = std::lround(static_cast<double>(frames) / kMeasureSeconds);
    return static_cast<int>(std::clamp<long>(rate, 1, INT_MAX));
}

int CEngineProgramVideoRecordDlg::BitRateOf(int width, int height)
{
    // Multiplied in 64 bits, because large frames exceed an int: 640 x 480 gives 1228800, while
    // 32768 x 16384 gives 2147483648, one more than INT_MAX, and is cut to INT_MAX.
    const int64_t bits = static_cast<int64_t>(width) * height * 4;
    return static_cast<int>(std::clamp<int64_t>(bits, 0, INT_MAX));
}

// Encodes while holding the lock, so Stop waits for the current frame before it closes the file.
// The size is noted in every state, and the last one seen while measuring becomes the size of the
// video. Idle and stopping drop the frame.
void CEngineProgramVideoRecordDlg::InputImage(const unsigned char* pData, int nWidth, int nHeight, int nBitCount)
{
    std::lock_guard lock(m_lock);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    switch (m_nState) {
    case kMeasuring:
        ++m_nFrameCount;
        break;
    case kRecording: {
        const int result = m_pWriter->InputFrame(nBitCount, pData, nWidth, nHeight);
        if (result != AviVideoWriter::kSuccess) {
            // No more frames go in; the GUI thread finishes.
            m_nState = kStopping;
            m_nFailure = result;
            QMetaObject::invokeMethod(this, &CEngineProgramVideoRecordDlg::OnFrameFailed, Qt::QueuedConnection);
        }
        break;
    }
    default:
        break;
    }
}

std::optional<std::wstring> CEngineProgramVideoRecordDlg::AskPath()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Video file (*.avi)"));
    dialog.setDefaultSuffix(QStringLiteral("AVI"));
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    return KyUi::RunFileChooser(dialog);
}

// The state stays idle while the file is being chosen, so giving up there needs no undoing. State
// and count change together under the lock, so that the count covers just the frames of this
// measurement.
void CEngineProgramVideoRecordDlg::OnBnClickedButtonRecord()
{
    if (IsBusy())
        return;
    const std::optional<std::wstring> path = AskPath();
    if (!path)
        return;
    m_strPath = *path;
    ShowStatus(QString::fromLatin1(kInitializingText));
    {
        std::lock_guard lock(m_lock);
        m_nState = kMeasuring;
        m_nFrameCount = 0;
    }
    m_recordButton->setEnabled(false);
    m_measureTimer->start();
}

void CEngineProgramVideoRecordDlg::OnBnClickedButtonStop()
{
    const Finished finished = FinishRecording();
    ShowIdle();
    ShowFinished(finished);
}

// Runs from the event queue, some time after the frame failed. By then the user may have pressed
// Stop and even started another recording, so only the stopping state lets it go on. The lock is
// released first because FinishRecording takes it itself.
void CEngineProgramVideoRecordDlg::OnFrameFailed()
{
    {
        // Stop may have finished the recording first.
        std::lock_guard lock(m_lock);
        if (m_nState != kStopping)
            return;
    }
    OnBnClickedButtonStop();
}

CEngineProgramVideoRecordDlg::Finished CEngineProgramVideoRecordDlg::FinishRecording()
{
    std::lock_guard lock(m_lock);
    Finished finished;
    // Copied out before the reset below, so that the caller can show the failure after the lock is
    // released and the next recording starts without it.
    finished.failure = m_nFailure;
    // With no file open, as after an empty measurement or a failed open, closeResult stays 0 and
    // no message about closing follows.
    if (m_pWriter->IsOpen())
        finished.closeResult = m_pWriter->Close();
    m_nFailure = 0;
    m_nState = kIdle;
    return finished;
}

void CEngineProgramVideoRecordDlg::OnTimer(int nIDEvent)
{
    if (nIDEvent != kMeasureTimer) {
        // Carries by hand: after 00:59:59 the seconds and then the minutes return to 0 and the
        // hour becomes 1, shown as 01:00:00.
        if (++m_nSecond >= 60) {
            m_nSecond = 0;
            if (++m_nMinute >= 60) {
                m_nMinute = 0;
                ++m_nHour;
            }
        }
        ShowStatus(QString::asprintf("%02d:%02d:%02d", m_nHour, m_nMinute, m_nSecond));
        return;
    }

    // The timer repeats by default; stopping it here makes the measurement happen once per
    // recording.
    m_measureTimer->stop();
    int frames = 0, width = 0, height = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_nState != kMeasuring)
            return;
        frames = m_nFrameCount;
        width = m_nWidth;
        height = m_nHeight;
    }
    if (frames == 0) {
        FinishRecording();
        ShowIdle();
        ShowMessage(String(kMessageNoImageData));
        return;
    }
    // Frames only count meanwhile, so the writer is the GUI thread's alone.
    const int result =
        m_pWriter->Open(KyText::ToUtf8(m_strPath), width, height, FrameRateOf(frames), BitRateOf(width, height));
    if (result != AviVideoWriter::kSuccess) {
        FinishRecording();
        ShowIdle();
        ShowOpenFailure(result);
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_nFrameCount = 0;
        // Set only after the open has succeeded, since from here on InputImage hands its frames to
        // the writer. A later frame of another size than the one measured is refused by the writer
        // and ends the recording.
        m_nState = kRecording;
    }
    m_stopButton->setEnabled(true);
    m_nHour = m_nMinute = m_nSecond = 0;
    // The status keeps the initializing text until the first tick, a second later, shows 00:00:01.
    m_elapsedTimer->start();
}

// A false answer holds until the GUI thread itself acts, because only Record leaves the idle
// state; the frame thread can do no more than turn recording into stopping.
bool CEngineProgramVideoRecordDlg::IsBusy()
{
    std::lock_guard lock(m_lock);
    return m_nState != kIdle;
}

void CEngineProgramVideoRecordDlg::OnOK()
{
    if (IsBusy()) {
        ShowMessage(String(kMessageStillRecording));
        return;
    }
    // Calls the base class by name: a plain accept() would reach the override below, which calls
    // OnOK again without end.
    QDialog::accept();
}

void CEngineProgramVideoRecordDlg::OnCancel()
{
    if (IsBusy()) {
        ShowMessage(String(kMessageStillRecording));
        return;
    }
    QDialog::reject();
}

void CEngineProgramVideoRecordDlg::accept()
{
    OnOK();
}

// QDialog also sends the window's close button here, so closing by the title bar is refused during
// a recording as well.
void CEngineProgramVideoRecordDlg::reject()
{
    OnCancel();
}

void CEngineProgramVideoRecordDlg::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event ends its handling; passed on, Escape would make QDialog reject and Enter
    // could press a default button.
    if (KyUi::IsDialogCloseKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CEngineProgramVideoRecordDlg::ShowIdle()
{
    m_measureTimer->stop();
    m_elapsedTimer->stop();
    m_recordButton->setEnabled(true);
    m_stopButton->setEnabled(false);
    ShowStatus(QString::fromLatin1(kIdleText));
}

void CEngineProgramVideoRecordDlg::ShowStatus(const QString& text)
{
    m_status->setText(text);
}

void CEngineProgramVideoRecordDlg::ShowMessage(const std::wstring& text)
{
    KyUi::ShowMessageBox(this, text, QCoreApplication::applicationName().toStdWString(), KyUi::MB_OK);
}

void CEngineProgramVideoRecordDlg::ShowOpenFailure(int result)
{
    switch (result) {
    case AviVideoWriter::kAlreadyOpen:
    case AviVideoWriter::kNoOutputContext:
        ShowMessage(String(kMessageNoEncodingMemory) + L" #OutputMedia");
        break;
    case AviVideoWriter::kNoEncoder:
        ShowMessage(String(kMessageNoCodec));
        break;
    case AviVideoWriter::kNoVideoStream:
        ShowMessage(String(kMessageNoEncodingMemory) + L" #VideoStream");
        break;
    case AviVideoWriter::kEncoderNotOpened:
        ShowMessage(String(kMessageCodecNotLoaded));
        break;
    case AviVideoWriter::kNoEncoderFrame:
        ShowMessage(String(kMessageNoEncodingMemory) + L" #Frame");
        break;
    case AviVideoWriter::kNoPicture:
        ShowMessage(String(kMessageNoEncodingMemory) + L" #RawPicture");
        break;
    case AviVideoWriter::kFileNotOpened:
        ShowMessage(String(kMessageFileNotCreated));
        break;
    case AviVideoWriter::kHeaderNotWritten:
        ShowMessage(String(kMessageHeaderNotWritten));
        break;
    default:
        break;
    }
}

void CEngineProgramVideoRecordDlg::ShowFinished(const Finished& finished)
{
    // A frame's failure takes precedence over the result of closing: with 12 from the frame and 13
    // from the close, only the encoding message appears. When both are 0, nothing is shown.
    switch (finished.failure != AviVideoWriter::kSuccess ? finished.failure : finished.closeResult) {
    case AviVideoWriter::kNoConversionContext:
        ShowMessage(String(kMessageConversionFailed));
        break;
    case AviVideoWriter::kEncodeFailed:
        ShowMessage(String(kMessageEncodingFailed));
        break;
    case AviVideoWriter::kPacketNotWritten:
        ShowMessage(String(kMessageWritingFailed));
        break;
    default:
        break;
    }
}
