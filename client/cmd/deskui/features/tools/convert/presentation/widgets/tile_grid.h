#pragma once

// Tiles in rows of equal columns, found by a stable key (a file's path or record). A tile is made
// once, when its key first comes (inside a scroll area, only once it comes near the viewport),
// shown anew on every update, moved when the order changes and deleted only when its key goes.
// Kept tiles are the same widgets, so focus, hover and the screen reader's place survive, and an
// update costs the tiles that exist, not the list.

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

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

}  // namespace features::convert_tools
