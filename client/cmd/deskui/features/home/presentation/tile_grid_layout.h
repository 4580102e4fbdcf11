#pragma once

// Lays widgets out in rows of equal-width tiles. The column count comes from the width; a row
// is as high as its tallest tile (its height for the tile width), or as a fixed rule says.
// Hidden widgets take no place.

#include <QLayout>
#include <QList>

#include <functional>

namespace features::home {

class TileGridLayout final : public QLayout {
 public:
  using Columns = std::function<int(int width)>;
  using TileHeight = std::function<int(int gridWidth, int tileWidth)>;

  TileGridLayout(Columns columns, int hSpacing, int vSpacing, QWidget* parent = nullptr);
  ~TileGridLayout() override;

  // A fixed height per tile width instead of the tiles' own.
  void setTileHeight(TileHeight height) { tileHeight_ = std::move(height); }

  void addItem(QLayoutItem* item) override;
  [[nodiscard]] int count() const override { return items_.size(); }
  [[nodiscard]] QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

  [[nodiscard]] int columnsFor(int width) const { return std::max(1, columns_(width)); }

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  Columns columns_;
  TileHeight tileHeight_;
  int hSpacing_;
  int vSpacing_;
};

}  // namespace features::home
