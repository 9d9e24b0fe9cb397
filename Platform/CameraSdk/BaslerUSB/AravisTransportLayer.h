#pragma once
// The Aravis back end of the Basler family's SDK. Real cameras are reached on
// the USB3 Vision interface only (never the GigE Vision interface, whose
// discovery broadcasts on the network), and only Basler's are listed. For tests
// the same code runs on Aravis's in-process fake camera, described by a GenICam
// file of our own; the fake interface lists its one camera whatever its vendor.

#include "Platform/CameraSdk/BaslerUSB/BaslerTransportLayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace BaslerSdk {

BASLER_SDK_API std::shared_ptr<ITransportLayer> MakeAravisUsb3TransportLayer();

// Writes one image of the fake camera (on Aravis's stream thread): the image
// bytes, their count, width, height and pixel type.
using AravisFakeImageFill = std::function<void(uint8_t* data, size_t size, int width, int height, uint32_t pixelType)>;

// Aravis's fake camera on its in-process interface, with the GigE Vision and
// USB3 Vision interfaces disabled; without a fill the fake's own pattern.
BASLER_SDK_API std::shared_ptr<ITransportLayer> MakeAravisFakeTransportLayer(const std::string& genicamFile,
                                                                             AravisFakeImageFill fill = {});

} // namespace BaslerSdk
