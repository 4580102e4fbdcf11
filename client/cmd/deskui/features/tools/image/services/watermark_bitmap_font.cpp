/*
 * Turns text into coverage masks and blends them onto pictures, with one shared glyph cache for
 * each of three cell sizes. forRequestedSize() picks the cache, prepare() fills it under the write
 * lock, and measure() and draw() look glyphs up under the read lock. prepare() has to run for a
 * text before the other two: a unit that is not in the cache is treated like one without a glyph,
 * so the text would take up space and stay blank.
 */
#include "features/tools/image/services/watermark_bitmap_font.h"

#include "features/tools/image/services/image_pixels.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QReadWriteLock>
#include <QThread>

#include <cmath>
#include <vector>

namespace features::image_tools {

namespace {

// An entry with present false is cached too, so a unit that found no font is not searched for
// again.
struct WatermarkGlyph {
  bool present = false;
  int advance = 0;
  QImage mask;  // Format_Alpha8, F high, coverage of the glyph in its cell
  int left = 0;  // where the mask starts relative to the pen position
};

// Latin first, then CJK families of the platforms the client runs on; the first that has a glyph
// for a unit draws it.
const QStringList& watermarkFamilies() {
  static const QStringList families{QStringLiteral("DejaVu Sans"),       QStringLiteral("Helvetica"),
                                    QStringLiteral("Arial"),             QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("PingFang SC"),       QStringLiteral("Microsoft YaHei"),
                                    QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei")};
  return families;
}

// Without an application object this is false, so prepare() called that early leaves the cache as
// it is.
bool onWatermarkFontThread() {
  return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

// The lock guards the fields below it. Inserting into byUnit can move its entries, so a reference
// to a glyph holds only while the lock is held.
struct WatermarkBitmapFont::Glyphs {
  mutable QReadWriteLock lock;
  QHash<char16_t, WatermarkGlyph> byUnit;
  std::vector<QRawFont> fonts;  // made on first prepare
  bool fontsLoaded = false;
  qreal ascent = 0;
  int baseline = 0;
};

WatermarkBitmapFont::WatermarkBitmapFont(int pixelSize) : pixelSize_(pixelSize), glyphs_(std::make_unique<Glyphs>()) {}

WatermarkBitmapFont::~WatermarkBitmapFont() = default;

int WatermarkBitmapFont::cellSizeFor(int fontSize) {
  if (fontSize <= 18) {
    return 14;
  }
  return fontSize <= 36 ? 24 : 48;
}

const WatermarkBitmapFont& WatermarkBitmapFont::forRequestedSize(int fontSize) {
  static const WatermarkBitmapFont small(14);
  static const WatermarkBitmapFont medium(24);
  static const WatermarkBitmapFont large(48);
  const int cell = cellSizeFor(fontSize);
  return cell == 14 ? small : cell == 24 ? medium : large;
}

void WatermarkBitmapFont::prepare(const QString& text) const {
  if (!onWatermarkFontThread()) {
    return;
  }
  Glyphs& g = *glyphs_;
  QWriteLocker locker(&g.lock);
  if (!g.fontsLoaded) {
    // Set before the search, so fonts are looked for once even if none is found; units prepared
    // after that are stored as absent.
    g.fontsLoaded = true;
    QStringList seen;
    for (const QString& family : watermarkFamilies()) {
      QFont font(family);
      // Without merging, Qt does not fill a family's gaps from other fonts, so the order of the
      // list decides which font draws a unit.
      font.setStyleStrategy(QFont::NoFontMerging);
      // The glyph box (ascent + descent) fills about the cell's height.
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize_ * 0.8))));
      QRawFont raw = QRawFont::fromFont(font);
      // A family that is not installed resolves to a substitute, and several can resolve to the
      // same one; comparing the resolved names keeps it once.
      if (!raw.isValid() || seen.contains(raw.familyName())) {
        continue;
      }
      seen << raw.familyName();
      g.fonts.push_back(raw);
    }
    if (!g.fonts.empty()) {
      const QRawFont& first = g.fonts.front();
      const double box = first.ascent() + first.descent();
      // The first font sets one baseline for all, so units drawn from different fonts stand on the
      // same line. A 24 pixel cell with ascent 18 and descent 4 gives (24 - 22) / 2 + 18 = 19.
      g.baseline = static_cast<int>(std::lround((pixelSize_ - box) / 2 + first.ascent()));
    }
  }
  for (const QChar ch : text) {
    const char16_t unit = ch.unicode();
    if (g.byUnit.contains(unit)) {
      continue;
    }
    WatermarkGlyph glyph;
    // A character outside the basic plane arrives as two surrogates. Each is stored as absent, so
    // together they take two blank cells.
    if (!ch.isSurrogate()) {
      for (const QRawFont& raw : g.fonts) {
        if (!raw.supportsCharacter(ch)) {
          continue;
        }
        const QList<quint32> indexes = raw.glyphIndexesForString(QString(ch));
        // Glyph index 0 is the font's missing-glyph box, so the next font is tried instead.
        if (indexes.isEmpty() || indexes.first() == 0) {
          continue;
        }
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
        glyph.present = true;
        glyph.advance = static_cast<int>(std::lround(advances.isEmpty() ? pixelSize_ : advances.first().x()));
        const QRectF bounds = raw.boundingRect(indexes.first());
        // Ink that starts left of the pen widens the mask instead of being cut. With bounds from
        // -1.3 to 10.2 and advance 9, left is -2, the mask is 11 + 2 + 1 = 14 wide and the glyph
        // is drawn at x = 2.
        glyph.left = static_cast<int>(std::floor(std::min(0.0, bounds.left())));
        const int width = std::max(1, static_cast<int>(std::ceil(std::max<qreal>(bounds.right(), glyph.advance))) -
                                          glyph.left + 1);
        QImage cell(width, pixelSize_, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        {
          QPainter painter(&cell);
          painter.setRenderHint(QPainter::Antialiasing);
          QGlyphRun run;
          run.setRawFont(raw);
          run.setGlyphIndexes({indexes.first()});
          run.setPositions({QPointF(-glyph.left, g.baseline)});
          painter.setPen(Qt::white);
          painter.drawGlyphRun(QPointF(0, 0), run);
        }
        // Only the alpha of the white drawing is kept; draw() supplies the colour later.
        glyph.mask = cell.convertToFormat(QImage::Format_Alpha8);
        break;
      }
    }
    g.byUnit.insert(unit, glyph);
  }
}

bool WatermarkBitmapFont::hasGlyph(char16_t unit) const {
  QReadLocker locker(&glyphs_->lock);
  const auto found = glyphs_->byUnit.constFind(unit);
  return found != glyphs_->byUnit.constEnd() && found->present;
}

// At size 24 a glyph with advance 16 and a unit without one give 16 + 24 = 40. The sum is capped
// at 1 << 30 so that it fits an int.
int WatermarkBitmapFont::measure(const QString& text) const {
  QReadLocker locker(&glyphs_->lock);
  long long sum = 0;
  for (const QChar ch : text) {
    const auto found = glyphs_->byUnit.constFind(ch.unicode());
    sum += found != glyphs_->byUnit.constEnd() && found->present ? found->advance : pixelSize_;
  }
  if (sum == 0) {
    sum = static_cast<long long>(pixelSize_) * text.size();
  }
  return static_cast<int>(std::min<long long>(sum, 1 << 30));
}

void WatermarkBitmapFont::draw(QImage& image, const QString& text, int x, int y, quint32 colorArgb) const {
  const int red = static_cast<int>((colorArgb >> 16) & 0xff);
  const int green = static_cast<int>((colorArgb >> 8) & 0xff);
  const int blue = static_cast<int>(colorArgb & 0xff);
  const int alpha = static_cast<int>((colorArgb >> 24) & 0xff);
  const bool opaqueTarget = !image.hasAlphaChannel();
  QReadLocker locker(&glyphs_->lock);
  long long pen = x;
  for (const QChar ch : text) {
    const auto found = glyphs_->byUnit.constFind(ch.unicode());
    if (found == glyphs_->byUnit.constEnd() || !found->present) {
      pen += pixelSize_;
      continue;
    }
    const WatermarkGlyph& glyph = *found;
    const long long left = pen + glyph.left;
    for (int row = 0; row < glyph.mask.height(); ++row) {
      const int ty = y + row;
      if (ty < 0 || ty >= image.height()) {
        continue;
      }
      const uchar* coverage = glyph.mask.constScanLine(row);
      // Rows are addressed as 32-bit pixels, so the picture must be in such a format.
      auto* target = reinterpret_cast<QRgb*>(image.scanLine(ty));
      for (int col = 0; col < glyph.mask.width(); ++col) {
        const long long tx = left + col;
        if (coverage[col] == 0 || tx < 0 || tx >= image.width()) {
          continue;
        }
        // Scales coverage by the colour's alpha, rounded: alpha 128 on coverage 128 gives 16511 /
        // 255 = 64, and alpha 255 leaves the coverage as it is.
        const int a = (alpha * coverage[col] + 127) / 255;
        QRgb blended = blendOver(target[tx], red, green, blue, a);
        if (opaqueTarget) {
          blended |= 0xff000000u;
        }
        target[tx] = blended;
      }
    }
    pen += glyph.advance;
  }
}

}  // namespace features::image_tools
