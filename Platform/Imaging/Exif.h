#pragma once
// The EXIF record of the imaging layer: read from a JPEG's APP1 block or a
// camera raw file. Blocks are untrusted input; a damaged one gives an empty
// record and false.

#include "Platform/Imaging/ImagingTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LibRaw;

namespace KyImaging {

class ByteSource;

// Fills info from an APP1 block that starts with "Exif\0\0"; the thumbnail's
// bytes when asked. False (info empty) when the block is damaged.
bool ReadExifBlock(const uint8_t* block, size_t size, EXIFINFO& info, std::vector<uint8_t>* thumbnail = nullptr);
// The EXIF APP1 block of a JPEG file, searched from its start up to the first scan.
bool FindExifBlock(ByteSource& source, std::vector<uint8_t>& block);
// The record of an opened camera raw file.
void FillRawRecord(const LibRaw& raw, EXIFINFO& info);

} // namespace KyImaging
