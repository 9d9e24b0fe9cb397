// Camera raw files, read only, through LibRaw: identified by their content,
// unpacked and developed (camera white balance, sRGB, 8 bits per channel) into
// a 24-bit picture, or 8-bit grey for monochrome sensors.

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Exif.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>

namespace KyImaging {

namespace {

// Lossless sensor coding packs a flat picture tightly, but not beyond this.
constexpr uint64_t kMaxExpansion = 4096;

struct ProcessedFree
{
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// LibRaw reports damaged data through its error count; its own report on
// standard error is not wanted.
void OnDataError(void*, const char*, const int) {}

int OnProgress(void* data, enum LibRaw_progress, int, int)
{
    // A non-zero result stops the work.
    return static_cast<const Image*>(data)->GetEscape() != 0 ? 1 : 0;
}

void Check(int code)
{
    if (code != LIBRAW_SUCCESS)
        throw CodecError(std::string("camera raw: ") + libraw_strerror(code));
}

class RawCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatRaw; }

    // Raw files have no common signature; LibRaw recognises them itself.
    bool Probe(const uint8_t*, size_t size) const override { return size >= 16; }

    void Decode(ByteSource& source, Image& image) override
    {
        const uint8_t* data = source.Map();
        if (!data)
            throw CodecError("the file cannot be read");
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        raw->set_progress_handler(OnProgress, &image);
        raw->set_dataerror_handler(OnDataError, nullptr);
        raw->imgdata.params.use_camera_wb = 1;
        raw->imgdata.params.output_bps = 8;
        raw->imgdata.params.output_color = 1; // sRGB
        // The picture as the sensor holds it; its orientation goes into the
        // camera record, as with JPEG (RotateExif turns it upright).
        raw->imgdata.params.user_flip = 0;
        Check(raw->open_buffer(const_cast<uint8_t*>(data), size_t(source.Size())));
        // Before development, which sets the orientation to the one asked for.
        EXIFINFO record{};
        FillRawRecord(*raw, record);
        const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
        CheckDimensions(sizes.width, sizes.height, 24);
        CheckDimensions(sizes.raw_width, sizes.raw_height, 16);
        CheckExpansion(uint64_t(sizes.raw_width) * sizes.raw_height * 2, source.Size(), kMaxExpansion);
        // Uncompressed sensor data must be in the file whole.
        const auto& unpacker = raw->get_internal_data_pointer()->unpacker_data;
        if (unpacker.tiff_compress == 1 && unpacker.tiff_bps > 0 && unpacker.data_offset >= 0) {
            const uint64_t needed = uint64_t(sizes.raw_width) * sizes.raw_height *
                                    std::max(1u, unpacker.tiff_samples) * unpacker.tiff_bps / 8;
            if (uint64_t(unpacker.data_offset) + needed > source.Size())
                throw CodecError("the file is too short for the image it describes");
        }
        Check(raw->unpack());
        // LibRaw counts reads past the end and damaged coded data.
        if (raw->error_count() > 0)
            throw CodecError("camera raw: the raw data is truncated or damaged");
        Check(raw->dcraw_process());
        int code = LIBRAW_SUCCESS;
        std::unique_ptr<libraw_processed_image_t, ProcessedFree> out(raw->dcraw_make_mem_image(&code));
        Check(code);
        if (!out || out->type != LIBRAW_IMAGE_BITMAP || out->bits != 8 || (out->colors != 1 && out->colors != 3))
            throw CodecError("camera raw: the developed picture has an unknown form");
        const uint32_t width = out->width;
        const uint32_t height = out->height;
        const uint32_t channels = out->colors;
        if (uint64_t(width) * height * channels > out->data_size)
            throw CodecError("camera raw: the developed picture is incomplete");
        CreateOrThrow(image, width, height, channels == 1 ? 8 : 24, FormatRaw);
        *image.GetExifInfo() = record;
        if (channels == 1)
            image.SetGrayPalette();
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* in = out->data + size_t(y) * width * channels;
            uint8_t* row = image.GetBits(height - 1 - y);
            if (channels == 1) {
                std::memcpy(row, in, width);
                continue;
            }
            for (uint32_t x = 0; x < width; ++x) {
                row[3 * x] = in[3 * x + 2];
                row[3 * x + 1] = in[3 * x + 1];
                row[3 * x + 2] = in[3 * x];
            }
        }
    }
};

} // namespace

std::unique_ptr<Codec> MakeRawCodec() { return std::make_unique<RawCodec>(); }

} // namespace KyImaging
