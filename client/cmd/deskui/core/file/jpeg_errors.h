#pragma once

// libjpeg's errors, quiet: a fatal one ends in a longjmp to `jump` (each call sets it in a frame
// that holds only plain data), warnings and messages say nothing.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace core::file {

struct QuietJpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

// Sets the manager up; the caller then points its struct's err at errors.manager.
void quietJpegErrors(QuietJpegErrors& errors);

}  // namespace core::file
