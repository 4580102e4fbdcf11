#include "pdf_qpdf_input.h"

#include "pdf_reading.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvane_reader {

namespace {

// Reads of at most this size are the parse's own (a token's window of 128 bytes, a line looked
// for 4 KiB at a time), served from a block read ahead; stream data comes in larger pieces and is
// read straight into its buffer.
constexpr size_t kScanRead = 4096;
constexpr qpdf_offset_t kBlock = 64 * 1024;

}  // namespace

DescriptorInput::DescriptorInput(int descriptor, qpdf_offset_t size)
    : descriptor_(descriptor), size_(size), block_(new char[size_t(kBlock)]) {}

DescriptorInput::~DescriptorInput() = default;

qpdf_offset_t DescriptorInput::findAndSkipNextEOL() {
  char buffer[kScanRead];
  for (;;) {
    const qpdf_offset_t at = position_;
    const size_t got = read(buffer, sizeof buffer);
    if (got == 0) return position_;
    const char* end = buffer + got;
    const char* eol = std::find_if(static_cast<const char*>(buffer), end, [](char c) { return c == '\r' || c == '\n'; });
    if (eol == end) continue;
    const qpdf_offset_t found = at + (eol - buffer);
    position_ = found;
    char c = 0;
    while (read(&c, 1) == 1) {
      if (c != '\r' && c != '\n') {
        unreadCh(c);
        break;
      }
    }
    return found;
  }
}

std::string const& DescriptorInput::getName() const { return name_; }

qpdf_offset_t DescriptorInput::tell() { return position_; }

void DescriptorInput::seek(qpdf_offset_t offset, int whence) {
  const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
  if (base + offset < 0) throw std::runtime_error("a seek before the start of the document");
  position_ = base + offset;
}

void DescriptorInput::rewind() { position_ = 0; }

size_t DescriptorInput::read(char* buffer, size_t length) {
  last_offset = position_;
  requireWhole();
  if (position_ >= size_ || length == 0) return 0;
  const size_t want = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length), size_ - position_));
  if (want <= kScanRead) return scanRead(buffer, want);
  readExactly(buffer, want, position_);
  position_ += qpdf_offset_t(want);
  return want;
}

void DescriptorInput::unreadCh(char) {
  if (position_ > 0) --position_;
}

void DescriptorInput::requireWhole() const {
  if (cutShort_) throw DocumentCutShort();
  if (scannedHoles_) throw ScanThroughHoles();
}

size_t DescriptorInput::scanRead(char* buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    const qpdf_offset_t at = position_;
    const bool inHole = at >= holeStart_ && at < holeEnd_;
    if (!inHole && !(at >= blockStart_ && at < blockStart_ + blockLength_)) {
      loadBlock(at);
      continue;
    }
    size_t n = 0;
    if (inHole) {
      n = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length - done), holeEnd_ - at));
      std::memset(buffer + done, 0, n);
      holeScanned_ += qpdf_offset_t(n);
      if (holeScanned_ > kMostHoleScanned) {
        scannedHoles_ = true;
        throw ScanThroughHoles();
      }
    } else {
      n = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length - done), blockStart_ + blockLength_ - at));
      std::memcpy(buffer + done, block_.get() + (at - blockStart_), n);
    }
    done += n;
    position_ += qpdf_offset_t(n);
  }
  return done;
}

void DescriptorInput::loadBlock(qpdf_offset_t at) {
  // Where the file holds data from here on; before it lies a hole. Moving the descriptor's offset
  // takes nothing from App, which reads its files by position alone.
  const off_t data = ::lseek(descriptor_, off_t(at), SEEK_DATA);
  if (data < 0 && errno == ENXIO) {
    // Past the file's end, or in a hole that lasts to it.
    struct stat facts {};
    if (::fstat(descriptor_, &facts) != 0) throw std::runtime_error("the document could not be read");
    if (qpdf_offset_t(facts.st_size) < size_) endedShort();
    holeStart_ = at;
    holeEnd_ = size_;
    return;
  }
  if (data > off_t(at)) {
    holeStart_ = at;
    holeEnd_ = std::min<qpdf_offset_t>(qpdf_offset_t(data), size_);
    return;
  }
  // Data here, or a file system that cannot tell: the bytes themselves.
  blockStart_ = at;
  blockLength_ = 0;
  const qpdf_offset_t length = std::min(kBlock, size_ - at);
  readExactly(block_.get(), size_t(length), at);
  blockLength_ = length;
}

void DescriptorInput::readExactly(char* buffer, size_t length, qpdf_offset_t at) {
  while (length > 0) {
    ssize_t got = -1;
    do {
      got = ::pread(descriptor_, buffer, length, off_t(at));
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw std::runtime_error("the document could not be read");
    if (got == 0) endedShort();
    buffer += got;
    length -= size_t(got);
    at += got;
  }
}

void DescriptorInput::endedShort() {
  cutShort_ = true;
  throw DocumentCutShort();
}

}  // namespace corvane_reader
