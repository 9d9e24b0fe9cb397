#include "Platform/Imaging/Codec.h"
namespace KyImaging {
std::unique_ptr<Codec> MakeWmfCodec() { return nullptr; }
std::unique_ptr<Codec> MakeJpeg2000Codec(uint32_t) { return nullptr; }
std::unique_ptr<Codec> MakeMngCodec() { return nullptr; }
std::unique_ptr<Codec> MakeRawCodec() { return nullptr; }
}
