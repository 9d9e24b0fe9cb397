/*
 * Fills two linked lists from the device and turns their selection back into a stream format.
 * BuildControls makes both lists and fills the formats, OnInitDialog then selects the current
 * format and size, and a later change of format refills the sizes through FillSizes. Each entry
 * carries its value as item data, and SelectedFormat reads that data, not the shown text.
 */
#include "Optiren/DeviceSource/WDM/VideoDeviceWDMPinPage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// A stepwise range is offered as its smallest and largest sizes and the
// current one.
std::vector<WdmSdk::V4l2FrameSize> ListedSizes(const WdmSdk::V4l2FrameSizes& sizes,
                                               const WdmSdk::V4l2Format& current)
{
    if (!sizes.stepwise)
        return sizes.discrete;
    std::vector<WdmSdk::V4l2FrameSize> listed{sizes.minimum};
    if (sizes.Offers(current.width, current.height))
        listed.push_back({current.width, current.height});
    listed.push_back(sizes.maximum);
    // Removing neighbours is enough, since the current size sits between the two limits: 160x120,
    // 160x120, 1920x1080 becomes two entries.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return listed;
}

// Puts a size into one number that findData can compare: 1920 x 1080 gives 125830200. Each side
// must fit in 16 bits to come back unchanged.
uint32_t Packed(uint32_t width, uint32_t height)
{
    return (width << 16) | (height & 0xffff);
}

} // namespace

CVideoDeviceWDMPinPage::CVideoDeviceWDMPinPage(WdmSdk::CV4l2Device& device, const WdmSdk::V4l2Format& current,
                                               QWidget* parent)
    : CVideoDevicePropertyPage(kDialogId, parent), m_device(device), m_current(current)
{
}

void CVideoDeviceWDMPinPage::BuildControls()
{
    auto* layout = new QFormLayout(this);
    auto* formats = AddControl(kFormatList, new QComboBox(this));
    auto* sizes = AddControl(kSizeList, new QComboBox(this));
    layout->addRow(Text(QStringLiteral("Format")), formats);
    layout->addRow(Text(QStringLiteral("Size")), sizes);
    std::vector<WdmSdk::V4l2FormatDescription> offered;
    m_device.EnumFormats(offered);
    for (const auto& format : offered) {
        if (!WdmSdk::IsConvertibleFormat(format.pixelFormat))
            continue;
        m_formats.push_back(format);
        formats->addItem(QString::fromStdString(format.description), format.pixelFormat);
    }
    // Connected after the filling, so that the first added entry does not call FillSizes.
    connect(formats, &QComboBox::currentIndexChanged, this, [this] { FillSizes(); });
}

void CVideoDeviceWDMPinPage::OnInitDialog()
{
    auto* formats = ControlAs<QComboBox>(kFormatList);
    {
        // The explicit FillSizes below covers both cases, as an unchanged index would send no
        // signal.
        const QSignalBlocker quiet(formats);
        // findData gives -1 for a format that is not listed, which selects the first entry
        // instead.
        formats->setCurrentIndex(std::max(formats->findData(m_current.pixelFormat), 0));
    }
    FillSizes();
    auto* sizes = ControlAs<QComboBox>(kSizeList);
    const int current = sizes->findData(Packed(m_current.width, m_current.height));
    if (current >= 0)
        sizes->setCurrentIndex(current);
}

void CVideoDeviceWDMPinPage::FillSizes()
{
    auto* formats = ControlAs<QComboBox>(kFormatList);
    auto* sizes = ControlAs<QComboBox>(kSizeList);
    // Emptied before the check, so that without a chosen format no old sizes remain. After a
    // refill the first size is selected.
    sizes->clear();
    if (formats->currentIndex() < 0)
        return;
    WdmSdk::V4l2FrameSizes offered;
    m_device.EnumFrameSizes(formats->currentData().toUInt(), offered);
    for (const WdmSdk::V4l2FrameSize& size : ListedSizes(offered, m_current))
        sizes->addItem(QStringLiteral("%1 x %2").arg(size.width).arg(size.height), Packed(size.width, size.height));
}

WdmSdk::V4l2Format CVideoDeviceWDMPinPage::SelectedFormat() const
{
    // Starts from the current format, so whatever has no selection keeps its value.
    WdmSdk::V4l2Format format = m_current;
    if (!IsCreated())
        return format;
    auto* formats = ControlAs<QComboBox>(kFormatList);
    auto* sizes = ControlAs<QComboBox>(kSizeList);
    if (formats->currentIndex() >= 0)
        format.pixelFormat = formats->currentData().toUInt();
    if (sizes->currentIndex() >= 0) {
        const uint32_t packed = sizes->currentData().toUInt();
        format.width = packed >> 16;
        format.height = packed & 0xffff;
    }
    return format;
}
