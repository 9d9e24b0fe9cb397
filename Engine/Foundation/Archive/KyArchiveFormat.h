#pragma once
// The parameters of a settings archive file: the library version in its header,
// the encoding of its bytes and the form of its hash maps. Each module that keeps
// settings archives passes the form its files have always had.

namespace KyArchive {

struct Format
{
    // Written in the header; a file with a higher version is refused.
    unsigned int libraryVersion;
    // iconv name of the file's encoding.
    const char* encoding;
    // Hash maps carry their bucket count after the element count.
    bool mapBucketCount;
};

// The engine's own archives: code page 949, maps without a bucket count.
inline constexpr Format kEngineFormat{12, "CP949", false};
// The camera library's property archives: code page 949, maps with a bucket count.
inline constexpr Format kCameraFormat{12, "CP949", true};
// The serial-instrument library's archives: version 11, UTF-8, maps with a bucket count.
inline constexpr Format kSerialFormat{11, "UTF-8", true};

// The first token of every archive.
inline constexpr const char* kSignature = "serialization::archive";

} // namespace KyArchive
