#pragma once

// The PDF that images to PDF writes: one page per picture, each picture's data read (and decoded
// where it must be) only as the document is written, so that no picture is held. Written here,
// object by object, from App's own pictures: no PDF library reads anything in App.

#include "features/tools/document/services/pdf_engine.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace features::document_tools::pdf_images {

// A stream's data, handed to `out` a piece at a time when the document is written; whatever it
// raises ends the write and reaches its caller.
using StreamSource = std::function<void(const pdf_engine::ByteSink& out)>;

// One page: where its picture's data comes from and where it stands (PDF points).
struct ImagePage final {
  StreamSource data;   // JPEG bytes when dct, else 8-bit samples row by row
  int width = 0;
  int height = 0;
  bool grey = false;   // /DeviceGray, else /DeviceRGB
  bool dct = false;
  StreamSource alpha;  // 8-bit soft mask samples row by row; none for no mask
  double pageWidth = 0;
  double pageHeight = 0;
  double x = 0;
  double y = 0;
  double drawWidth = 0;
  double drawHeight = 0;
};

class ImagesPdfWriter final {
 public:
  void addPage(ImagePage page) { pages_.push_back(std::move(page)); }
  // Samples are compressed (Flate) as they come; JPEG data goes in as it was encoded.
  void write(const pdf_engine::ByteSink& sink) const;

 private:
  std::vector<ImagePage> pages_;
};

// A plain number as a PDF writes it: up to six decimals, no trailing zeros.
[[nodiscard]] QByteArray pdfNumber(double value);

}  // namespace features::document_tools::pdf_images
