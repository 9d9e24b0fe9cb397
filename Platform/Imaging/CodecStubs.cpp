/*
 * Each codec maker here returns null instead of a codec. CodecTable stores the null and leaves the
 * type out of content recognition, and CodecFor returns null for it, so callers have to test the
 * pointer before using it.
 */
#include "Platform/Imaging/Codec.h"
namespace KyImaging {
std::unique_ptr<Codec> MakeGifCodec() { return nullptr; }
std::unique_ptr<Codec> MakeIcoCodec() { return nullptr; }
std::unique_ptr<Codec> MakeTiffCodec() { return nullptr; }
std::unique_ptr<Codec> MakeTgaCodec() { return nullptr; }
std::unique_ptr<Codec> MakePcxCodec() { return nullptr; }
std::unique_ptr<Codec> MakeWbmpCodec() { return nullptr; }
std::unique_ptr<Codec> MakeWmfCodec() { return nullptr; }
std::unique_ptr<Codec> MakeJpeg2000Codec(uint32_t) { return nullptr; }
std::unique_ptr<Codec> MakePgxCodec() { return nullptr; }
std::unique_ptr<Codec> MakePnmCodec() { return nullptr; }
std::unique_ptr<Codec> MakeRasCodec() { return nullptr; }
std::unique_ptr<Codec> MakeMngCodec() { return nullptr; }
std::unique_ptr<Codec> MakeRawCodec() { return nullptr; }
std::unique_ptr<Codec> MakePsdCodec() { return nullptr; }
}
