// EXIF: the camera record of a JPEG's APP1 block (read through libexif once
// the block's structure has been checked here: every directory, count and
// offset against the block), the record of camera raw files (LibRaw), turning
// a picture upright by its orientation, and writing the thumbnail out.

#include "Platform/Imaging/Exif.h"

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Image.h"

#include <libexif/exif-data.h>
#include <libexif/exif-log.h>
#include <libexif/exif-utils.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

namespace KyImaging {

namespace {

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// Tags whose value is the offset of a further directory; Directory follows them, while the two
// thumbnail tags below it just records from IFD1.
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagGpsIfd = 0x8825;
constexpr uint16_t kTagInteropIfd = 0xA005;
constexpr uint16_t kTagThumbnailOffset = 0x0201;
constexpr uint16_t kTagThumbnailLength = 0x0202;
// Directories nest at most this deep (IFD0, EXIF, interoperability).
constexpr int kMaxDepth = 4;
// Sets a ceiling on the work one directory can cause: a count of 1001 refuses the whole block,
// even if the block is long enough to hold the entries.
constexpr uint32_t kMaxEntries = 1000;

// The bytes of one value of each TIFF field type (0 for unknown types).
uint32_t TypeSize(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1; // byte, ascii, signed byte, undefined
    case 3: case 8: return 2;                 // short
    case 4: case 9: case 11: return 4;        // long, float
    case 5: case 10: case 12: return 8;       // rational, double
    default: return 0;
    }
}

// Walks the TIFF structure of an EXIF block: directories, entries and the
// data they point at must lie inside it; the thumbnail's place too.
class ExifWalker
{
public:
    // Borrows the bytes, which have to outlive the walker. The pointer is the start of the TIFF
    // header, not of the EXIF block, since the offsets inside count from there.
    ExifWalker(const uint8_t* tiff, size_t size) : m_tiff(tiff), m_size(size) {}

    // Meant to run once per walker, because the offsets visited and the thumbnail's place stay in
    // the members. The two results are set after both directories have passed; both are 0 when
    // IFD1 names no thumbnail.
    bool Check(uint32_t& thumbnailOffset, uint32_t& thumbnailLength)
    {
        // The header takes eight bytes: two for the byte order, two for the number 42 and four for
        // the offset of IFD0. The reads below rely on this test.
        if (m_size < 8)
            return false;
        if (m_tiff[0] == 'I' && m_tiff[1] == 'I')
            m_big = false;
        else if (m_tiff[0] == 'M' && m_tiff[1] == 'M')
            m_big = true;
        else
            return false;
        // The first read that depends on m_big, so the byte order has to be settled before it.
        if (U16(2) != 42)
            return false;
        const uint32_t first = U32(4);
        uint32_t next = 0;
        if (!Directory(first, 0, &next, false))
            return false;
        // IFD1, the thumbnail's directory, when there is one.
        if (next != 0 && !Directory(next, 1, nullptr, true))
            return false;
        thumbnailOffset = m_thumbnailOffset;
        thumbnailLength = m_thumbnailLength;
        // Added in 64 bits, as two 32-bit values near the limit would wrap round to a small sum.
        // With a size of 1000, offset 600 and length 400 pass, and length 401 fails.
        if (m_thumbnailLength > 0 && uint64_t(m_thumbnailOffset) + m_thumbnailLength > m_size)
            return false;
        return true;
    }

private:
    // Neither reader checks its position, so the caller must have shown that at + 2 or at + 4
    // bytes lie within m_size.
    uint16_t U16(uint64_t at) const
    {
        return m_big ? uint16_t(m_tiff[at] << 8 | m_tiff[at + 1]) : uint16_t(m_tiff[at] | m_tiff[at + 1] << 8);
    }
    uint32_t U32(uint64_t at) const
    {
        return m_big ? Be32(m_tiff + at) : Le32(m_tiff + at);
    }

