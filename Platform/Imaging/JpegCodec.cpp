// JPEG through libjpeg (turbo): grey, colour and CMYK pictures on reading,
// scaled by 1/1 to 1/8 when asked; grey and colour on writing at the image's
// quality. A file that ends before its picture does is an error.
//
// libjpeg reports errors by longjmp; as in the PNG codec, the functions that
// call it keep no object with a destructor between setjmp and the calls.

#include "Platform/Imaging/Codec.h"
#include "Platform/Imaging/Exif.h"

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace KyImaging {

namespace {

// Size of the one buffer in JpegState that serves both reading and writing.
constexpr size_t kIoBufferSize = 64 * 1024;
// A Huffman-coded block takes at least a bit per component (the DC code of a
// progressive first scan); with 4:2:0 sampling that is 768 bytes of picture
// per 6 bits. Arithmetic coding can go much further.
constexpr uint64_t kHuffmanMaxExpansion = 4096;
constexpr uint64_t kArithmeticMaxExpansion = uint64_t(1) << 20;
// Progressive files may have many scans; this many are only seen in hostile ones.
constexpr int kMaxScans = 1000;

// What the callbacks share with the codec, reached through client_data. It lives on the heap and
// owns the vectors, so a longjmp out of ReadPicture or WritePicture leaks nothing: Decode or
// Encode still holds it and frees it.
struct JpegState
{
    jpeg_error_mgr errorManager;
    jpeg_source_mgr sourceManager;
    jpeg_destination_mgr destinationManager;
    jpeg_progress_mgr progressManager;
    // Filled by setjmp in Decode or Encode, whose stack frame must still be active whenever a
    // callback jumps.
    jmp_buf jump;
    // The 16 extra bytes leave room for the "JPEG: " prefix before a libjpeg message of full
    // length.
    char error[JMSG_LENGTH_MAX + 16] = "the JPEG file is invalid";
    ByteSource* source = nullptr;
    ByteSink* sink = nullptr;
    const Image* image = nullptr;
    std::vector<uint8_t> io;
    // One row: four bytes per pixel when reading CMYK, three when writing a palette picture.
    std::vector<uint8_t> scratch;
};

JpegState& StateOf(j_common_ptr cinfo) { return *static_cast<JpegState*>(cinfo->client_data); }

// libjpeg cannot go on after error_exit, so this must not return. The text is formatted into the
// state before the jump, because the local buffer is gone after it.
[[noreturn]] void OnErrorExit(j_common_ptr cinfo)
{
    JpegState& state = StateOf(cinfo);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::snprintf(state.error, sizeof(state.error), "JPEG: %s", message);
    longjmp(state.jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    // Warnings about damaged data are tolerated; coded data that ends before
    // the picture does (at the end of the file or at a marker) is an error.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        OnErrorExit(cinfo);
}

void OnProgress(j_common_ptr cinfo)
{
    JpegState& state = StateOf(cinfo);
    // Only the decompression structure has a scan number, so the common pointer may be cast only
    // after this test.
    if (cinfo->is_decompressor) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (decompress->input_scan_number > kMaxScans) {
            std::snprintf(state.error, sizeof(state.error), "JPEG: too many scans");
            longjmp(state.jump, 1);
        }
    }
    if (state.image && state.image->GetEscape() != 0) {
        std::snprintf(state.error, sizeof(state.error), "cancelled");
        longjmp(state.jump, 1);
    }
}

void SourceInit(j_decompress_ptr) {}

// Replaces the whole buffer, so it may be called only when the old bytes are used up or being
// skipped. It returns TRUE or jumps; FALSE would tell libjpeg to suspend and wait for more data.
boolean SourceFill(j_decompress_ptr cinfo)
{
    JpegState& state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    const size_t count = state.source->Read(state.io.data(), state.io.size());
    if (count == 0) {
        std::snprintf(state.error, sizeof(state.error), "JPEG: the file is truncated");
        longjmp(state.jump, 1);
    }
    cinfo->src->next_input_byte = state.io.data();
    cinfo->src->bytes_in_buffer = count;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // Skipping may cross several buffers. With 1000 bytes left and 70000 to skip, 69000 remain
    // after the first step, 3464 after a full buffer of 65536, and the next buffer is entered at
    // offset 3464. A skip beyond the end of the file ends in the error of SourceFill.
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        SourceFill(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void SourceTerm(j_decompress_ptr) {}

void DestinationInit(j_compress_ptr cinfo)
{
    JpegState& state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    cinfo->dest->next_output_byte = state.io.data();
    cinfo->dest->free_in_buffer = state.io.size();
}

boolean DestinationEmpty(j_compress_ptr cinfo)
{
    JpegState& state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    // The whole buffer is written whatever free_in_buffer says, since libjpeg calls this when the
    // buffer is full and need not have updated that field.
    if (!state.sink->Write(state.io.data(), state.io.size())) {
        std::snprintf(state.error, sizeof(state.error), "JPEG: the file could not be written");
        longjmp(state.jump, 1);
    }
    cinfo->dest->next_output_byte = state.io.data();
    cinfo->dest->free_in_buffer = state.io.size();
    return TRUE;
}

// Runs from jpeg_finish_compress and writes the part of the buffer not yet sent: with 60000 of
// 65536 bytes free, the last 5536.
void DestinationTerm(j_compress_ptr cinfo)
{
    JpegState& state = StateOf(reinterpret_cast<j_common_ptr>(cinfo));
    const size_t used = state.io.size() - cinfo->dest->free_in_buffer;
    if (used > 0 && !state.sink->Write(state.io.data(), used)) {
        std::snprintf(state.error, sizeof(state.error), "JPEG: the file could not be written");
        longjmp(state.jump, 1);
    }
}

void ConvertCmykRow(const uint8_t* cmyk, uint8_t* bgr, uint32_t width, bool inverted)
{
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        // The products below need 255 to mean no ink. Ink values of C 0, M 255, Y 0, K 51 become
        // 255, 0, 255, 204, which gives blue 204, green 0 and red 204.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[3 * x] = static_cast<uint8_t>(y * k / 255);
        bgr[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
        bgr[3 * x + 2] = static_cast<uint8_t>(c * k / 255);
    }
}

// The camera record of the first EXIF block among the saved markers; a
// damaged block leaves it empty.
void ReadExif(const jpeg_decompress_struct& cinfo, Image& image)
{
    // Cleared first, so that an image used before does not keep an earlier record when this file
    // has none.
    EXIFINFO& info = *image.GetExifInfo();
    info = EXIFINFO{};
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && ReadExifBlock(marker->data, marker->data_length, info))
            break;
}

void ReadPicture(jpeg_decompress_struct& cinfo, JpegState& state, Image& image)
{
    // This call zeroes the structure except for err and client_data, so the source and progress
    // managers must be set after it, and mem exists only from here on.
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = long(kMaxImageBytes);
    cinfo.src = &state.sourceManager;
    cinfo.progress = &state.progressManager;
    // Must come before the header is read, or libjpeg drops the EXIF segments. The limit is above
    // the longest data a segment can hold, so none is cut short.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    // The size in the header is checked before any picture memory is taken, and at full scale even
    // when a smaller picture is asked for.
    CheckDimensions(cinfo.image_width, cinfo.image_height, 24);
    // Widened to 64 bits before multiplying: 65500 x 65500 x 3 does not fit in 32.
    CheckExpansion(uint64_t(cinfo.image_width) * cinfo.image_height * uint64_t(cinfo.num_components),
                   state.source->Size(), cinfo.arith_code ? kArithmeticMaxExpansion : kHuffmanMaxExpansion);

    bool cmyk = false;
    // The output colours must be chosen between reading the header and starting. libjpeg does not
    // convert CMYK or YCCK to BGR, so those come out as CMYK and go through ConvertCmykRow.
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default: cinfo.out_color_space = JCS_EXT_BGR; break;
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = image.GetJpegScale();
    jpeg_start_decompress(&cinfo);
    // The scaled size is valid once decompression has started, and partial pixels round up: 1001
    // columns at 1/8 give 126.
    const uint32_t width = cinfo.output_width;
    const uint32_t height = cinfo.output_height;
    const bool gray = cinfo.out_color_space == JCS_GRAYSCALE;
    CreateOrThrow(image, width, height, gray ? 8 : 24, FormatJpg);
    if (gray)
        image.SetGrayPalette();
    // Must run before jpeg_finish_decompress, which releases the saved markers.
    ReadExif(cinfo, image);
    if (image.GetExifInfo()->IsExif)
        image.GetExifInfo()->IsColor = gray ? 0 : 1;
    // Unit 1 is dots per inch and 2 dots per centimetre; 0 gives only an aspect ratio and is
    // passed over. 300 dots per inch become 11811 per metre.
    if (cinfo.density_unit == 1 || cinfo.density_unit == 2) {
        const double perMeter = cinfo.density_unit == 1 ? 10000.0 / 254.0 : 100.0;
        auto* header = static_cast<BITMAPINFOHEADER*>(image.GetDIB());
        if (cinfo.X_density > 0 && cinfo.Y_density > 0) {
            header->biXPelsPerMeter = int32_t(cinfo.X_density * perMeter + 0.5);
            header->biYPelsPerMeter = int32_t(cinfo.Y_density * perMeter + 0.5);
        }
    }
    if (cmyk)
        state.scratch.resize(size_t(width) * 4);
    JSAMPROW rows[16];
    while (cinfo.output_scanline < height) {
        const uint32_t first = cinfo.output_scanline;
        const uint32_t count = std::min<uint32_t>(16, height - first);
        // The image stores its bottom row first, so in a picture 100 rows high scanline 0 goes to
        // row 99. CMYK has a single scratch row, hence one scanline per call there.
        for (uint32_t i = 0; i < count; ++i)
            rows[i] = cmyk ? state.scratch.data() : image.GetBits(height - 1 - (first + i));
        // libjpeg may deliver fewer rows than asked; the loop goes on from output_scanline, which
        // this call advances. That is why the conversion below uses the value saved in first.
        const JDIMENSION done = jpeg_read_scanlines(&cinfo, rows, cmyk ? 1 : count);
        if (cmyk)
            for (uint32_t i = 0; i < done; ++i)
                ConvertCmykRow(state.scratch.data(), image.GetBits(height - 1 - (first + i)), width,
                               cinfo.saw_Adobe_marker);
        // Without progress the loop would not end.
        if (done == 0)
            ERREXIT(&cinfo, JERR_INPUT_EMPTY);
    }
    jpeg_finish_decompress(&cinfo);
}

void WritePicture(jpeg_compress_struct& cinfo, JpegState& state, Image& image)
{
    jpeg_create_compress(&cinfo);
    cinfo.dest = &state.destinationManager;
    cinfo.progress = &state.progressManager;
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
    const bool gray = image.IsGrayScale();
    cinfo.image_width = width;
    cinfo.image_height = height;
    // The input format must be set before jpeg_set_defaults, which derives the file's colour space
    // from it. Quality, optimization, progression and density follow, because the defaults would
    // overwrite them.
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    // Rounded to the nearest whole quality and kept in 1 to 100: 89.6 gives 90, 0.2 gives 1. TRUE
    // keeps the quantization tables within baseline limits.
    jpeg_set_quality(&cinfo, std::clamp(int(image.GetJpegQualityF() + 0.5f), 1, 100), TRUE);
    const uint32_t options = image.GetCodecOption(FormatJpg);
    if (options & JpegOptimize)
        cinfo.optimize_coding = TRUE;
    if (options & JpegProgressive)
        jpeg_simple_progression(&cinfo);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(image.GetDIB());
    // The inverse of the conversion on reading: 11811 per metre give 300 per inch. The fields have
    // 16 bits, so larger values stop at 65535. Without a resolution, the default of libjpeg stays.
    if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(std::min(65535.0, header->biXPelsPerMeter * 254.0 / 10000.0 + 0.5));
        cinfo.Y_density = UINT16(std::min(65535.0, header->biYPelsPerMeter * 254.0 / 10000.0 + 0.5));
    }
    // Colour pictures with a palette have no BGR rows to hand over, so each row is expanded into
    // scratch; other rows go to libjpeg straight from the image.
    const bool expand = !gray && image.GetBpp() <= 8;
    if (expand)
        state.scratch.resize(size_t(width) * 3);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW row[1];
    while (cinfo.next_scanline < height) {
        const uint32_t stored = height - 1 - cinfo.next_scanline;
        if (expand) {
            ExpandRowToBgr(image, stored, state.scratch.data());
            row[0] = state.scratch.data();
        } else {
            row[0] = image.GetBits(stored);
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

std::unique_ptr<JpegState> MakeState(const Image* image)
{
    auto state = std::make_unique<JpegState>();
    state->image = image;
    state->io.resize(kIoBufferSize);
    // Fills in the whole error manager, so the two replacements must come after it.
    jpeg_std_error(&state->errorManager);
    state->errorManager.error_exit = OnErrorExit;
    state->errorManager.emit_message = OnMessage;
    state->sourceManager.init_source = SourceInit;
    state->sourceManager.fill_input_buffer = SourceFill;
    state->sourceManager.skip_input_data = SourceSkip;
    state->sourceManager.resync_to_restart = jpeg_resync_to_restart;
    state->sourceManager.term_source = SourceTerm;
    // An empty buffer makes libjpeg call SourceFill for the first byte.
    state->sourceManager.bytes_in_buffer = 0;
    state->sourceManager.next_input_byte = nullptr;
    state->destinationManager.init_destination = DestinationInit;
    state->destinationManager.empty_output_buffer = DestinationEmpty;
    state->destinationManager.term_destination = DestinationTerm;
    state->progressManager.progress_monitor = OnProgress;
    return state;
}

class JpegCodec final : public Codec
{
public:
    uint32_t Type() const override { return FormatJpg; }

    bool Probe(const uint8_t* head, size_t size) const override
    {
        return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    }

    void Decode(ByteSource& source, Image& image) override
    {
        auto state = MakeState(&image);
        state->source = &source;
        // Both objects are made before setjmp and their pointers stay unchanged, so they are still
        // valid after a jump. err must be set before the structure is created, as creation itself
        // can report an error.
        auto cinfo = std::make_unique<jpeg_decompress_struct>();
        cinfo->err = &state->errorManager;
        cinfo->client_data = state.get();
        // Zero on the first pass, 1 when a callback jumps back. The exception is thrown from here
        // so that it does not have to unwind through libjpeg's C frames.
        if (setjmp(state->jump)) {
            jpeg_destroy_decompress(cinfo.get());
            throw CodecError(state->error);
        }
        // Exceptions from our own code, such as a refused size or failed allocation, do not take
        // the jump, so libjpeg's memory must be released here too.
        try {
            ReadPicture(*cinfo, *state, image);
        } catch (...) {
            jpeg_destroy_decompress(cinfo.get());
            throw;
        }
        jpeg_destroy_decompress(cinfo.get());
    }

    bool CanEncode() const override { return true; }

    void Encode(Image& image, ByteSink& sink) override
    {
        auto state = MakeState(&image);
        state->sink = &sink;
        auto cinfo = std::make_unique<jpeg_compress_struct>();
        cinfo->err = &state->errorManager;
        cinfo->client_data = state.get();
        // As in Decode, failures inside libjpeg and its callbacks, including a refused write or a
        // cancel, arrive here; C++ exceptions go to the catch below.
        if (setjmp(state->jump)) {
            jpeg_destroy_compress(cinfo.get());
            throw CodecError(state->error);
        }
        try {
            WritePicture(*cinfo, *state, image);
        } catch (...) {
            jpeg_destroy_compress(cinfo.get());
            throw;
        }
        jpeg_destroy_compress(cinfo.get());
    }
};

} // namespace

std::unique_ptr<Codec> MakeJpegCodec() { return std::make_unique<JpegCodec>(); }

} // namespace KyImaging
