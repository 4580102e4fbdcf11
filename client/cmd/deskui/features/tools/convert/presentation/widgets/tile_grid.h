#pragma once

// Tiles in rows of equal columns, found by a stable key (a file's path or record). A tile is made
// once, when its key first comes (inside a scroll area, only once it comes near the viewport),
// shown anew on every update, moved when the order changes and deleted only when its key goes.
// Kept tiles are the same widgets, so focus, hover and the screen reader's place survive, and an
// update costs the tiles that exist, not the list.

#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QToolButton;

namespace features::convert_tools {

class TileGrid final : public QWidget {
  Q_OBJECT

 public:
  struct Shape {
    int maxTileWidth = 160;
    int spacing = 12;
    double widthToHeight = 1;
    int minTileHeight = 0;
    QMargins padding;
  };
  // make(index) gets the index into the keys last given; the grid becomes the tile's parent.
  using Make = std::function<QWidget*(qsizetype index)>;
  // Runs for every tile after it is made and on every setKeys()/showTiles(), new or kept.
  using Show = std::function<void(QWidget& tile, qsizetype index)>;

  TileGrid(Shape shape, Make make, Show show, QWidget* parent = nullptr);

  // The tiles are made only as they come within a viewport's height of the area's viewport.
  void makeOnlyInSightOf(QScrollArea* area);
  // Brings the tiles to keys, in order; a key given twice names a second tile. A tile holding the
  // focus that goes hands it to the tile now in its place.
  void setKeys(const QStringList& keys);
  // Shows every made tile again (its item changed, the keys did not).
  void showTiles();

  [[nodiscard]] qsizetype count() const { return keys_.size(); }
  [[nodiscard]] QWidget* tileAt(qsizetype index) const { return tiles_.value(index).data(); }
  [[nodiscard]] qsizetype madeCount() const;
  [[nodiscard]] QRect cellRect(qsizetype index) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void measure();
  void placeAll();
  void makeInSight();
  void makeTile(qsizetype index);

  Shape shape_;
  Make make_;
  Show show_;
  QPointer<QScrollArea> area_;
  QStringList given_;
  QStringList keys_;  // unique: a repeated key carries its occurrence
  QList<QPointer<QWidget>> tiles_;  // by index; null while not made
  QHash<QString, QPointer<QWidget>> byKey_;
  int columns_ = 1;
  int tileWidth_ = 0;
  int tileHeight_ = 0;
};

// A tile's picture once decoded; until then (or without one) an icon on a rounded tinted box, both
// painted from the theme in effect.
class TileThumbnail final : public QLabel {
 public:
  struct Icon {
    QString name;
    Tone tone = Tone::muted;
    Tone box = Tone::surfaceHigh;
    double boxAlpha = 1;
    int size = 36;
    double radius = 8;
    bool operator==(const Icon&) const = default;
  };
  TileThumbnail(const QString& objectName, QWidget* parent);
  void showIcon(const Icon& icon);
  void showImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Icon icon_;
  qint64 imageKey_ = 0;
};

// The round remove button of a tile (a cross in the theme's muted colour), hidden until asked.
[[nodiscard]] QToolButton* tileRemoveButton(QWidget* tile, const QString& objectName);
// A tile's corner mark above its other parts, made on first use; an empty icon hides it. The tile
// places it.
void showTileMark(QLabel*& mark, QWidget* tile, const QString& icon, Tone tone);
// The tile dimmed with the scrim at 30 % and a small spinning ring in the middle; the tile keeps
// it over its whole area.
[[nodiscard]] QWidget* tileBusyOverlay(QWidget* tile);

}  // namespace features::convert_tools
