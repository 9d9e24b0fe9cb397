// Windows metafiles, read only, rendered by libwmf: placeable files over the
// rectangle their header gives, others over the extent of what they draw, at
// 96 pixels per inch (the longer side at most 4096 pixels). libwmf renders
// into a PNG in memory, which the PNG codec reads.

#include "Platform/Imaging/Codec.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KyImaging {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr double kDotsPerInch = 96.0;
constexpr unsigned kMaxSide = 4096;

struct ApiDestroy
{
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

struct MemoryFile
{
    char* data = nullptr;
    size_t size = 0;
    FILE* file = nullptr;

    MemoryFile() { file = open_memstream(&data, &size); }
    ~MemoryFile()
    {
        if (file)
            std::fclose(file);
        std::free(data);
    }
    bool Close()
    {
        const bool closed = file && std::fclose(file) == 0;
        file = nullptr;
        return closed;
    }
};

void Check(wmf_error_t error, const char* what)
{
    if (error != wmf_E_None)
        throw CodecError(std::string("WMF: ") + what);
}

class WmfCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatWmf; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        if (size >= 4 && Le32(head) == kPlaceableKey)
            return true;
        // A plain metafile header: memory or disk file, nine words of header, version 1 or 3.
        return size >= 18 && (Le16(head) == 1 || Le16(head) == 2) && Le16(head + 2) == 9 &&
               (Le16(head + 4) == 0x0100 || Le16(head + 4) == 0x0300);
    }

    void Decode(ByteSource& source, Image& image) override
    {
        uint8_t head[kProbeBytes] = {};
        const size_t got = source.Read(head, sizeof(head));
        if (!Probe(head, got))
            throw CodecError("not a Windows metafile");
        const uint8_t* data = source.Map();
        if (!data)
            throw CodecError("the file cannot be read");

        wmfAPI* raw = nullptr;
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        const unsigned long flags =
            WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        Check(wmf_api_create(&raw, flags, &options), "the renderer cannot be started");
        std::unique_ptr<wmfAPI, ApiDestroy> api(raw);
        // libwmf only reads the buffer.
        Check(wmf_mem_open(api.get(), const_cast<unsigned char*>(data), long(source.Size())), "the file is invalid");
        wmfD_Rect box{};
        Check(wmf_scan(api.get(), 0, &box), "the file is invalid");
        if (api->File && api->File->placeable) {
            const wmfPlaceableMetaHeader& p = api->PlaceableMetaHeader;
            box.TL.x = p.Left;
            box.TL.y = p.Top;
            box.BR.x = p.Right;
            box.BR.y = p.Bottom;
        }
        unsigned width = 0, height = 0;
        Check(wmf_display_size(api.get(), &width, &height, kDotsPerInch, kDotsPerInch), "the picture has no size");
        if (width == 0 || height == 0)
            throw CodecError("the image has no pixels");
        if (width > kMaxSide || height > kMaxSide) {
            const double scale = double(kMaxSide) / std::max(width, height);
            width = std::max(1u, unsigned(width * scale));
            height = std::max(1u, unsigned(height * scale));
        }
        CheckDimensions(width, height, 24);

        MemoryFile png;
        if (!png.file)
            throw CodecError("not enough memory");
        wmf_gd_t* device = WMF_GD_GetData(api.get());
        device->type = wmf_gd_png;
        device->file = png.file;
        device->flags |= WMF_GD_OUTPUT_FILE;
        device->bbox = box;
        device->width = width;
        device->height = height;
        Check(wmf_play(api.get(), 0, &box), "the picture cannot be drawn");
        api.reset(); // writes the picture
        if (!png.Close() || png.size == 0)
            throw CodecError("WMF: the picture cannot be drawn");
        MemorySource rendered(reinterpret_cast<const uint8_t*>(png.data), png.size);
        CodecFor(FormatPng)->Decode(rendered, image);
        image.AlphaDelete();
        image.SetType(FormatWmf);
    }
};

} // namespace

std::unique_ptr<Codec> MakeWmfCodec() { return std::make_unique<WmfCodec>(); }

} // namespace KyImaging
