#pragma once

// The page preview grid of the split and extract pages: one tile per page, painted only as it
// scrolls into view (the view lays its tiles out a batch at a time, so a document of any length
// stalls nothing), showing the page's picture, a spinner while it has none yet, or the word why it
// has none; its number; and a mark when the page is selected. Pictures come from the grid's
// previews (pdf_page_previews.h), asked for the pages in view and just past them.

#include "core/async/clock.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace features::document_tools {

class PdfPagePreviews;

class PageThumbnailModel final : public QAbstractListModel {
 public:
  PageThumbnailModel(PdfPagePreviews* previews, QObject* parent);
  void setPageCount(int count);
  void setMarked(std::function<bool(int page)> marked);
  // Where the tiles are painted again: one page's, or every one (none).
  void setRepaint(std::function<void(std::optional<int> page)> repaint);
  void refreshMarks();
  void refreshPage(int page);
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QImage thumbnail(int page) const;
  // Why the page shows no picture, once that is known.
  [[nodiscard]] std::optional<QString> word(int page) const;
  [[nodiscard]] bool isMarked(int page) const { return marked_ && marked_(page); }

 private:
  PdfPagePreviews* previews_;
  int count_ = 0;
  std::function<bool(int)> marked_;
  std::function<void(std::optional<int>)> repaint_;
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
  [[nodiscard]] PdfPagePreviews* previews() const { return previews_; }

  // Shows the document's pages: `expected` tiles until its reader counted them.
  void showDocument(const QString& path, int expected);
  void clearDocument();

  // The pages (1-based) whose tiles are in view now, or none.
  [[nodiscard]] std::optional<std::pair<int, int>> pagesInView() const;

  // Lays out the first batch of tiles, then asks for the pages in view.
  void doItemsLayout() override;

 signals:
  void pageTapped(int page);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void askLater();
  void askForPagesInView();

  PdfPagePreviews* previews_ = nullptr;
  PageThumbnailModel* model_ = nullptr;
  core::async::Timer ask_;
};

}  // namespace features::document_tools
