/*
 * Decodes and encodes JPEG with libjpeg through two plain-C workers that call setjmp, so libjpeg's
 * fatal errors jump back to a cleanup branch instead of ending the process. Decoding reads from a
 * strict in-memory source, checks the header size against Image::kMaxPixelCount, then fills the
 * Image row by row and converts CMYK in place. Encoding flattens RGBA onto black into packed RGB,
 * then compresses into a buffer libjpeg allocates, which encode copies out and frees.
 */
#include "kit/image/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/base/Files.h"

namespace kit {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. The functions that
// call setjmp below hold only plain C data, so unwinding with longjmp skips no destructor.
struct ErrorManager {
    // Must stay the first member: failJpeg casts cinfo->err, which points at pub, back to the
    // whole ErrorManager to reach jump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void failJpeg(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Swallows warnings and trace messages instead of printing them.
void quietMessage(j_common_ptr, int) {}

// A memory source that treats running out of data as an error. libjpeg's own pads the stream
// with an end marker and a warning, which would hand back a half-grey picture as a success.
void initSource(j_decompress_ptr) {}
boolean fillInput(j_decompress_ptr cinfo) {
    // libjpeg calls this only once the whole buffer is consumed and it wants more; with all data
    // given up front, that means the stream is truncated.
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}
void skipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = cinfo->src;
    if (static_cast<size_t>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}
void termSource(j_decompress_ptr) {}

struct DecodeTarget {
    // Points at a shared_ptr in the caller's frame, so an image made before a failing scanline is
    // released by that caller when decode returns null.
    std::shared_ptr<Image>* out;
};

// Returns false on any failure; allocates *target.out only once the header is known good.
bool decodeInto(std::span<const uint8_t> data, DecodeTarget target) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_source_mgr src;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = failJpeg;
    err.pub.emit_message = quietMessage;
    // Reached again with a non-zero value after failJpeg; destroying the object frees whatever
    // libjpeg allocated so far.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    src.init_source = initSource;
    src.fill_input_buffer = fillInput;
    src.skip_input_data = skipInput;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = termSource;
    src.next_input_byte = data.data();
    src.bytes_in_buffer = data.size();
    cinfo.src = &src;

    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const int64_t pixels = int64_t{cinfo.image_width} * int64_t{cinfo.image_height};
    // A zero side gives 0 pixels and is refused, as is any picture over the limit, before anything
    // is allocated.
    if (pixels <= 0 || pixels > Image::kMaxPixelCount) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool grey = false;
    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            cinfo.out_color_space = JCS_GRAYSCALE;
            grey = true;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            // CMYK output is four bytes per pixel, the same as an RGBA8 pixel, so it is decoded
            // straight into the image and converted in place below.
            cinfo.out_color_space = JCS_CMYK;
            cmyk = true;
            break;
        default:
            // libjpeg-turbo's extended RGBA output fills the fourth byte with 255, so colour rows
            // land directly in the RGBA8 layout.
            cinfo.out_color_space = JCS_EXT_RGBA;
            break;
    }
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    *target.out =
        std::make_shared<Image>(width, height, grey ? PixelFormat::Grey8 : PixelFormat::RGBA8);
    Image& image = **target.out;
    // Adobe CMYK files store inverted values, so only other files are inverted here; e.g. a plain
    // pixel C 0, M 255, Y 0, K 0 becomes 255, 0, 255, 255 and then R 255, G 0, B 255.
    const bool adobeInverted = cmyk && cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = image.bytes().data() + static_cast<size_t>(y) * image.bytesPerRow();
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Four bytes in, four out: C, M, Y, K become R, G, B, 255 in place.
            for (int x = 0; x < width; ++x) {
                uint8_t* p = row + 4 * x;
                int c = p[0], m = p[1], yy = p[2], k = p[3];
                if (!adobeInverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                p[0] = static_cast<uint8_t>(c * k / 255);
                p[1] = static_cast<uint8_t>(m * k / 255);
                p[2] = static_cast<uint8_t>(yy * k / 255);
                p[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct EncodeTarget {
    const uint8_t* rows;  // RGB or grey, tightly packed
    int width;
    int height;
    bool grey;
    int quality;
    unsigned char** buffer;
    unsigned long* size;
};

bool encodeInto(EncodeTarget t) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = failJpeg;
    err.pub.emit_message = quietMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates *buffer and grows it as output is written; the caller frees it even when
    // compression fails.
    jpeg_mem_dest(&cinfo, t.buffer, t.size);
    cinfo.image_width = static_cast<JDIMENSION>(t.width);
    cinfo.image_height = static_cast<JDIMENSION>(t.height);
    cinfo.input_components = t.grey ? 1 : 3;
    cinfo.in_color_space = t.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, t.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(t.width) * (t.grey ? 1 : 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(t.rows + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool JpegCodec::isJpeg(std::span<const uint8_t> data) {
    // FF D8 is the start-of-image marker; the next FF begins the following marker.
    return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

std::shared_ptr<Image> JpegCodec::decode(std::span<const uint8_t> data) {
    if (!isJpeg(data)) return nullptr;
    std::shared_ptr<Image> out;
    if (!decodeInto(data, DecodeTarget{&out})) return nullptr;
    return out;
}

std::optional<std::vector<uint8_t>> JpegCodec::encode(const Image& image, double quality) {
    if (image.empty()) return std::nullopt;
    const bool grey = image.format() == PixelFormat::Grey8;
    std::vector<uint8_t> rows;
    if (grey) {
        rows.assign(image.bytes().begin(), image.bytes().end());
    } else {
        rows.resize(static_cast<size_t>(image.pixelWidth()) * image.pixelHeight() * 3);
        const uint8_t* in = image.bytes().data();
        // Each pixel is laid over black by scaling its colour by alpha with rounding: colour 200
        // at alpha 128 gives (25600 + 127) / 255 = 100.
        for (size_t i = 0, o = 0; i < image.bytes().size(); i += 4, o += 3) {
            const unsigned a = in[i + 3];
            for (int k = 0; k < 3; ++k)
                rows[o + k] = static_cast<uint8_t>((in[i + k] * a + 127) / 255);
        }
    }
    if (!(quality >= 0)) quality = 0;  // NaN too
    // Maps 0..1 to libjpeg's 1..100: 0.75 gives 75, 0 and NaN give 1, and 1.3 gives 100.
    const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = encodeInto(EncodeTarget{rows.data(), image.pixelWidth(), image.pixelHeight(),
                                            grey, q, &buffer, &size});
    std::optional<std::vector<uint8_t>> out;
    if (ok && buffer) out.emplace(buffer, buffer + size);
    // Freed on every path, including a failed compress that had already allocated it.
    std::free(buffer);
    return out;
}

std::shared_ptr<Image> JpegCodec::readFile(const std::filesystem::path& path) {
    auto data = readFileBytes(path);
    return data ? decode(*data) : nullptr;
}

bool JpegCodec::writeFile(const Image& image, const std::filesystem::path& path, double quality) {
    auto data = encode(image, quality);
    return data && writeFileAtomically(path, *data);
}

}  // namespace kit
