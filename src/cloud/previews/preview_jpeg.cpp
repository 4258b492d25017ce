/*
 * Wraps libjpeg's compress and decompress calls so that its errors come back as empty results. The
 * public functions own a state object, install the error callbacks in it, run one guarded step and
 * then destroy the libjpeg object whether or not the step succeeded. Inside a guarded step setjmp
 * has to run before the first libjpeg call, because the callbacks jump back to it. Strictness is a
 * flag in that state which decides whether warnings jump too.
 */
#include "cloud/previews/preview_jpeg.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>

#include <jpeglib.h>

namespace korvane {

namespace {

// libjpeg reports errors through a callback that must not return; it jumps back to the
// setjmp of the guarded step. The guarded steps below keep only trivially destructible
// locals, and everything that outlives a jump lives in a state object of the caller.
struct JpegErrorJump
{
    // Must stay the first member: the callbacks receive a pointer to the manager and cast it to
    // the whole struct.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    bool warningsFail = false;
};

// Takes the place of libjpeg's default handler, which would end the process.
[[noreturn]] void jumpOnJpegError(j_common_ptr info)
{
    auto *errors = reinterpret_cast<JpegErrorJump *>(info->err);
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning about damaged data; higher levels are trace messages.
void noteJpegMessage(j_common_ptr info, int level)
{
    // Replaces the default output as well, so warnings that do not fail the decode pass silently.
    auto *errors = reinterpret_cast<JpegErrorJump *>(info->err);
    if (level < 0 && errors->warningsFail) {
        std::longjmp(errors->jump, 1);
    }
}

// Call this before the libjpeg object is created, since creation can already report an error.
// jpeg_std_error fills in the whole manager, so the two callbacks are set after it.
void installErrorJump(JpegErrorJump &errors, jpeg_common_struct &info, bool warningsFail)
{
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnJpegError;
    errors.manager.emit_message = noteJpegMessage;
    errors.warningsFail = warningsFail;
}

// Once the error jump is installed, info.err points into this same object, so the state must not
// be copied or moved.
struct JpegDecodeState
{
    jpeg_decompress_struct info{};
    JpegErrorJump errors;
    // Set only after creation has succeeded; the callers destroy the libjpeg object only then.
    bool created = false;
};

void startJpegReading(JpegDecodeState &state, const QByteArray &bytes)
{
    jpeg_create_decompress(&state.info);
    state.created = true;
    // libjpeg reads straight from this memory, so the bytes must stay alive and unchanged until
    // decoding is over.
    jpeg_mem_src(&state.info, reinterpret_cast<const unsigned char *>(bytes.constData()),
        static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&state.info, TRUE);
}

bool readHeaderGuarded(JpegDecodeState &state, const QByteArray &bytes)
{
    // setjmp gives 0 when first called and 1 when an error jumps back here, so the body below runs
    // once and a failure ends in this branch.
    if (setjmp(state.errors.jump) != 0) {
        return false;
    }
    startJpegReading(state, bytes);
    return true;
}

bool decodeGuarded(
    JpegDecodeState &state, const QByteArray &bytes, int scaleDenominator, QImage &out)
{
    if (setjmp(state.errors.jump) != 0) {
        return false;
    }
    startJpegReading(state, bytes);
    const J_COLOR_SPACE space = state.info.jpeg_color_space;
    // libjpeg has no conversion from these colour spaces to RGB. Returning early is fine for the
    // state, as the caller destroys it.
    if (space == JCS_CMYK || space == JCS_YCCK) {
        return false;
    }
    state.info.out_color_space = JCS_RGB;
    // Scaling must be set between reading the header and starting the decode. With a denominator
    // of 8, a 4000 × 3000 photo comes out as 500 × 375, and output_width and output_height hold
    // that reduced size afterwards.
    state.info.scale_num = 1;
    state.info.scale_denom = static_cast<unsigned int>(scaleDenominator);
    jpeg_start_decompress(&state.info);
    out = QImage(static_cast<int>(state.info.output_width),
        static_cast<int>(state.info.output_height), QImage::Format_RGB888);
    if (out.isNull()) {
        return false;
    }
    // jpeg_read_scanlines advances output_scanline itself, which is what ends this loop.
    while (state.info.output_scanline < state.info.output_height) {
        JSAMPROW row = out.scanLine(static_cast<int>(state.info.output_scanline));
        jpeg_read_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_decompress(&state.info);
    return true;
}

struct JpegEncodeState
{
    jpeg_compress_struct info{};
    JpegErrorJump errors;
    // Starts as null with size 0, which makes jpeg_mem_dest allocate the output itself;
    // encodeBaselineJpeg frees it.
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
};

bool encodeGuarded(JpegEncodeState &state, const QImage &rgb, int quality)
{
    if (setjmp(state.errors.jump) != 0) {
        return false;
    }
    jpeg_create_compress(&state.info);
    state.created = true;
    jpeg_mem_dest(&state.info, &state.buffer, &state.size);
    state.info.image_width = static_cast<JDIMENSION>(rgb.width());
    state.info.image_height = static_cast<JDIMENSION>(rgb.height());
    state.info.input_components = 3;
    state.info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that comes first, and they overwrite the settings
    // below, so those come after.
    jpeg_set_defaults(&state.info);
    // TRUE limits the quantization values to 255, which baseline JPEG requires at low qualities.
    jpeg_set_quality(&state.info, quality, TRUE);
    // Pinned rather than left to the defaults: one sequential scan (SOF0) and 4:2:0.
    state.info.optimize_coding = FALSE;
    state.info.arith_code = FALSE;
    state.info.comp_info[0].h_samp_factor = 2;
    state.info.comp_info[0].v_samp_factor = 2;
    for (int component = 1; component < 3; ++component) {
        state.info.comp_info[component].h_samp_factor = 1;
        state.info.comp_info[component].v_samp_factor = 1;
    }
    jpeg_start_compress(&state.info, TRUE);
    while (state.info.next_scanline < state.info.image_height) {
        auto row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(state.info.next_scanline)));
        jpeg_write_scanlines(&state.info, &row, 1);
    }
    jpeg_finish_compress(&state.info);
    return true;
}

} // namespace

std::optional<QSize> readJpegFrameSize(const QByteArray &bytes)
{
    JpegDecodeState state;
    installErrorJump(state.errors, *reinterpret_cast<jpeg_common_struct *>(&state.info), false);
    std::optional<QSize> size;
    if (readHeaderGuarded(state, bytes)) {
        size = QSize(
            static_cast<int>(state.info.image_width), static_cast<int>(state.info.image_height));
    }
    if (state.created) {
        jpeg_destroy_decompress(&state.info);
    }
    return size;
}

QImage decodeJpegRgb(const QByteArray &bytes, int scaleDenominator, JpegStrictness strictness)
{
    JpegDecodeState state;
    installErrorJump(state.errors, *reinterpret_cast<jpeg_common_struct *>(&state.info),
        strictness == JpegStrictness::strict);
    QImage image;
    const bool decoded = decodeGuarded(state, bytes, scaleDenominator, image);
    if (state.created) {
        jpeg_destroy_decompress(&state.info);
    }
    return decoded ? image : QImage();
}

QByteArray encodeBaselineJpeg(const QImage &rgb888, int quality)
{
    if (rgb888.format() != QImage::Format_RGB888 || rgb888.isNull()) {
        return {};
    }
    JpegEncodeState state;
    installErrorJump(state.errors, *reinterpret_cast<jpeg_common_struct *>(&state.info), false);
    const bool encoded = encodeGuarded(state, rgb888, quality);
    if (state.created) {
        jpeg_destroy_compress(&state.info);
    }
    QByteArray bytes;
    if (encoded && state.buffer != nullptr) {
        // Makes a deep copy, so the result does not depend on the buffer freed below.
        bytes = QByteArray(
            reinterpret_cast<const char *>(state.buffer), static_cast<qsizetype>(state.size));
    }
    std::free(state.buffer);
    return bytes;
}

} // namespace korvane
