/*
 * Draws icons by setting their names as text in an icon font whose ligatures turn a whole name
 * into one symbol. A requested name becomes a list of spellings to try, a shaping test picks the
 * first one the font supports, and that spelling is painted into a rectangle, which the pixmap,
 * icon and label helpers build on. The font family and the resolved names are kept in function
 * statics, so the first answer for a name holds for the life of the process.
 */
#include "core/theme/material_icons.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

namespace core::theme {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

QString loadFamily() {
  const QString installed = QStringLiteral("Material Icons");
  if (QFontDatabase::families().contains(installed)) {
    return installed;
  }
  const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
  // A failed load gives a negative id. The usual family name is still returned then, and the
  // shaping test decides name by name whether anything can be drawn.
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList{};
  return families.isEmpty() ? installed : families.first();
}

QFont iconFont(qreal pixelSize) {
  QFont font(MaterialIcons::fontFamily());
  // Cuts to whole pixels, so 18.7 becomes 18, and stays at 1 or more because Qt rejects a pixel
  // size of zero.
  font.setPixelSize(std::max(1, static_cast<int>(pixelSize)));
  // Without merging, a character this font lacks is not borrowed from another font, which would
  // mislead the glyph test.
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// One glyph after shaping means the font has a ligature for the name.
bool shapesToOneGlyph(const QString& ligature) {
  QTextLayout layout(ligature, iconFont(24));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // Index 0 is the missing-glyph box, so it does not count. A font without the ligature shapes
  // "sync" into four glyphs and fails here; an empty name gives no run and fails too.
  return runs.size() == 1 && runs.first().glyphIndexes().size() == 1 && runs.first().glyphIndexes().first() != 0;
}

QStringList candidates(const QString& name) {
  static const QHash<QString, QStringList> aliases{
      {QStringLiteral("keyboard_control"), {QStringLiteral("more_horiz")}},
      {QStringLiteral("mic_outlined"), {QStringLiteral("mic_none"), QStringLiteral("mic")}},
      {QStringLiteral("warning_amber_rounded"), {QStringLiteral("warning_amber"), QStringLiteral("report_problem")}},
      {QStringLiteral("warning_amber_outlined"), {QStringLiteral("warning_amber"), QStringLiteral("report_problem")}},
      {QStringLiteral("cloud_sync_outlined"), {QStringLiteral("cloud_sync"), QStringLiteral("sync")}},
      {QStringLiteral("search_off"), {QStringLiteral("search_off"), QStringLiteral("find_in_page")}},
      {QStringLiteral("inbox_outlined"), {QStringLiteral("inbox"), QStringLiteral("move_to_inbox")}},
  };
  // Order is preference: aliases, the name itself, then the name without its suffix.
  // "mic_outlined" gives mic_none, mic, mic_outlined, mic; the repeat is harmless because the
  // search ends at the first match.
  QStringList out = aliases.value(name);
  out.append(name);
  for (const char* suffix : {"_outlined", "_rounded", "_sharp"}) {
    if (name.endsWith(QLatin1String(suffix))) {
      out.append(name.left(name.size() - static_cast<int>(qstrlen(suffix))));
    }
  }
  return out;
}

}  // namespace

QString MaterialIcons::fontFamily() {
  static const QString family = loadFamily();
  return family;
}

QString MaterialIcons::resolve(const QString& name) {
  static QHash<QString, QString> cache;
  if (auto it = cache.constFind(name); it != cache.cend()) {
    return *it;
  }
  QString found;
  for (const QString& candidate : candidates(name)) {
    if (shapesToOneGlyph(candidate)) {
      found = candidate;
      break;
    }
  }
  // Failures are stored as well, as an empty string, so an unknown name is shaped only once.
  cache.insert(name, found);
  return found;
}

bool MaterialIcons::has(const QString& name) { return !resolve(name).isEmpty(); }

void MaterialIcons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
  const QString ligature = resolve(name);
  // Drawing an unresolved name would print its letters, so nothing is painted and a pixmap stays
  // transparent.
  if (ligature.isEmpty()) {
    return;
  }
  painter.save();
  painter.setFont(iconFont(std::min(rect.width(), rect.height())));
  painter.setPen(color);
  painter.drawText(rect, Qt::AlignCenter, ligature);
  painter.restore();
}

QPixmap MaterialIcons::pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
  // The size is in logical pixels: 24 at ratio 2.0 allocates 48 by 48. The ratio is set before the
  // painter opens, so painting still uses coordinates from 0 to 24.
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::TextAntialiasing);
  paint(painter, QRectF(0, 0, size, size), name, color);
  return pm;
}

QIcon MaterialIcons::icon(const QString& name, const QColor& color, int size) {
  QIcon icon;
  icon.addPixmap(pixmap(name, size, color, 1.0));
  icon.addPixmap(pixmap(name, size, color, 2.0));
  return icon;
}

void MaterialIcons::setOn(QLabel* label, const QString& name, int size, const QColor& color) {
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  // Drawn at twice the size so that it stays crisp on high-density screens and in renders.
  label->setPixmap(pixmap(name, size, color, std::max<qreal>(2.0, label->devicePixelRatioF())));
}

}  // namespace core::theme
