#pragma once

// What a picture's decode may hold, the format libraries' own working memory included. Every
// picture tool keeps its peak under one bound at the pixel cap, so a decode works out what its
// library will need for the picture it read (libjpeg's whole-image coefficients, libpng's rows, a
// lossless WebP's whole-image buffer, a TIFF's strip) and refuses the picture before the library
// allocates it, rather than growing past the bound; each library's own limit is set to the same
// figure, so that anything it asks for beyond the estimate fails inside it. Any thread.

#include <QSize>
#include <QtGlobal>

namespace core::file {

// Every picture tool's peak at the pixel cap, the process itself included.
inline constexpr qint64 kPictureMemoryBound = qint64(1638) << 20;
// What a decode leaves to the process and the tool around it (the toolkit, its rows, an encoder's
// output).
inline constexpr qint64 kPictureToolReserve = qint64(384) << 20;

// The bound in force: kPictureMemoryBound, unless a test scaled it down.
[[nodiscard]] qint64 pictureMemoryBound();
// What a library may take beside a decode's own output of outputBytes; never negative.
[[nodiscard]] qint64 pictureLibraryMemory(qint64 outputBytes);

// A decode refused for its memory: what it would have held at once (its output and its library's
// working memory), against the bound.
struct PictureMemoryNeed final {
  qint64 needed = 0;
  qint64 bound = 0;
  [[nodiscard]] bool refused() const { return needed > 0; }
};
// Refused when the output and what the library needs beside it pass the library's share.
[[nodiscard]] PictureMemoryNeed pictureMemoryNeed(qint64 outputBytes, qint64 libraryBytes);

// For tests: the bound scaled down while it lives (the reserve scales with it, an eighth of the
// bound at most), so that small pictures show what the cap's pictures do.
class ScopedPictureMemoryBound final {
 public:
  explicit ScopedPictureMemoryBound(qint64 bound);
  ~ScopedPictureMemoryBound();
  ScopedPictureMemoryBound(const ScopedPictureMemoryBound&) = delete;
  ScopedPictureMemoryBound& operator=(const ScopedPictureMemoryBound&) = delete;

 private:
  qint64 previous_;
};

}  // namespace core::file