    // Checks one directory and, through its pointer entries, those below it. One bad entry fails
    // the whole walk. A non-null next receives the link behind the last entry, which is passed for
    // IFD0 alone, so the links of the other directories are not followed.
    bool Directory(uint32_t offset, int depth, uint32_t* next, bool thumbnailDirectory)
    {
        // An offset that was seen before ends the walk with a failure. This stops directories that
        // point at each other in a circle, and also an IFD1 that is the same directory as IFD0.
        if (depth > kMaxDepth || !m_seen.insert(offset).second)
            return false;
        if (uint64_t(offset) + 2 > m_size)
            return false;
        const uint32_t count = U16(offset);
        // A directory is a two-byte count, twelve bytes per entry and a four-byte link. At offset
        // 8 with 10 entries it ends at 8 + 2 + 120 + 4 = 134, so the block needs at least 134
        // bytes. After this test every entry and the link can be read unchecked.
        if (count > kMaxEntries || uint64_t(offset) + 2 + uint64_t(count) * 12 + 4 > m_size)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t entry = uint64_t(offset) + 2 + uint64_t(i) * 12;
            const uint16_t tag = U16(entry);
            const uint16_t type = U16(entry + 2);
            const uint32_t components = U32(entry + 4);
            const uint32_t size = TypeSize(type);
            if (size == 0)
                continue; // an unknown type is skipped by every reader
            // Widened first, since a count of 0x20000000 rationals would come to 0 in 32 bits and
            // pass as an empty value.
            const uint64_t bytes = uint64_t(components) * size;
            // A value of up to four bytes sits in the entry itself, a larger one at the offset
            // stored there. Two shorts (4 bytes) are read in place; one rational (8 bytes) lies
            // elsewhere in the block.
            const uint64_t at = bytes <= 4 ? entry + 8 : U32(entry + 8);
            if (at + bytes > m_size)
                return false;
            // The EXIF, GPS and interoperability directories hang from IFD0 and
            // the EXIF directory.
            const bool pointer = tag == kTagExifIfd || tag == kTagGpsIfd || tag == kTagInteropIfd;
            // The value is an offset here, so the range test above covered just its four bytes;
            // the directory it leads to is checked by the nested call.
            if (pointer && !thumbnailDirectory && type == 4 && components == 1 &&
                !Directory(U32(entry + 8), depth + 1, nullptr, false))
                return false;
            if (thumbnailDirectory && (type == 3 || type == 4) && components == 1) {
                // A short fills the first two of the four value bytes. In a big-endian block 512
                // is stored as 02 00 00 00, which U32 would read as 33554432.
                const uint32_t value = type == 3 ? U16(entry + 8) : U32(entry + 8);
                if (tag == kTagThumbnailOffset)
                    m_thumbnailOffset = value;
                else if (tag == kTagThumbnailLength)
                    m_thumbnailLength = value;
            }
        }
        // The link follows the entries: for offset 8 and 10 entries it is read at 130. A link of 0
        // means that no directory follows.
        if (next)
            *next = U32(uint64_t(offset) + 2 + uint64_t(count) * 12);
        return true;
    }

    const uint8_t* m_tiff;
    size_t m_size;
    bool m_big = false;
    // Offsets of the directories entered so far, shared by the whole recursion and by IFD1.
    std::set<uint32_t> m_seen;
    uint32_t m_thumbnailOffset = 0;
    uint32_t m_thumbnailLength = 0;
};

struct ExifDataFree
{
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

struct ExifLogFree
{
    void operator()(ExifLog* log) const { exif_log_unref(log); }
};

// Called by libexif while it loads. It cannot stop the load, so it raises the caller's bool,
// passed as data, and ReadExifBlock looks at it afterwards. The flag is set and not cleared here,
// so one report among many is enough; other log codes are ignored.
void OnExifLog(ExifLog*, ExifLogCode code, const char*, const char*, va_list, void* data)
{
    if (code == EXIF_LOG_CODE_CORRUPT_DATA || code == EXIF_LOG_CODE_NO_MEMORY)
        *static_cast<bool*>(data) = true;
}

// Reads typed values of an entry whose size matches its count.
class Entries
{
public:
    // The byte order is taken once, here, so the object must be built after the data has been
    // loaded.
    explicit Entries(ExifData* data) : m_data(data), m_order(exif_data_get_byte_order(data)) {}

