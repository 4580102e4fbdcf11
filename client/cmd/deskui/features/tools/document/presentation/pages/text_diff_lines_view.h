#pragma once

// One side of a comparison as rows, one per line: its number, its block's type and its text, read
// from the side's blocks only for the rows on screen. Rows are all one height, so where a row
// stands is arithmetic: taking in a result, resizing and scrolling cost the same for a million
// lines as for ten.

#include "features/tools/document/services/text_diff_service.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace features::document_tools {

struct DiffLineRow final {
  qint64 number = 0;
  DiffType type = DiffType::same;
  QString text;
};

class DiffLinesModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setBlocks(DiffBlocks blocks);
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] DiffLineRow row(int i) const;

 private:
  DiffBlocks blocks_;
};

class DiffLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Scrolls by pixels; the rows are as wide as the view (a long line is cut at its edge).
class DiffLinesView final : public QAbstractItemView {
 public:
  static constexpr int kRowHeight = 22;

  explicit DiffLinesView(QWidget* parent = nullptr);

  [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  [[nodiscard]] QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  [[nodiscard]] int horizontalOffset() const override { return 0; }
  [[nodiscard]] int verticalOffset() const override;
  [[nodiscard]] bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
  [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
  void updateGeometries() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] int rows() const;
};

}  // namespace features::document_tools
