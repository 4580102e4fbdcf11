/*
 * Compresses rows to JPEG with libjpeg, collecting the output in a buffer that the caller may
 * drain between bands. libjpeg reports an error by a long jump, so its calls are kept in small
 * functions that set the jump target and answer false; the class turns that into ImageToolError.
 * The order is the constructor, which already produces the file header, then writeRows up to the
 * full height with takeWritten in between as wanted, then finish once. The library's struct, its
 * error handler and the output buffer live together in State, because they point at one another.
 */
#include "features/tools/image/services/encoding/jpeg_rows.h"

#include "core/file/jpeg_errors.h"

#include "features/tools/image/services/image_tool_errors.h"

#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <limits>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace features::image_tools {

namespace {

// On such a machine a QRgb 0xAARRGGBB lies in memory as blue, green, red, alpha, so rows go to
// libjpeg without being copied or reordered.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are read and written as BGRA bytes");

// Dots per metre to dots per inch: 3780 * 2.54 / 100 = 96.01, rounded to 96.
QSize defaultDotsPerInch() {
  const QImage fresh(1, 1, QImage::Format_RGB32);
  return {qRound(fresh.dotsPerMeterX() * 2.54 / 100), qRound(fresh.dotsPerMeterY() * 2.54 / 100)};
}

}  // namespace

// The encoder's output, owned by the encoder alone: libjpeg only fills the free end of it, so an
// encode given up frees it once, with its owner (libjpeg's own memory destination reallocates
// behind its caller's back and hands the new buffer over only at the end).
struct JpegOutput : jpeg_destination_mgr {
  QByteArray bytes;
  // Valid once outputEnd has run; until then the fill is the buffer's size less free_in_buffer.
  qsizetype used = 0;
};

struct JpegRowEncoder::State {
  core::file::QuietJpegErrors errors;
  jpeg_compress_struct info{};
  JpegOutput output;
  // Tells whether there is a libjpeg object to destroy.
  bool created = false;
  bool finished = false;
  // Kept here and not as a local next to setjmp, since a long jump would skip its destructor; its
  // memory also serves the next band.
  std::vector<JSAMPROW> rows;
};

