/*
 * Draws a document's pages as a scrolling grid of tiles and asks for pictures only around the
 * pages in view. Scrolling, resizing, showing and laying out all call askLater, which merges them
 * into one timed request; that finds the pages in view and asks the previews for them with a
 * margin. When a page changes, pageChanged leads through the model's repaint callback to an update
 * of that tile alone, and the delegate reads picture, word and mark from the model as it paints.
 * Pages are counted from 1, model rows from 0.
 */
#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>

namespace features::document_tools {

namespace {

constexpr int kTileMaxWidth = 120;
// The gap is part of each grid cell, not list spacing: a full cell is 120 + 12 = 132 wide.
constexpr int kTileSpacing = 12;
constexpr int kLabelHeight = 22;
// Tiles laid out per turn of the loop: a document of any length lays out without a stall.
constexpr int kLayoutBatch = 1000;
// Rows of tiles readied above and below those in view.
constexpr int kRowsAhead = 2;

}  // namespace

PageThumbnailModel::PageThumbnailModel(PdfPagePreviews* previews, QObject* parent)
    : QAbstractListModel(parent), previews_(previews) {}

void PageThumbnailModel::setPageCount(int count) {
  count = std::max(0, count);
  // A reset makes the view lay out its tiles again, so an unchanged count skips it, as when the
  // reader's count matches the one showDocument expected.
  if (count == count_) return;
  beginResetModel();
  count_ = count;
  endResetModel();
}

// Only stores the test, which is given page numbers from 1; call refreshMarks to have the tiles
// painted by it.
void PageThumbnailModel::setMarked(std::function<bool(int)> marked) { marked_ = std::move(marked); }

void PageThumbnailModel::setRepaint(std::function<void(std::optional<int> page)> repaint) { repaint_ = std::move(repaint); }

// What a tile paints changed, not its data: a change the list view hears of lays it all out again.
void PageThumbnailModel::refreshMarks() {
  if (repaint_) repaint_(std::nullopt);
}

// A page outside 1 to count_ is dropped, so a report for a page no longer listed doesn't reach the
// view.
void PageThumbnailModel::refreshPage(int page) {
  if (repaint_ && page >= 1 && page <= count_) repaint_(page);
}

int PageThumbnailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant PageThumbnailModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) {
    return {};
  }
  const int page = index.row() + 1;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return QString::number(page);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      if (const auto why = word(page)) return *why;
      return {};
    default:
      return {};
  }
}

QImage PageThumbnailModel::thumbnail(int page) const { return previews_->image(page); }

std::optional<QString> PageThumbnailModel::word(int page) const {
  auto word = previews_->word(page);
  const QString key = previews_->wordKey(page);
  if (!word || key.isEmpty()) return word;
  // In the language of the grid it is shown in.
  return core::i18n::tr(qobject_cast<const QWidget*>(QObject::parent()), key, *word);
}

QSize PageThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const auto* view = qobject_cast<const QListView*>(option.widget);
  const int width = view != nullptr ? view->gridSize().width() - kTileSpacing : kTileMaxWidth;
  // Tiles are 3 wide to 4 high: a cell of 132 gives 120 x 160.
  return {width, width * 4 / 3};
}

void PageThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast holds only while the view uses PageThumbnailModel directly; a proxy model in between
  // would break it.
  const auto* model = static_cast<const PageThumbnailModel*>(index.model());
  const int page = index.row() + 1;
  const QWidget* w = option.widget;
  const auto& s = core::theme::ThemeContextX::scheme(w);
  const bool marked = model->isMarked(page);
  const QColor accent = core::theme::toQColor(s.primary);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The tile centred across its grid cell, whose top-left the view hands as the item's.
  const QSize tileSize = sizeHint(option, index);
  const auto* view = qobject_cast<const QListView*>(w);
  const int cellWidth = view != nullptr ? view->gridSize().width() : tileSize.width();
  // The inset of 2 leaves room for the outer half of the border's pen. In a cell 100 wide the size
  // hint is 88 x 117, starting 6 in, and the painted tile is 84 x 113.
  const QRectF tile = QRectF(option.rect.left() + (cellWidth - tileSize.width()) / 2.0, option.rect.top(), tileSize.width(),
                             tileSize.height())
                          .adjusted(2, 2, -2, -2);
  QPainterPath clip;
  clip.addRoundedRect(tile, 8, 8);
  painter->fillPath(clip, core::theme::toQColor(s.surfaceContainerLow));
  painter->setClipPath(clip);
  const QImage thumb = model->thumbnail(page);
  const QRectF imageArea = tile.adjusted(0, 0, 0, -kLabelHeight);
  if (!thumb.isNull()) {
    // Covers the tile from the page's top, cut to it.
    const QSizeF scaled = QSizeF(thumb.size()).scaled(imageArea.size(), Qt::KeepAspectRatioByExpanding);
    // For a 100 x 140 picture and an 84 x 91 area the scale is 0.84, giving 84 x 117.6. The clip
    // is the whole tile, so the surplus runs on under the page number's band, which must therefore
    // be painted later.
    const QRectF target(imageArea.center().x() - scaled.width() / 2, imageArea.top(), scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, thumb, QRectF(thumb.rect()));
  } else if (const auto why = model->word(page)) {
    // The page says why it shows nothing: an icon and its word, the whole word in its tooltip.
    const QColor tone = core::theme::toQColor(core::theme::ThemeContextX::statusVisual(w).error);
    const QRectF icon(imageArea.center().x() - 12, imageArea.top() + imageArea.height() * 0.22, 24, 24);
    core::theme::MaterialIcons::paint(*painter, icon, QStringLiteral("error_outline"), tone);
    QFont f = painter->font();
    f.setPixelSize(11);
    painter->setFont(f);
    painter->setPen(tone);
    // With an area 91 high starting at 0, the icon ends near 44 and the text runs from 50 to 87,
    // leaving 4 below.
    const QRectF text(imageArea.left() + 6, icon.bottom() + 6, imageArea.width() - 12, imageArea.bottom() - icon.bottom() - 10);
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, *why);
  } else {
    core::theme::MaterialIcons::paint(*painter, QRectF(imageArea.center() - QPointF(14, 14), QSizeF(28, 28)),
                                      QStringLiteral("hourglass_empty"), core::theme::toQColor(s.onSurfaceVariant));
  }
  const QRectF label(tile.left(), tile.bottom() - kLabelHeight, tile.width(), kLabelHeight);
  QColor labelFill = marked ? accent : core::theme::toQColor(s.surfaceContainerHighest);
  painter->fillRect(label, labelFill);
  painter->setPen(marked ? core::theme::toQColor(s.onPrimary) : core::theme::toQColor(s.onSurfaceVariant));
  QFont f = painter->font();
  f.setPixelSize(11);
  f.setWeight(QFont::DemiBold);
  painter->setFont(f);
  painter->drawText(label, Qt::AlignCenter, QString::number(page));
  // The clip would cut off the outer half of the border, so it ends before the outline is drawn.
  painter->setClipping(false);
  painter->setPen(QPen(marked ? accent : core::theme::toQColor(s.outlineVariant), marked ? 2 : 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRoundedRect(tile, 8, 8);
  if (marked) {
    const QRectF badge(tile.right() - 24, tile.top() + 6, 18, 18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawEllipse(badge);
    core::theme::MaterialIcons::paint(*painter, badge.adjusted(2, 2, -2, -2), QStringLiteral("check"),
                                      core::theme::toQColor(s.onPrimary));
  }
  painter->restore();
}

PageThumbnailGrid::PageThumbnailGrid(const QString& objectName, QWidget* parent) : QListView(parent) {
  setObjectName(objectName);
  previews_ = new PdfPagePreviews(this);
  model_ = new PageThumbnailModel(previews_, this);
  model_->setRepaint([this](std::optional<int> page) {
    if (page) {
      update(model_->index(*page - 1));
    } else {
      viewport()->update();
    }
  });
  setModel(model_);
  setItemDelegate(new PageThumbnailDelegate(this));
  // Rows of cells, left to right: the list's layout places uniform cells a batch at a time.
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setLayoutMode(QListView::Batched);
  setBatchSize(kLayoutBatch);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { emit pageTapped(index.row() + 1); });
  connect(previews_, &PdfPagePreviews::opened, this, [this](int count) {
    model_->setPageCount(count);
    askLater();
  });
  // The tiles stay when opening fails; repainting them all lets each look up its word again.
  connect(previews_, &PdfPagePreviews::openFailed, this, [this] { model_->refreshMarks(); });
  connect(previews_, &PdfPagePreviews::pageChanged, this, [this](int page) { model_->refreshPage(page); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askLater(); });
  // The range grows as further batches are laid out, which can change what is in view without a
  // scroll.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { askLater(); });
}

void PageThumbnailGrid::showDocument(const QString& path, int expected) {
  model_->setPageCount(expected);
  previews_->open(path);
  askLater();
}

void PageThumbnailGrid::clearDocument() {
  previews_->clear();
  model_->setPageCount(0);
}

std::optional<std::pair<int, int>> PageThumbnailGrid::pagesInView() const {
  const int rows = model_->rowCount();
  const QSize cell = gridSize();
  // Before the first resize no grid size is set, so there are no cells to look up.
  if (rows == 0 || !cell.isValid()) return std::nullopt;
  const QRect area = viewport()->rect();
  // Cells tile the view: a few points along its top and bottom bands find the first and last.
  std::optional<int> first;
  std::optional<int> last;
  // Steps are a quarter cell down and half a cell across, so a point in a gap between tiles is
  // followed by another in the same cell. For 10 pages in 4 columns whose last row reaches the
  // bottom edge, the scan from the top finds row 0 and the one from the bottom row 9, giving pages
  // 1 to 10.
  for (int y = area.top(); y < area.top() + cell.height() && y <= area.bottom(); y += std::max(1, cell.height() / 4)) {
    for (int x = area.left(); x <= area.right(); x += std::max(1, cell.width() / 2)) {
      const QModelIndex at = indexAt(QPoint(x, y));
      if (at.isValid()) first = std::min(first.value_or(at.row()), at.row());
    }
    if (first) break;
  }
  for (int y = area.bottom(); y > area.bottom() - cell.height() && y >= area.top(); y -= std::max(1, cell.height() / 4)) {
    for (int x = area.right(); x >= area.left(); x -= std::max(1, cell.width() / 2)) {
      const QModelIndex at = indexAt(QPoint(x, y));
      if (at.isValid()) last = std::max(last.value_or(at.row()), at.row());
    }
    if (last) break;
  }
  if (!first) return std::nullopt;
  // The last row may be short of cells: the last page laid out closes the view.
  return std::pair{*first + 1, last.value_or(*first) + 1};
}

void PageThumbnailGrid::askLater() {
  // Calls made while a request is pending add nothing: it reads the view when it runs, so it
  // already covers them.
  if (ask_.isActive()) return;
  // After the current frame: the view has laid out what scrolled in.
  ask_ = core::async::singleShot(core::async::Duration(0), [this] { askForPagesInView(); });
}

void PageThumbnailGrid::askForPagesInView() {
  const auto shown = pagesInView();
  if (!shown) return;
  // With a viewport of 404 and cells of 100 this gives 4 columns, so the margin is 8 pages.
  const int columns = std::max(1, viewport()->width() / std::max(1, gridSize().width()));
  previews_->want(shown->first, shown->second, columns * kRowsAhead);
}

void PageThumbnailGrid::doItemsLayout() {
  QListView::doItemsLayout();
  askLater();
}

void PageThumbnailGrid::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  askLater();
}

void PageThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // As many tiles of at most 120 as fit, sharing the row.
  const int available = std::max(1, viewport()->width() - 4);
  // Rounds the column count up, so tiles shrink to fill the row rather than stay at 120. A
  // viewport 404 wide leaves 400: 412 / 132 is 3 with a remainder, so 4 columns, cells min(132,
  // 400 / 4) = 100 wide and 88 * 4 / 3 + 12 = 129 high.
  const int columns = std::max(1, (available + kTileSpacing) / (kTileMaxWidth + kTileSpacing) +
                                      ((available + kTileSpacing) % (kTileMaxWidth + kTileSpacing) != 0 ? 1 : 0));
  const int width = std::min(kTileMaxWidth + kTileSpacing, available / columns);
  setGridSize(QSize(width, (width - kTileSpacing) * 4 / 3 + kTileSpacing));
  askLater();
}

}  // namespace features::document_tools
