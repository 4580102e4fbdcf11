#include "core/file/jpeg_source.h"

#include "core/file/picture_source.h"

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace core::file {

namespace {

constexpr size_t kJpegSourceBuffer = 64 * 1024;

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
  s->manager.next_input_byte = nullptr;
  s->manager.bytes_in_buffer = 0;
  info->src = &s->manager;
}

}  // namespace core::file
