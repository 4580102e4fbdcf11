/*
 * Wraps an open descriptor and a fixed size as a seekable, read-only Qt device, and never closes
 * the descriptor.
 */
#pragma once

// A descriptor App opened, read by position only: the file's offset stays App's.

#include <QIODevice>

#include <unistd.h>

#include <algorithm>

namespace corvane_reader {

class DescriptorDevice final : public QIODevice {
 public:
  DescriptorDevice(int descriptor, qint64 size) : descriptor_(descriptor), size_(size) { open(QIODevice::ReadOnly); }
  [[nodiscard]] bool isSequential() const override { return false; }
  [[nodiscard]] qint64 size() const override { return size_; }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 at = pos();
    if (at >= size_) return 0;
    // A read never goes past size_, even in a file that has grown: at 90 of 100, a request for 64
    // asks for 10.
    const ssize_t got = ::pread(descriptor_, data, size_t(std::min(most, size_ - at)), off_t(at));
    return got < 0 ? -1 : qint64(got);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  int descriptor_;
  qint64 size_;
};

}  // namespace corvane_reader