namespace {

constexpr qsizetype kJpegOutputStep = 64 * 1024;

JpegOutput* outputOf(j_compress_ptr info) { return static_cast<JpegOutput*>(info->dest); }

// A buffer that cannot grow ends the encode as libjpeg's own errors do.
void outputResize(j_compress_ptr info, qsizetype size) {
  // The flag carries the failure out of the catch block: ERREXIT jumps away, and jumping from
  // inside the handler would skip the end of the exception.
  bool grown = true;
  try {
    outputOf(info)->bytes.resize(size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) ERREXIT(info, JERR_OUT_OF_MEMORY);
}

void outputStart(j_compress_ptr info) {
  JpegOutput* out = outputOf(info);
  outputResize(info, kJpegOutputStep);
  out->used = 0;
  out->next_output_byte = reinterpret_cast<JOCTET*>(out->bytes.data());
  out->free_in_buffer = size_t(out->bytes.size());
}

// libjpeg asks for room only when the buffer is full.
boolean outputGrow(j_compress_ptr info) {
  JpegOutput* out = outputOf(info);
  const qsizetype full = out->bytes.size();
  if (full > std::numeric_limits<qsizetype>::max() / 2) ERREXIT(info, JERR_BUFFER_SIZE);
  // At least doubles the buffer, 64 KB to 128 to 256, so the number of copies stays small; the
  // check before keeps the doubling from overflowing.
  outputResize(info, full + std::max(full, kJpegOutputStep));
  out->used = full;
  // The resize may have moved the buffer, so the write position is computed from its new address.
  out->next_output_byte = reinterpret_cast<JOCTET*>(out->bytes.data()) + full;
  out->free_in_buffer = size_t(out->bytes.size() - full);
  return TRUE;
}

void outputEnd(j_compress_ptr info) {
  JpegOutput* out = outputOf(info);
  // With a buffer of 131072 bytes and 31072 free, 100000 are used.
  out->used = out->bytes.size() - qsizetype(out->free_in_buffer);
}

void writeJpegTo(j_compress_ptr info, JpegOutput* out) {
  out->init_destination = outputStart;
  out->empty_output_buffer = outputGrow;
  out->term_destination = outputEnd;
  info->dest = out;
}

bool startEncoder(JpegRowEncoder::State* s, int width, int height, int quality) {
  // An error in any call below comes back here with a non-zero value and ends the function with
  // false.
  if (setjmp(s->errors.jump)) {
    return false;
  }
  jpeg_create_compress(&s->info);
  s->created = true;
  writeJpegTo(&s->info, &s->output);
  s->info.image_width = static_cast<JDIMENSION>(width);
  s->info.image_height = static_cast<JDIMENSION>(height);
  s->info.input_components = 4;
  // The fourth byte of each pixel is skipped, so alpha is dropped without blending.
  s->info.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on the input colour space, which has to be set before, and they overwrite
  // quality and density, which have to be set after.
  jpeg_set_defaults(&s->info);
  jpeg_set_quality(&s->info, quality, TRUE);
  // What the toolkit's writer stores for a fresh picture: the default resolution of this process.
  s->info.density_unit = 1;
  s->info.X_density = static_cast<UINT16>(defaultDotsPerInch().width());
  s->info.Y_density = static_cast<UINT16>(defaultDotsPerInch().height());
  jpeg_start_compress(&s->info, TRUE);
  return true;
}

bool writeEncoderRows(JpegRowEncoder::State* s, JSAMPROW* rows, int count) {
  if (setjmp(s->errors.jump)) {
    return false;
  }
  int done = 0;
  while (done < count) {
    const JDIMENSION put = jpeg_write_scanlines(&s->info, rows + done, static_cast<JDIMENSION>(count - done));
    // No progress counts as failure; going on would loop forever.
    if (put == 0) {
      return false;
    }
    done += static_cast<int>(put);
  }
  return true;
}

bool finishEncoder(JpegRowEncoder::State* s) {
  if (setjmp(s->errors.jump)) {
    return false;
  }
  jpeg_finish_compress(&s->info);
  return true;
}

}  // namespace

JpegRowEncoder::JpegRowEncoder(int width, int height, int quality) : state_(std::make_unique<State>()) {
  core::file::quietJpegErrors(state_->errors);
  // Must be in place before startEncoder, because creating the compressor can already report an
  // error.
  state_->info.err = &state_->errors.manager;
  if (width < 1 || height < 1 || !startEncoder(state_.get(), width, height, std::clamp(quality, 1, 100))) {
    // The destructor does not run for an object whose constructor throws, so libjpeg's memory is
    // released here.
    if (state_->created) {
      jpeg_destroy_compress(&state_->info);
    }
    state_.reset();
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码失败: jpeg"));
  }
}

JpegRowEncoder::~JpegRowEncoder() {
  if (!state_) {
    return;
  }
  if (state_->created) {
    jpeg_destroy_compress(&state_->info);
  }
}

void JpegRowEncoder::writeRows(const uchar* first, qsizetype stride, int count) {
  if (count <= 0) {
    return;
  }
  state_->rows.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // libjpeg's row type is not const, but compressing just reads the pixels.
    state_->rows[static_cast<size_t>(i)] = const_cast<uchar*>(first + stride * i);
  }
  // libjpeg itself merely warns about surplus rows and ignores them; here they are an error. With
  // a height of 10 and 8 rows taken, a band of 3 is refused before it is passed on.
  if (state_->info.next_scanline + static_cast<JDIMENSION>(count) > state_->info.image_height ||
      !writeEncoderRows(state_.get(), state_->rows.data(), count)) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码失败: jpeg"));
  }
}

QByteArray JpegRowEncoder::takeWritten() {
  // Between calls libjpeg holds nothing it has not put into the buffer: its start can be reused.
  JpegOutput& out = state_->output;
  const qsizetype written = out.bytes.size() - qsizetype(out.free_in_buffer);
  if (state_->finished || written <= 0) return {};
  // A real copy, because the encoder goes on writing over the same buffer from its start.
  QByteArray taken(out.bytes.constData(), written);
  out.next_output_byte = reinterpret_cast<JOCTET*>(out.bytes.data());
  out.free_in_buffer = size_t(out.bytes.size());
  return taken;
}

QByteArray JpegRowEncoder::finish() {
  // The row count is checked first, so a short picture does not reach libjpeg's finish. A second
  // call raises too.
  if (state_->finished || state_->info.next_scanline != state_->info.image_height || !finishEncoder(state_.get())) {
    throw ImageToolError(ImageToolErrorKind::state, QStringLiteral("图片编码失败: jpeg"));
  }
  state_->finished = true;
  // Holds what came after the last takeWritten, or the whole file if nothing was taken. The buffer
  // is moved out, which is why takeWritten answers empty from then on.
  QByteArray bytes = std::move(state_->output.bytes);
  bytes.truncate(state_->output.used);
  return bytes;
}

}  // namespace features::image_tools