    // Gives null for an entry that is absent, empty or shorter than its count and format demand,
    // so that the readers below can take a first value without a length test. The entry still
    // belongs to the ExifData.
    ExifEntry* Find(ExifIfd ifd, ExifTag tag) const
    {
        ExifEntry* e = exif_content_get_entry(m_data->ifd[ifd], tag);
        if (!e || !e->data || e->components == 0 ||
            uint64_t(e->size) < uint64_t(exif_format_get_size(e->format)) * e->components)
            return nullptr;
        return e;
    }

    // Reads the first value of the entry, whatever its count. On false, value keeps what it held,
    // so callers must test the result before using it.
    bool Number(ExifIfd ifd, ExifTag tag, double& value) const
    {
        const ExifEntry* e = Find(ifd, tag);
        if (!e)
            return false;
        switch (e->format) {
        case EXIF_FORMAT_BYTE: value = e->data[0]; return true;
        case EXIF_FORMAT_SHORT: value = exif_get_short(e->data, m_order); return true;
        case EXIF_FORMAT_SSHORT: value = exif_get_sshort(e->data, m_order); return true;
        case EXIF_FORMAT_LONG: value = exif_get_long(e->data, m_order); return true;
        case EXIF_FORMAT_SLONG: value = exif_get_slong(e->data, m_order); return true;
        case EXIF_FORMAT_RATIONAL: {
            const ExifRational r = exif_get_rational(e->data, m_order);
            // A zero denominator stands for no usable number; the field then counts as absent
            // instead of becoming infinite.
            if (r.denominator == 0)
                return false;
            value = double(r.numerator) / r.denominator;
            return true;
        }
        case EXIF_FORMAT_SRATIONAL: {
            const ExifSRational r = exif_get_srational(e->data, m_order);
            if (r.denominator == 0)
                return false;
            value = double(r.numerator) / r.denominator;
            return true;
        }
        default: return false;
        }
    }

