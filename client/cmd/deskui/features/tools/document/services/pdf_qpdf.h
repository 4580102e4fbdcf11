#pragma once

// The page engine over qpdf, in plain standard types: qpdf's headers do not build as C++20 with
// this toolchain, so this part alone is compiled as C++17 and the rest of the engine talks to it
// through this header.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace features::document_tools::qpdf_backend {

// A document qpdf cannot read: locked by a password, or no readable PDF (damaged or another kind
// of file). what() keeps qpdf's own text, for the log.
class DocumentError final : public std::runtime_error {
 public:
  enum class Kind { encrypted, damaged };
  DocumentError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  [[nodiscard]] Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// Where a written document goes, piece by piece. Whatever it raises ends the write and reaches the
// writer's caller as it was raised.
using ByteSink = std::function<void(const char* data, std::size_t size)>;

// The bytes a document is read from and what keeps them readable. The owner is their identity:
// whoever hands the same owner again promises the same bytes, so their document is opened once.
struct SourceBytes final {
  const char* data = nullptr;
  std::size_t size = 0;
  std::shared_ptr<const void> owner;
};

// Documents opened for one piece of work; all are closed when the session ends.
class Session final {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int pageCount(const SourceBytes& source);
  // The listed pages as a document of their own, written into the sink.
  void extractPages(const SourceBytes& source, const std::vector<int>& indices, const ByteSink& sink);
  std::string rotatePages(const std::string& source, const std::vector<std::pair<int, int>>& angles);

  // A merge, one input at a time. An input taken in part goes in as the document of its listed
  // pages (as a split writes it). The first input becomes the merged document (its catalogue
  // kept); the pages of every later one are copied in full, stream data included, so that nothing
  // reads from that input once its pages are in.
  // Opens the next input and answers its page count. Its bytes stay the caller's and must stay
  // readable until appendMergeInput returns, or until writeMerged returns when that answers true.
  int openMergeInput(const char* data, std::size_t size);
  // The listed 0-based pages of the input just opened, in list order; then closes it. True when
  // the merged document still reads from its bytes.
  bool appendMergeInput(const std::vector<int>& indices);
  // Writes the merged document, then drops it.
  void writeMerged(const ByteSink& sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A stream's data, handed to `out` a piece at a time when the document is written (and so only
// then read or decoded); whatever it raises fails the write.
using StreamSource = std::function<void(const ByteSink& out)>;

// One page of a document built from images: where its image data comes from and where it stands
// (PDF points).
struct ImagePage final {
  StreamSource data;        // JPEG bytes when dct, else 8-bit samples row by row
  int width = 0;
  int height = 0;
  std::string colourSpace;  // "/DeviceRGB" or "/DeviceGray"
  bool dct = false;
  StreamSource alpha;       // 8-bit soft mask samples row by row; none for no mask
  double pageWidth = 0;
  double pageHeight = 0;
  double x = 0;
  double y = 0;
  double drawWidth = 0;
  double drawHeight = 0;
};
// A document of one page per image, built one image at a time: no image's data is held, each is
// read (and decoded) only as the document is written.
class ImagesPdf final {
 public:
  ImagesPdf();
  ~ImagesPdf();
  ImagesPdf(const ImagesPdf&) = delete;
  ImagesPdf& operator=(const ImagesPdf&) = delete;

  void addPage(const ImagePage& page);
  // Raises what a page's source raised, after the writer stopped.
  void write(const ByteSink& sink);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A plain number as a PDF writes it: up to six decimals, no trailing zeros.
std::string pdfNumber(double value);

}  // namespace features::document_tools::qpdf_backend
