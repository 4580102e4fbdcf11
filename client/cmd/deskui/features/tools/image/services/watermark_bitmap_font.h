#pragma once

// The raster fonts of the text watermark, in cells of 14, 24 and 48 pixels. Glyphs are drawn once
// from the system's fonts (Latin and CJK families) into coverage masks; a code unit no family has
// a glyph for counts as one cell width and draws nothing. Glyphs are made on the Qt thread
// (prepare); measuring and drawing read only prepared glyphs and may run on a worker thread.

#include <QImage>
#include <QString>

#include <memory>

namespace features::image_tools {

class WatermarkBitmapFont final {
 public:
  // Up to 18 → 14 pixels, 19..36 → 24, above 36 → 48.
  [[nodiscard]] static const WatermarkBitmapFont& forRequestedSize(int fontSize);
  [[nodiscard]] static int cellSizeFor(int fontSize);

  // The cell height F.
  [[nodiscard]] int pixelSize() const { return pixelSize_; }

  // Makes the glyphs of the text's code units. Qt thread only; a no-op elsewhere.
  void prepare(const QString& text) const;
  // Sum of the advances of the units that have a glyph plus F for every other unit; F × units
  // when that sum is 0.
  [[nodiscard]] int measure(const QString& text) const;
  // Blends the text in the ARGB colour onto the picture with its cell's top-left at (x, y).
  void draw(QImage& image, const QString& text, int x, int y, quint32 colorArgb) const;
  [[nodiscard]] bool hasGlyph(char16_t unit) const;

  explicit WatermarkBitmapFont(int pixelSize);
  ~WatermarkBitmapFont();

 private:
  struct Glyphs;
  int pixelSize_;
  std::unique_ptr<Glyphs> glyphs_;
};

}  // namespace features::image_tools