    // An ASCII or undefined entry as a text of at most size - 1 bytes.
    bool Text(ExifIfd ifd, ExifTag tag, char* out, size_t size, size_t skip = 0) const
    {
        const ExifEntry* e = Find(ifd, tag);
        if (!e || (e->format != EXIF_FORMAT_ASCII && e->format != EXIF_FORMAT_UNDEFINED) || e->size <= skip)
            return false;
        // Needs size to be at least 1 for the terminator. A 20-byte date with its closing zero,
        // read into 20 bytes, copies 19 characters and ends them anew; undefined entries such as
        // the version bring no zero of their own.
        size_t n = std::min<size_t>(e->size - skip, size - 1);
        std::memcpy(out, e->data + skip, n);
        out[n] = 0;
        // Cuts the text at its first zero byte, then trims trailing spaces and line feeds. A field
        // filled with blanks thus ends up empty and gives false, which lets the caller turn to
        // another tag.
        n = std::strlen(out);
        while (n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\n'))
            out[--n] = 0;
        return n > 0;
    }

private:
    ExifData* m_data;
    ExifByteOrder m_order;
};

// NaN and the infinities become 0, the same value as a field with nothing to report.
float Float(double v) { return std::isfinite(v) ? float(v) : 0.0f; }
// Clamped before rounding so that the result fits: an unsigned long of 4294967295 becomes
// 2147483647. Halves go away from zero, so 5/2 gives 3.
int32_t Whole(double v) { return int32_t(std::lround(std::clamp(v, double(INT32_MIN), double(INT32_MAX)))); }

// Numbers of the record taken as they stand in the block.
struct FloatField
{
    // Names the directory and tag to read and the EXIFINFO member that takes the number. Reading a
    // further plain number takes just one more row in the table.
    ExifIfd ifd;
    ExifTag tag;
    float EXIFINFO::*field;
};
struct IntField
{
    ExifIfd ifd;
    ExifTag tag;
    int32_t EXIFINFO::*field;
};

// Number converts by the entry's stored format, so shorts and rationals can stand side by side
// here.
const FloatField kFloatFields[] = {
    {EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, &EXIFINFO::FocalLength},
    {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, &EXIFINFO::ExposureTime},
    {EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, &EXIFINFO::ApertureFNumber},
    {EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE, &EXIFINFO::Distance},
    {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE, &EXIFINFO::ExposureBias},
    {EXIF_IFD_EXIF, EXIF_TAG_DIGITAL_ZOOM_RATIO, &EXIFINFO::DigitalZoomRatio},
    {EXIF_IFD_EXIF, EXIF_TAG_BRIGHTNESS_VALUE, &EXIFINFO::Brightness},
    {EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, &EXIFINFO::FocalplaneXRes},
    {EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_Y_RESOLUTION, &EXIFINFO::FocalplaneYRes},
    {EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, &EXIFINFO::Xresolution},
    {EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, &EXIFINFO::Yresolution},
    {EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, &EXIFINFO::ResolutionUnit},
};

// Rationals may appear here too, such as the compressed bits per pixel; Whole rounds them.
const IntField kIntFields[] = {
    {EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, &EXIFINFO::Width},
    {EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, &EXIFINFO::Height},
    {EXIF_IFD_EXIF, EXIF_TAG_FLASH, &EXIFINFO::FlashUsed},
    {EXIF_IFD_EXIF, EXIF_TAG_WHITE_BALANCE, &EXIFINFO::Whitebalance},
    {EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, &EXIFINFO::MeteringMode},
    {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, &EXIFINFO::ExposureProgram},
    {EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, &EXIFINFO::ISOequivalent},
    {EXIF_IFD_EXIF, EXIF_TAG_COMPRESSED_BITS_PER_PIXEL, &EXIFINFO::CompressionLevel},
};

// Expects a freshly reset record, since an entry that is missing or unreadable leaves its field as
// it was. The tables must be read before the derived values further down, which use the f-number,
// the width and the focal plane resolution.
void FillRecord(const Entries& entries, EXIFINFO& info)
{
    double v = 0;
    entries.Text(EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, info.Version, sizeof(info.Version));
    entries.Text(EXIF_IFD_0, EXIF_TAG_MAKE, info.CameraMake, sizeof(info.CameraMake));
    entries.Text(EXIF_IFD_0, EXIF_TAG_MODEL, info.CameraModel, sizeof(info.CameraModel));
    // The time the picture was taken comes first; the general date of IFD0 serves when that is
    // missing or blank.
    if (!entries.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, info.DateTime, sizeof(info.DateTime)))
        entries.Text(EXIF_IFD_0, EXIF_TAG_DATE_TIME, info.DateTime, sizeof(info.DateTime));
    for (const FloatField& f : kFloatFields)
        if (entries.Number(f.ifd, f.tag, v))
            info.*f.field = Float(v);
    for (const IntField& f : kIntFields)
        if (entries.Number(f.ifd, f.tag, v))
            info.*f.field = Whole(v);
    // EXIF defines orientations 1 to 8; another number is dropped, so RotateExif does not get it
    // from here.
    if (entries.Number(EXIF_IFD_0, EXIF_TAG_ORIENTATION, v) && v >= 1 && v <= 8)
        info.Orientation = int32_t(v);
    // Used just when the f-number is missing or 0. An APEX value of 4 gives 2^(4/2) = f/4. The
    // limit of 64 keeps the result below 2^32.
    if (info.ApertureFNumber == 0 && entries.Number(EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE, v) && v < 64)
        info.ApertureFNumber = Float(std::pow(2.0, v / 2)); // from the APEX value
    if (entries.Number(EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, v)) {
        // Millimetres per unit: inch, centimetre, millimetre, micrometre.
        const int unit = int(v);
        // An unknown unit gives 0, which makes the sensor width below 0 as well instead of a wrong
        // length.
        info.FocalplaneUnits = unit == 2 ? 25.4f : unit == 3 ? 10.0f : unit == 4 ? 1.0f : unit == 5 ? 0.001f : 0.0f;
    }
    // Pixels times millimetres per unit, divided by pixels per unit: 6000 pixels at 6350 per inch
    // give 6000 * 25.4 / 6350 = 24 mm. The test on the resolution also prevents a division by
    // zero.
    if (info.FocalplaneXRes > 0 && info.Width > 0)
        info.CCDWidth = Float(double(info.Width) * info.FocalplaneUnits / info.FocalplaneXRes);
    // A user comment starts with eight bytes naming its character code.
    if (!entries.Text(EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, info.Comments, sizeof(info.Comments), 8))
        entries.Text(EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, info.Comments, sizeof(info.Comments));
}

} // namespace

