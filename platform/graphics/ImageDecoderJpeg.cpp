// ImageDecoder's JPEG side, through libjpeg.
#include "platform/graphics/ImageDecoder.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace gfx {

namespace {

// Working memory libjpeg may take. A progressive (or any multi-scan) image
// keeps all its coefficients, 128 bytes per 8 × 8 block of each component,
// whatever size it is decoded at: 48 MB holds a 4:2:0 image of 16 megapixels
// (4000 × 4000) or a 4:4:4 one of 8. A larger one is refused before anything
// is allocated; libjpeg stops at the same limit for anything else.
constexpr long kMaxJpegWorkingBytes = 48l * 1024 * 1024;
// A progressive JPEG may repeat scans almost without end; real files use a
// dozen or so.
constexpr int kMaxJpegScans = 500;

// libjpeg reports fatal errors through error_exit, which must not return. It
// jumps back to the setjmp in runJpeg; everything that must survive the jump
// lives in JpegJob, outside the frame that calls setjmp, and no C++ object
// with a destructor lives in the frames the jump skips.

struct JpegJob {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;
    bool truncated = false;
    std::vector<uint8_t> pixels;
    std::vector<JSAMPROW> rows;
    std::string refusal;

    ~JpegJob() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    static JpegJob& of(j_common_ptr c) { return *static_cast<JpegJob*>(c->client_data); }
};

[[noreturn]] void jpegErrorExit(j_common_ptr c) {
    JpegJob& job = JpegJob::of(c);
    c->err->format_message(c, job.message);
    std::longjmp(job.jump, 1);
}

void jpegEmitMessage(j_common_ptr c, int level) {
    // Warnings only matter when the data ran out: the source then feeds a
    // fake end marker and libjpeg would hand back a half-grey picture.
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        JpegJob::of(c).truncated = true;
}

void jpegProgress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxJpegScans) {
        std::snprintf(JpegJob::of(c).message, JMSG_LENGTH_MAX, "more than %d scans", kMaxJpegScans);
        std::longjmp(JpegJob::of(c).jump, 1);
    }
}

// What the coefficient buffers of a multi-scan image take, as libjpeg lays them out
// (each component's blocks rounded up to whole MCUs).
uint64_t coefficientBytes(const jpeg_decompress_struct& cinfo) {
    uint64_t total = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& c = cinfo.comp_info[i];
        auto roundUp = [](uint64_t n, uint64_t m) { return m ? (n + m - 1) / m * m : n; };
        total += roundUp(c.width_in_blocks, uint64_t(c.h_samp_factor)) *
                 roundUp(c.height_in_blocks, uint64_t(c.v_samp_factor)) * sizeof(JBLOCK);
    }
    return total;
}

// Smallest numerator n (of n/8) whose output still covers `atLeast`.
void chooseDctScale(jpeg_decompress_struct& cinfo, Size atLeast) {
    double wantW = std::isfinite(atLeast.width) ? std::ceil(atLeast.width) : 0;
    double wantH = std::isfinite(atLeast.height) ? std::ceil(atLeast.height) : 0;
    cinfo.scale_denom = 8;
    if (!(wantW > 0) && !(wantH > 0)) {
        cinfo.scale_num = 8;
        return jpeg_calc_output_dimensions(&cinfo);
    }
    for (unsigned n = 1; n <= 8; ++n) {
        cinfo.scale_num = n;
        jpeg_calc_output_dimensions(&cinfo);
        if (n == 8 || (cinfo.output_width >= wantW && cinfo.output_height >= wantH))
            return;
    }
}

// Adobe writes CMYK inverted (0 is full ink); plain CMYK files do not.
void cmykToRgba(std::vector<uint8_t>& px, bool inverted) {
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        unsigned c = px[i], m = px[i + 1], y = px[i + 2], k = px[i + 3];
        if (!inverted)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        px[i] = uint8_t((c * k + 127) / 255);
        px[i + 1] = uint8_t((m * k + 127) / 255);
        px[i + 2] = uint8_t((y * k + 127) / 255);
        px[i + 3] = 255;
    }
}

bool runJpeg(JpegJob& job, std::span<const uint8_t> bytes, Size atLeast) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.errorManager);
    job.errorManager.error_exit = jpegErrorExit;
    job.errorManager.emit_message = jpegEmitMessage;
    cinfo.client_data = &job;
    if (setjmp(job.jump)) {
        if (job.refusal.empty())
            job.refusal = job.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    job.created = true;
    cinfo.mem->max_memory_to_use = kMaxJpegWorkingBytes;
    job.progress.progress_monitor = jpegProgress;
    cinfo.progress = &job.progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (job.truncated) {
        job.refusal = "truncated header";
        return false;
    }
    if (uint64_t(cinfo.image_width) * cinfo.image_height > Image::kMaxPixels) {
        job.refusal = std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height) +
                      " pixels is more than the 64-megapixel limit";
        return false;
    }
    if (jpeg_has_multiple_scans(&cinfo) && coefficientBytes(cinfo) > uint64_t(kMaxJpegWorkingBytes)) {
        job.refusal = std::string(cinfo.progressive_mode ? "progressive " : "multi-scan ") +
                      std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height) +
                      " needs " + std::to_string(coefficientBytes(cinfo) >> 20) +
                      " MB of coefficients, more than " + std::to_string(kMaxJpegWorkingBytes >> 20) + " MB";
        return false;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    chooseDctScale(cinfo, atLeast);
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        job.refusal = "unexpected component count";
        return false;
    }
    size_t rowBytes = size_t(cinfo.output_width) * 4;
    job.pixels.resize(rowBytes * cinfo.output_height);
    job.rows.resize(cinfo.output_height);
    for (size_t y = 0; y < job.rows.size(); ++y)
        job.rows[y] = job.pixels.data() + y * rowBytes;
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION got = jpeg_read_scanlines(&cinfo, job.rows.data() + cinfo.output_scanline,
                                             cinfo.output_height - cinfo.output_scanline);
        if (got == 0)
            break;
    }
    if (job.truncated || cinfo.output_scanline < cinfo.output_height) {
        job.refusal = "truncated data";
        return false;
    }
    if (cmyk)
        cmykToRgba(job.pixels, cinfo.saw_Adobe_marker);
    // Done with the pixels; a broken trailer after them is not worth refusing.
    jpeg_abort_decompress(&cinfo);
    return true;
}

} // namespace

ImageRef ImageDecoder::decodeJpeg(std::span<const uint8_t> bytes, Size atLeast, double scale) {
    JpegJob job;
    if (!runJpeg(job, bytes, atLeast)) {
        refuse("JPEG", job.refusal);
        return nullptr;
    }
    int w = int(job.cinfo.output_width), h = int(job.cinfo.output_height);
    return Image::create(w, h, std::move(job.pixels), scale);
}

} // namespace gfx
