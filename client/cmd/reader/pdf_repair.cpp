#include "pdf_repair.h"

#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace corvane_reader {

namespace {

// The file read by position through the descriptor, never whole: the offset stays App's.
class DescriptorInput final : public InputSource {
 public:
  DescriptorInput(int descriptor, qpdf_offset_t size) : descriptor_(descriptor), size_(size) {}

  qpdf_offset_t findAndSkipNextEOL() override {
    char buffer[4096];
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
  std::string const& getName() const override { return name_; }
  qpdf_offset_t tell() override { return position_; }
  void seek(qpdf_offset_t offset, int whence) override {
    const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
    if (base + offset < 0) throw std::runtime_error("a seek before the start of the document");
    position_ = base + offset;
  }
  void rewind() override { position_ = 0; }
  size_t read(char* buffer, size_t length) override {
    last_offset = position_;
    if (position_ >= size_) return 0;
    const size_t want = size_t(std::min<qpdf_offset_t>(qpdf_offset_t(length), size_ - position_));
    const ssize_t got = ::pread(descriptor_, buffer, want, off_t(position_));
    if (got < 0) throw std::runtime_error("the document could not be read");
    position_ += got;
    return size_t(got);
  }
  void unreadCh(char) override {
    if (position_ > 0) --position_;
  }

 private:
  int descriptor_;
  qpdf_offset_t size_;
  qpdf_offset_t position_ = 0;
  std::string name_ = "document";
};

class StringPipeline final : public Pipeline {
 public:
  explicit StringPipeline(std::string& out) : Pipeline("repaired", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override { out_.append(reinterpret_cast<const char*>(data), length); }
  void finish() override {}

 private:
  std::string& out_;
};

}  // namespace

std::optional<std::string> repairedPdf(int descriptor, long long size) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processInputSource(std::make_shared<DescriptorInput>(descriptor, qpdf_offset_t(size)));
  (void)QPDFPageDocumentHelper(pdf).getAllPages();
  if (!pdf.anyWarnings()) return std::nullopt;
  std::string bytes;
  StringPipeline out(bytes);
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&out);
  writer.write();
  return bytes;
}

}  // namespace corvane_reader