// A false result leaves info in its reset state, because the record is filled after the last test
// that can fail. The thumbnail vector is written just when the block has a thumbnail, so pass it
// in empty to tell the cases apart.
bool ReadExifBlock(const uint8_t* block, size_t size, EXIFINFO& info, std::vector<uint8_t>* thumbnail)
{
    info = EXIFINFO{};
    // A JPEG segment states its length in 16 bits, so a larger block cannot have come from one.
    if (!block || size < sizeof(kExifHeader) || std::memcmp(block, kExifHeader, sizeof(kExifHeader)) != 0 ||
        size > 0xFFFF)
        return false;
    uint32_t thumbnailOffset = 0, thumbnailLength = 0;
    // The walker starts behind the six header bytes, where TIFF offsets begin, while libexif below
    // is given the block with its header.
    ExifWalker walker(block + sizeof(kExifHeader), size - sizeof(kExifHeader));
    if (!walker.Check(thumbnailOffset, thumbnailLength))
        return false;

    std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
    std::unique_ptr<ExifLog, ExifLogFree> log(exif_log_new());
    if (!data || !log)
        return false;
    bool damaged = false;
    // The callback has to be in place before the load, or the reports of damage would be lost.
    exif_log_set_func(log.get(), OnExifLog, &damaged);
    exif_data_log(data.get(), log.get());
    // Read what is there; nothing added or repaired.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), block, unsigned(size));
    // libexif may have read part of the entries by now; a partial record is dropped, not returned.
    if (damaged)
        return false;
    FillRecord(Entries(data.get()), info);
    if (thumbnailLength > 0) {
        info.ThumbnailOffset = thumbnailOffset;
        info.ThumbnailSize = thumbnailLength;
        if (thumbnail) {
            // The offset counts from the TIFF header: 300 means byte 306 of the block. Check has
            // already shown that offset and length stay inside. The offset kept in info remains
            // the one relative to the TIFF header.
            const uint8_t* at = block + sizeof(kExifHeader) + thumbnailOffset;
            thumbnail->assign(at, at + thumbnailLength);
        }
    }
    info.IsExif = true;
    return true;
}

