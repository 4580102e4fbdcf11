#pragma once

// The page preview grid of the split and extract pages: one tile per page, built as it scrolls
// into view, showing the page's thumbnail (a spinner while thumbnails load, a document icon for a
// page without one), its number, and a mark when the page is selected.

#include <QAbstractListModel>
#include <QByteArray>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>

namespace features::document_tools {

class PageThumbnailModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setPageCount(int count);
  // Entry k is page k + 1; an empty entry is a page that could not be rendered.
  void setThumbnails(QList<QByteArray> thumbnails);
  void setLoading(bool loading);
  void setMarked(std::function<bool(int page)> marked);
  void refreshMarks();
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  // The decoded thumbnail of a page (decoded once, when first shown), or a null pixmap.
  [[nodiscard]] QPixmap thumbnail(int page) const;
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] bool isMarked(int page) const { return marked_ && marked_(page); }

 private:
  int count_ = 0;
  QList<QByteArray> thumbnails_;
  mutable QHash<int, QPixmap> decoded_;
  bool loading_ = false;
  std::function<bool(int)> marked_;
};

class PageThumbnailDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PageThumbnailGrid final : public QListView {
  Q_OBJECT

 public:
  explicit PageThumbnailGrid(const QString& objectName, QWidget* parent = nullptr);
  [[nodiscard]] PageThumbnailModel* pages() const { return model_; }

 signals:
  void pageTapped(int page);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  PageThumbnailModel* model_ = nullptr;
};

}  // namespace features::document_tools
