/*
 * Feeds libjpeg from a picture source, works out and limits the memory it needs, and silences its
 * error reports. Bytes already in memory go through the library's own memory source; otherwise
 * libjpeg calls back into the functions here, which refill one buffer and track the file offset.
 * The error manager has to be in place before the decompressor is created, because a fatal error
 * leaves by longjmp rather than by a return value.
 */
#include "core/file/jpeg_source.h"
#include "core/file/jpeg_errors.h"

#include "core/file/picture_source.h"

#include <algorithm>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace core::file {

namespace {

constexpr size_t kJpegSourceBuffer = 64 * 1024;

// The manager has to stay the first member: libjpeg hands back only info->src, and the callbacks
// cast that pointer to this struct.
struct JpegFileSource {
  jpeg_source_mgr manager;
  const PictureSource* source;
  qint64 next;  // the offset after what the buffer holds
  JOCTET* buffer;
};

void jpegSourceInit(j_decompress_ptr) {}

boolean jpegSourceFill(j_decompress_ptr info) {
  auto* s = reinterpret_cast<JpegFileSource*>(info->src);
  const qint64 got = s->source->read(s->next, s->buffer, qint64(kJpegSourceBuffer));
  // A failed read is treated like the end of the data. The two marker bytes let libjpeg finish
  // with the rows it has instead of waiting for more.
  if (got <= 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    s->buffer[0] = JOCTET(0xFF);
    s->buffer[1] = JOCTET(JPEG_EOI);
    s->manager.next_input_byte = s->buffer;
    s->manager.bytes_in_buffer = 2;
    return TRUE;
  }
  s->next += got;
  s->manager.next_input_byte = s->buffer;
  s->manager.bytes_in_buffer = size_t(got);
  return TRUE;
}

void jpegSourceSkip(j_decompress_ptr info, long count) {
  auto* s = reinterpret_cast<JpegFileSource*>(info->src);
  if (count <= 0) return;
  if (size_t(count) <= s->manager.bytes_in_buffer) {
    s->manager.next_input_byte += count;
    s->manager.bytes_in_buffer -= size_t(count);
    return;
  }
  // next already lies past the buffered bytes, so only the rest is added: skipping 100 with 30
  // buffered moves it by 70.
  s->next += qint64(count) - qint64(s->manager.bytes_in_buffer);
  s->manager.bytes_in_buffer = 0;
  (void)jpegSourceFill(info);
}

void jpegSourceTerm(j_decompress_ptr) {}

}  // namespace

void readJpegFrom(jpeg_decompress_struct* info, const PictureSource& source) {
  if (const uchar* memory = source.memory()) {
    jpeg_mem_src(info, memory, static_cast<unsigned long>(source.size()));
    return;
  }
  // In the decompressor's own pool: freed with it.
  auto* s = static_cast<JpegFileSource*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegFileSource)));
  s->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kJpegSourceBuffer));
  s->source = &source;
  s->next = 0;
  s->manager.init_source = jpegSourceInit;
  s->manager.fill_input_buffer = jpegSourceFill;
  s->manager.skip_input_data = jpegSourceSkip;
  s->manager.resync_to_restart = jpeg_resync_to_restart;
  s->manager.term_source = jpegSourceTerm;
  // An empty buffer makes libjpeg call the fill function before it reads its first byte.
  s->manager.next_input_byte = nullptr;
  s->manager.bytes_in_buffer = 0;
  info->src = &s->manager;
}

}  // namespace core::file

namespace core::file {

// For 1000 x 600 with 2x2 luma and two 1x1 chroma components, luma takes 126 x 76 blocks and each
// chroma 63 x 38, so 14364 blocks of 128 bytes give 1838592.
qint64 jpegCoefficientBytes(const jpeg_decompress_struct* info) {
  if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(info))) return 0;
  int maxH = 1;
  int maxV = 1;
  for (int c = 0; c < info->num_components; ++c) {
    maxH = std::max(maxH, info->comp_info[c].h_samp_factor);
    maxV = std::max(maxV, info->comp_info[c].v_samp_factor);
  }
  const auto upTo = [](qint64 value, qint64 step) { return (value + step - 1) / step * step; };
  qint64 blocks = 0;
  for (int c = 0; c < info->num_components; ++c) {
    const jpeg_component_info& component = info->comp_info[c];
    const qint64 h = std::max(1, component.h_samp_factor);
    const qint64 v = std::max(1, component.v_samp_factor);
    // As libjpeg sizes them: the component's blocks, rounded up to whole MCUs.
    const qint64 wide = upTo((qint64(info->image_width) * h + qint64(maxH) * DCTSIZE - 1) / (qint64(maxH) * DCTSIZE), h);
    const qint64 high = upTo((qint64(info->image_height) * v + qint64(maxV) * DCTSIZE - 1) / (qint64(maxV) * DCTSIZE), v);
    blocks += wide * high;
  }
  return blocks * qint64(sizeof(JBLOCK));
}

void limitJpegMemory(jpeg_decompress_struct* info, qint64 bytes) {
  // A bound of zero or less becomes 1, so libjpeg is still given a positive limit.
  info->mem->max_memory_to_use = long(std::max<qint64>(1, bytes));
}

bool jpegMemoryFailed(const jpeg_decompress_struct* info) {
  // Warnings store their code here too, so ask straight after the fatal error.
  const int code = info->err->msg_code;
  return code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY || code == JERR_TFILE_CREATE;
}

namespace {

// The cast holds because manager is the first member of QuietJpegErrors. libjpeg expects this
// handler not to return.
void quietErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<QuietJpegErrors*>(info->err)->jump, 1); }
void quietMessage(j_common_ptr, int) {}
void quietOutput(j_common_ptr) {}

}  // namespace

void quietJpegErrors(QuietJpegErrors& errors) {
  // Fills in the whole manager, so the replacements below have to come after it.
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = quietErrorExit;
  errors.manager.emit_message = quietMessage;
  errors.manager.output_message = quietOutput;
}

}  // namespace core::file
