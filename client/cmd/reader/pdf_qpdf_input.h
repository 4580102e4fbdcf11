#pragma once

// A document App handed over as a descriptor, as qpdf reads it: by position only, up to the size App
// named, never whole. Built as C++17 with qpdf's headers.
//
// A read that gets nothing before that size (the file shrank while it was read) ends the whole
// read with DocumentCutShort, and every read after it too: qpdf's recovery would otherwise scan
// towards an end that never fills until its budget runs out. A parse that walks the file's holes
// byte by byte (a recovery through a file padded with nothing, sparse on disk) ends with
// ScanThroughHoles once it has passed more of them than any PDF holds; the holes are known from
// the file system, so that passing them reads nothing from the disk.

#include <qpdf/InputSource.hh>

#include <memory>
#include <string>

namespace corvane_reader {

class DescriptorInput final : public InputSource {
 public:
  // Holes a parse may walk byte by byte before it is ended. A parse walks the file itself only in a
  // recovery (a stream's data is read in larger pieces, never counted): no PDF needs that walk to
  // pass hundreds of megabytes of nothing, which costs about a second.
  static constexpr long long kMostHoleScanned = 256LL << 20;

  DescriptorInput(int descriptor, qpdf_offset_t size);
  ~DescriptorInput() override;
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

  qpdf_offset_t findAndSkipNextEOL() override;
  std::string const& getName() const override;
  qpdf_offset_t tell() override;
  void seek(qpdf_offset_t offset, int whence) override;
  void rewind() override;
  size_t read(char* buffer, size_t length) override;
  void unreadCh(char ch) override;

  // Whether a read ended so: qpdf takes some failures of a read for damage and reads on, so a
  // caller asks after each step.
  [[nodiscard]] bool cutShort() const { return cutShort_; }
  [[nodiscard]] bool scannedHoles() const { return scannedHoles_; }
  // Raises what ended a read, if one did.
  void requireWhole() const;

 private:
  // A read of the parse's own size (a token's window, a line), served from the block around it.
  size_t scanRead(char* buffer, size_t length);
  void loadBlock(qpdf_offset_t at);
  void readExactly(char* buffer, size_t length, qpdf_offset_t at);
  [[noreturn]] void endedShort();

  int descriptor_;
  qpdf_offset_t size_;
  qpdf_offset_t position_ = 0;
  // The file read ahead around the last small read.
  std::unique_ptr<char[]> block_;
  qpdf_offset_t blockStart_ = 0;
  qpdf_offset_t blockLength_ = 0;
  // The last hole met: [holeStart_, holeEnd_) reads as zeros.
  qpdf_offset_t holeStart_ = 0;
  qpdf_offset_t holeEnd_ = 0;
  long long holeScanned_ = 0;
  bool cutShort_ = false;
  bool scannedHoles_ = false;
  std::string name_ = "document";
};

}  // namespace corvane_reader
