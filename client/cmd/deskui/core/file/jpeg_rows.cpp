#include "core/file/jpeg_rows.h"

#include "core/file/jpeg_errors.h"
#include "core/file/jpeg_source.h"
#include "core/file/picture_cap.h"
#include "core/file/picture_memory.h"

#include <QtEndian>

#include <algorithm>
#include <vector>


namespace core::file {

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QRgb rows are read as BGRA bytes");

}  // namespace

struct JpegRowReader::State {
  PictureSource source;  // what libjpeg reads from, kept alive with the reader
  QuietJpegErrors errors;
  jpeg_decompress_struct info{};
  bool created = false;
  bool started = false;
  int nextRow = 0;
  std::vector<JSAMPROW> rows;
};

namespace {

JpegRowsRead readRowHeader(JpegRowReader::State* s, PictureMemoryNeed* need) {
  if (setjmp(s->errors.jump)) {
    return JpegRowsRead::declined;
  }
  jpeg_create_decompress(&s->info);
  s->created = true;
  readJpegFrom(&s->info, s->source);
  if (jpeg_read_header(&s->info, TRUE) != JPEG_HEADER_OK) {
    return JpegRowsRead::declined;
  }
  // What the whole-picture road would hold too (the picture and libjpeg's coefficients for a
  // picture of many scans), so that one the bound refuses is refused here, before any row, in every
  // colour model; a picture past the pixel cap is left to the caller's cap.
  const qint64 picture = qint64(s->info.image_width) * qint64(s->info.image_height) * 4;
  if (picture <= kMaxPicturePixels * 4) {
    const PictureMemoryNeed wanted = pictureMemoryNeed(picture, jpegCoefficientBytes(&s->info));
    if (wanted.refused()) {
      if (need != nullptr) *need = wanted;
      return JpegRowsRead::overMemory;
    }
  }
  const J_COLOR_SPACE space = s->info.jpeg_color_space;
  if (space != JCS_YCbCr && space != JCS_GRAYSCALE && space != JCS_RGB) {
    return JpegRowsRead::declined;
  }
  s->info.out_color_space = JCS_EXT_BGRA;
  s->info.dct_method = JDCT_ISLOW;
  s->info.do_fancy_upsampling = TRUE;
  limitJpegMemory(&s->info, pictureLibraryMemory(picture));
  return JpegRowsRead::read;
}

// Started on the first rows asked for, so that opening many files to learn their sizes is cheap.
bool startRows(JpegRowReader::State* s) {
  if (setjmp(s->errors.jump)) {
    return false;
  }
  jpeg_start_decompress(&s->info);
  s->started = true;
  return s->info.output_components == 4;
}

bool readRowScanlines(JpegRowReader::State* s, JSAMPROW* rows, int count) {
  if (setjmp(s->errors.jump)) {
    return false;
  }
  int done = 0;
  while (done < count) {
    const JDIMENSION got = jpeg_read_scanlines(&s->info, rows + done, static_cast<JDIMENSION>(count - done));
    if (got == 0) {
      return false;
    }
    done += static_cast<int>(got);
  }
  return true;
}

}  // namespace

JpegRowReader::JpegRowReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

JpegRowReader::~JpegRowReader() {
  if (state_ && state_->created) {
    jpeg_destroy_decompress(&state_->info);
  }
}

std::unique_ptr<JpegRowReader> JpegRowReader::open(const PictureSource& source, JpegRowsRead* why, PictureMemoryNeed* need) {
  if (why != nullptr) *why = JpegRowsRead::declined;
  const QByteArray head = source.read(0, 4);
  if (head.size() < 4 || static_cast<uchar>(head[0]) != 0xFF || static_cast<uchar>(head[1]) != 0xD8) {
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->source = source;
  quietJpegErrors(state->errors);
  state->info.err = &state->errors.manager;
  const JpegRowsRead read = readRowHeader(state.get(), need);
  if (why != nullptr) *why = read;
  std::unique_ptr<JpegRowReader> reader(new JpegRowReader(std::move(state)));
  return read == JpegRowsRead::read ? std::move(reader) : nullptr;
}

int JpegRowReader::width() const { return static_cast<int>(state_->info.image_width); }
int JpegRowReader::height() const { return static_cast<int>(state_->info.image_height); }
int JpegRowReader::nextRow() const { return state_->nextRow; }

qint64 JpegRowReader::heldBytes() const { return jpegCoefficientBytes(&state_->info); }

bool JpegRowReader::readRows(uchar* first, qsizetype stride, int count) {
  if (count <= 0) {
    return true;
  }
  if (nextRow() + count > height()) {
    return false;
  }
  if (!state_->started && !startRows(state_.get())) {
    return false;
  }
  state_->rows.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    state_->rows[static_cast<size_t>(i)] = first + stride * i;
  }
  if (!readRowScanlines(state_.get(), state_->rows.data(), count)) {
    return false;
  }
  state_->nextRow += count;
  return true;
}

bool JpegRowReader::skipRows(int count) {
  // A few rows at a time, but never many of a very wide picture.
  const qint64 rowBytes = qint64(width()) * 4;
  const int most = int(std::clamp<qint64>((qint64(8) << 20) / std::max<qint64>(rowBytes, 1), 1, 8));
  std::vector<uchar> scratch(static_cast<size_t>(rowBytes) * size_t(std::min(most, std::max(count, 1))));
  while (count > 0) {
    const int step = std::min(count, most);
    if (!readRows(scratch.data(), static_cast<qsizetype>(width()) * 4, step)) return false;
    count -= step;
  }
  return true;
}

}  // namespace core::file