// On success block holds the segment's payload from the EXIF header on, as ReadExifBlock expects
// it. On failure it may still hold bytes of another APP1 segment, so the result must be tested
// first.
bool FindExifBlock(ByteSource& source, std::vector<uint8_t>& block)
{
    // Markers from the start of the file up to the first scan.
    uint8_t head[4];
    if (!source.Seek(0) || source.Read(head, 2) != 2 || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    for (;;) {
        if (source.Read(head, 2) != 2 || head[0] != 0xFF)
            return false;
        const uint8_t marker = head[1];
        // Any number of 0xFF bytes may precede a marker. For FF FF E1 the first read takes FF FF;
        // one step back makes the next read FF E1.
        if (marker == 0xFF) { // fill byte
            if (!source.Seek(source.Tell() - 1))
                return false;
            continue;
        }
        // Start of scan or end of image: compressed data or nothing follows, so the header part is
        // over.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (source.Read(head, 2) != 2)
            return false;
        const uint16_t length = uint16_t(head[0] << 8 | head[1]);
        // The length includes its own two bytes: 2 means an empty segment, and less would make the
        // subtraction wrap.
        if (length < 2 || length - 2u > source.Remaining())
            return false;
        // APP1 is also used for other data, XMP for one, so the header decides. After a mismatch
        // the source already stands at the next marker and needs no seek.
        if (marker == 0xE1 && length - 2u >= sizeof(kExifHeader)) {
            block.resize(length - 2u);
            if (source.Read(block.data(), block.size()) != block.size())
                return false;
            if (std::memcmp(block.data(), kExifHeader, sizeof(kExifHeader)) == 0)
                return true;
            continue;
        }
        if (!source.Seek(source.Tell() + length - 2u))
            return false;
    }
}

namespace {

struct RawFree
{
    void operator()(LibRaw* raw) const { delete raw; }
};

// Cuts a text that is too long and ends it with a zero: with a size of 32, at most 31 characters
// are kept. strnlen also bounds the read when the input has no zero within that length. Size must
// be at least 1.
void CopyText(char* out, size_t size, const char* in)
{
    const size_t n = strnlen(in, size - 1);
    std::memcpy(out, in, n);
    out[n] = 0;
}

} // namespace

// The LibRaw object must have opened its file already. The record is reset first, so a raw file
// without a time leaves DateTime empty.
void FillRawRecord(const LibRaw& raw, EXIFINFO& info)
{
    const libraw_data_t& data = raw.imgdata;
    info = EXIFINFO{};
    CopyText(info.CameraMake, sizeof(info.CameraMake), data.idata.make);
    CopyText(info.CameraModel, sizeof(info.CameraModel), data.idata.model);
    CopyText(info.Comments, sizeof(info.Comments), data.other.desc);
    if (data.other.timestamp > 0) {
        std::tm when{};
        const time_t stamp = data.other.timestamp;
        // Written in the layout that EXIF itself uses for dates, so users of the record meet one
        // form for both kinds of file.
        if (gmtime_r(&stamp, &when))
            std::strftime(info.DateTime, sizeof(info.DateTime), "%Y:%m:%d %H:%M:%S", &when);
    }
    info.Width = data.sizes.width;
    info.Height = data.sizes.height;
    // LibRaw's flip bits: 1 mirror across, 2 upside down, 4 transposed.
    static const int32_t kOrientationOfFlip[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    // Flip 6 (transposed and upside down) gives orientation 6, a turn to the right; flip 5 gives
    // 8, a turn to the left; flip 3 gives 3, half a turn. The mask keeps the index within the
    // eight entries.
    info.Orientation = kOrientationOfFlip[data.sizes.flip & 7];
    info.IsColor = data.idata.colors > 1 ? 1 : 0;
    info.ISOequivalent = int32_t(std::clamp(data.other.iso_speed, 0.0f, 1e7f));
    info.ExposureTime = Float(data.other.shutter);
    info.ApertureFNumber = Float(data.other.aperture);
    info.FocalLength = Float(data.other.focal_len);
    info.IsExif = true;
}

// An orientation of 0 or less means the one in the picture's own record; a positive one overrides
// it.
bool Image::RotateExif(int32_t orientation)
{
    if (!m_dib)
        return false;
    if (orientation <= 0)
        orientation = m_info.exif.Orientation;
    bool done = true;
    switch (orientation) {
    case 2: done = Mirror(); break;
    case 3: done = Rotate180(); break;
    case 4: done = Flip(); break;
    // The order matters. In a picture of height H, turning right moves the pixel at column x, row
    // y to column H-1-y, row x; mirroring then gives column y, row x, which is the transposition.
    case 5: done = RotateRight() && Mirror(); break; // transposed
    case 6: done = RotateRight(); break;
    case 7: done = RotateLeft() && Mirror(); break; // transversed
    case 8: done = RotateLeft(); break;
    default: break; // upright, or nothing known
    }
    // Marks the picture as upright, so that a second call does not turn it again. A record without
    // an orientation (0) stays that way.
    if (done && m_info.exif.Orientation != 0)
        m_info.exif.Orientation = 1;
    return done;
}

// Collects the thumbnail as JPEG bytes from either kind of file, test-decodes them and then writes
// them out. The output file is touched in the last step alone, so an earlier failure leaves an
// existing one as it was.
bool Image::GetExifThumbnail(const std::filesystem::path& filename, const std::filesystem::path& outname,
                             int32_t imageType)
{
    FileSource source;
    if (!source.Open(filename))
        return Fail("the file cannot be opened");
    std::vector<uint8_t> thumbnail;
    bool jpeg = imageType == FormatJpg;
    if (imageType == FormatUnknown) {
        uint8_t head[kProbeBytes] = {};
        const size_t n = source.Seek(0) ? source.Read(head, sizeof(head)) : 0;
        // Anything that does not look like a JPEG is tried as camera raw, where LibRaw makes the
        // decision. A read failure gives n = 0 and no recognisable bytes.
        jpeg = CodecFor(FormatJpg)->Probe(head, n);
        imageType = jpeg ? FormatJpg : FormatRaw;
    }
    if (jpeg) {
        std::vector<uint8_t> block;
        EXIFINFO info{};
        if (!FindExifBlock(source, block) || !ReadExifBlock(block.data(), block.size(), info, &thumbnail) ||
            thumbnail.empty())
            return Fail("the file holds no EXIF thumbnail");
    } else if (imageType == FormatRaw) {
        const uint8_t* data = source.Map();
        if (!data)
            return Fail("the file cannot be read");
        // LibRaw goes on reading from the mapped bytes instead of copying them, so source must
        // outlive raw; it is declared earlier and therefore destroyed later.
        std::unique_ptr<LibRaw, RawFree> raw(new LibRaw(LIBRAW_OPTIONS_NONE));
        if (raw->open_buffer(const_cast<uint8_t*>(data), size_t(source.Size())) != LIBRAW_SUCCESS ||
            raw->unpack_thumb() != LIBRAW_SUCCESS)
            return Fail("the file holds no thumbnail");
        const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
        if (!thumb.thumb || thumb.tlength == 0)
            return Fail("the file holds no thumbnail");
        if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
            thumbnail.assign(thumb.thumb, thumb.thumb + thumb.tlength);
        } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.tcolors == 3 &&
                   uint64_t(thumb.twidth) * thumb.theight * 3 <= thumb.tlength) {
            // A bitmap thumbnail is written as JPEG too.
            Image picture;
            if (!picture.Create(thumb.twidth, thumb.theight, 24, FormatJpg))
                return Fail(picture.GetLastError());
            for (uint32_t y = 0; y < thumb.theight; ++y) {
                const uint8_t* in = reinterpret_cast<const uint8_t*>(thumb.thumb) + size_t(y) * thumb.twidth * 3;
                // LibRaw's rows run from the top and the bitmap's from the bottom: with a height
                // of 120, row 0 goes to row 119. The inner loop swaps red and blue, as the bitmap
                // stores blue first.
                uint8_t* out = picture.GetBits(thumb.theight - 1 - y);
                for (uint32_t x = 0; x < thumb.twidth; ++x) {
                    out[3 * x] = in[3 * x + 2];
                    out[3 * x + 1] = in[3 * x + 1];
                    out[3 * x + 2] = in[3 * x];
                }
            }
            if (!picture.Encode(thumbnail, FormatJpg))
                return Fail(picture.GetLastError());
        } else {
            return Fail("the thumbnail has an unknown form");
        }
    } else {
        return Fail("only JPEG and camera raw files hold EXIF thumbnails");
    }
    // The thumbnail must be a picture before it is written as one.
    Image check;
    // The pixels are thrown away after the test, so a reduced decode is enough.
    check.SetJpegScale(8);
    // Decode falls back to recognising other formats, so success alone does not prove a JPEG. The
    // type check refuses, for example, a PNG stored as the thumbnail.
    if (!check.Decode(thumbnail.data(), uint32_t(thumbnail.size()), FormatJpg) || check.GetType() != FormatJpg)
        return Fail("the thumbnail is damaged");
    std::string error;
    if (!ReplaceFile(outname, [&](ByteSink& sink) { return sink.Write(thumbnail.data(), thumbnail.size()); }, error))
        return Fail(error.c_str());
    return true;
}

} // namespace KyImaging
