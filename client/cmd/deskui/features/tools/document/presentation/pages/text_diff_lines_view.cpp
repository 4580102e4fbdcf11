/*
 * Shows one side of a text comparison as a flat list of equal-height rows and offers the same rows
 * to screen readers. The model wraps the side's blocks and builds a row's number, type and text
 * when asked. The view turns scroll offsets into row numbers and back by multiplying or dividing
 * by the row height, and its paint event hands just the rows in the exposed area to the delegate.
 * Offsets are computed in 64 bits, since row count times height can exceed an int. The accessible
 * classes go through the view's current model and geometry, so they follow each new result.
 */
#include "features/tools/document/presentation/pages/text_diff_lines_view.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QAccessibleWidget>
#include <QFontDatabase>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace features::document_tools {

namespace {

// The least width of the number column in pixels; paint() widens it when the line count has more
// digits than fit.
constexpr int kDiffNumberWidth = 52;

// One row as a screen reader meets it: read from the view's current rows, so it needs no update
// when a new result comes in.
class DiffLineAccessible final : public QAccessibleInterface {
 public:
  DiffLineAccessible(DiffLinesView* view, int row) : view_(view), row_(row) {}

  // False once the view is gone or a new result is shorter: the object for row 9 turns invalid
  // when just 5 lines remain, and valid again if they come back.
  [[nodiscard]] bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(); }
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name && isValid() ? index().data(Qt::AccessibleTextRole).toString() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Screen coordinates, as accessibility clients expect, while visualRect() answers in the
  // viewport's.
  [[nodiscard]] QRect rect() const override {
    if (!isValid()) {
      return {};
    }
    const QRect shown = view_->visualRect(index());
    return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state;
    // A row far off screen has an empty rectangle, which intersects nothing, so it is reported as
    // offscreen too.
    if (!isValid() || !view_->viewport()->rect().intersects(view_->visualRect(index()))) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }
  [[nodiscard]] int row() const { return row_; }

 private:
  // Needs a live view and model; callers check isValid() first.
  [[nodiscard]] QModelIndex index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }

  QPointer<DiffLinesView> view_;
  int row_;
};

// The view as a list of its rows, each made when a screen reader first asks for it.
class DiffLinesAccessible final : public QAccessibleWidget {
 public:
  explicit DiffLinesAccessible(DiffLinesView* view) : QAccessibleWidget(view, QAccessible::List) {}
  ~DiffLinesAccessible() override {
    // Registering a row handed it to Qt's accessibility cache, so the rows have to be removed from
    // there by id or they would outlive the list.
    for (const QAccessible::Id id : std::as_const(rows_)) {
      QAccessible::deleteAccessibleInterface(id);
    }
  }

  [[nodiscard]] int childCount() const override { return view()->model() ? view()->model()->rowCount(view()->rootIndex()) : 0; }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) {
      return nullptr;
    }
    // A row already made is given out again, so a client sees one stable object per row number,
    // even across results.
    if (const auto it = rows_.constFind(index); it != rows_.constEnd()) {
      return QAccessible::accessibleInterface(*it);
    }
    auto* row = new DiffLineAccessible(view(), index);
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
  }
  // The cast turns away interfaces of other kinds, and a row beyond the current result also
  // answers -1.
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* row = dynamic_cast<const DiffLineAccessible*>(child);
    return row != nullptr && row->isValid() ? row->row() : -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
  }

 private:
  [[nodiscard]] DiffLinesView* view() const { return static_cast<DiffLinesView*>(widget()); }

  // Row number to cache id, filled lazily from child(), which is const; hence mutable.
  mutable QHash<int, QAccessible::Id> rows_;
};

// Qt offers objects of other classes here as well; null tells it to go on to its other factories.
QAccessibleInterface* diffLinesFactory(const QString&, QObject* object) {
  auto* view = dynamic_cast<DiffLinesView*>(object);
  return view != nullptr ? new DiffLinesAccessible(view) : nullptr;
}

}  // namespace

// The swap stands between the two reset calls so that views drop their old indexes and read the
// new row count afterwards.
void DiffLinesModel::setBlocks(DiffBlocks blocks) {
  beginResetModel();
  blocks_ = std::move(blocks);
  endResetModel();
}

int DiffLinesModel::rowCount(const QModelIndex& parent) const {
  // A row has no children, so a valid parent gives 0. Qt counts rows in int, hence the cap.
  return parent.isValid() ? 0 : int(std::min<qint64>(blocks_.lineCount(), std::numeric_limits<int>::max()));
}

DiffLineRow DiffLinesModel::row(int i) const { return {i + 1, blocks_.typeOfLine(i), blocks_.line(i).toString()}; }

QVariant DiffLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    // Number and text together, so row 2 holding "foo" reads as "3 foo". Painting goes through
    // row() instead.
    return QString::number(index.row() + 1) + QLatin1Char(' ') + blocks_.line(index.row()).toString();
  }
  return {};
}

QSize DiffLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // Has to match the height the view calculates with, or rows would overlap or leave gaps.
  return {option.rect.width(), DiffLinesView::kRowHeight};
}

void DiffLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Works just with an index straight from a DiffLinesModel; with a proxy model in between this
  // cast would be wrong.
  const auto* model = static_cast<const DiffLinesModel*>(index.model());
  const DiffLineRow row = model->row(index.row());
  const QWidget* w = option.widget;
  const auto& status = core::theme::ThemeContextX::statusVisual(w);
  const auto& sem = core::theme::ThemeContextX::semantic(w);
  QColor fg = core::theme::toQColor(sem.textPrimary);
  // Unchanged lines keep this transparent fill, which skips the background, and the empty icon
  // name.
  QColor fill = Qt::transparent;
  QString icon;
  switch (row.type) {
    case DiffType::added:
      fg = core::theme::toQColor(status.success);
      fill = core::theme::toQColor(status.successBackground);
      icon = QStringLiteral("add");
      break;
    case DiffType::removed:
      fg = core::theme::toQColor(status.error);
      fill = core::theme::toQColor(status.errorBackground);
      icon = QStringLiteral("remove");
      break;
    case DiffType::modified:
      fg = core::theme::toQColor(status.warning);
      fill = core::theme::toQColor(status.warningBackground);
      icon = QStringLiteral("edit");
      break;
    case DiffType::same:
      break;
  }
  // One painter serves every row of a paint event, so font and pen are put back at the end.
  painter->save();
  const QRect r = option.rect;
  if (fill.alpha() > 0) {
    painter->fillRect(r, fill);
  }
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  painter->setFont(mono);
  painter->setPen(core::theme::toQColor(sem.textMuted));
  // Wide enough for the side's last number (seven digits from a million lines on).
  const int digits = int(QString::number(model->rowCount()).size());
  // Measured from the total line count and not from this row's number, so the column is equally
  // wide in each row. The 14 extra pixels cover the 10 taken off the text's rectangle below and
  // leave 4 spare.
  const int numberWidth = std::max(kDiffNumberWidth, painter->fontMetrics().horizontalAdvance(QString(digits, u'0')) + 14);
  painter->drawText(QRect(r.left() + 4, r.top(), numberWidth - 10, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                    QString::number(row.number));
  int x = r.left() + numberWidth;
  if (!icon.isEmpty()) {
    core::theme::MaterialIcons::paint(*painter, QRectF(x, r.top() + (r.height() - 14) / 2.0, 14, 14), icon, fg);
  }
  // 14 pixels of icon and a gap of 4. Added with or without an icon, so the texts line up.
  x += 18;
  mono.setPixelSize(13);
  painter->setFont(mono);
  painter->setPen(fg);
  painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    row.text);
  painter->restore();
}

DiffLinesView::DiffLinesView(QWidget* parent) : QAbstractItemView(parent) {
  // A static initializer runs once, so further views don't install the factory again.
  static const bool accessible = [] {
    QAccessible::installFactory(diffLinesFactory);
    return true;
  }();
  (void)accessible;
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(NoSelection);
  setEditTriggers(NoEditTriggers);
}

// Also 0 before a model is set, which lets callers return before they touch model().
int DiffLinesView::rows() const { return model() != nullptr ? model()->rowCount(rootIndex()) : 0; }

int DiffLinesView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect DiffLinesView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex()) {
    return {};
  }
  // In viewport coordinates. 64 bits are needed: row 100,000,000 starts at 2,200,000,000, past the
  // int limit.
  const qint64 top = qint64(index.row()) * kRowHeight - verticalOffset();
  // Stopping at half the int range leaves room for callers to add heights or offsets to the
  // result.
  if (top < std::numeric_limits<int>::min() / 2 || top > std::numeric_limits<int>::max() / 2) {
    return {};  // far off screen
  }
  return {0, int(top), viewport()->width(), kRowHeight};
}

QModelIndex DiffLinesView::indexAt(const QPoint& point) const {
  const qint64 row = (qint64(point.y()) + verticalOffset()) / kRowHeight;
  // The first test is needed because division rounds toward zero: y = -5 with offset 0 would give
  // row 0. Normal case: y = 30 with offset 100 gives 130 / 22, row 5.
  if (point.y() < -verticalOffset() || row >= rows() || point.x() < 0 || point.x() >= viewport()->width()) {
    return {};
  }
  return model()->index(int(row), 0, rootIndex());
}

void DiffLinesView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) {
    return;
  }
  const qint64 top = qint64(index.row()) * kRowHeight;
  const qint64 height = viewport()->height();
  const qint64 offset = verticalOffset();
  qint64 to = offset;
  switch (hint) {
    case PositionAtTop: to = top; break;
    case PositionAtBottom: to = top + kRowHeight - height; break;
    case PositionAtCenter: to = top - (height - kRowHeight) / 2; break;
    case EnsureVisible:
      if (top < offset) {
        // A row already in full view changes nothing; otherwise the shortest move is made. With
        // offset 0 and height 200, row 10 spans 220 to 242, so the offset becomes 42.
        to = top;
      } else if (top + kRowHeight > offset + height) {
        to = top + kRowHeight - height;
      }
      break;
  }
  verticalScrollBar()->setValue(int(std::clamp<qint64>(to, 0, verticalScrollBar()->maximum())));
}

QModelIndex DiffLinesView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int count = rows();
  if (count == 0) {
    return {};
  }
  // At least one, so that paging still moves in a view lower than a row.
  const int page = std::max(1, viewport()->height() / kRowHeight);
  const QModelIndex current = currentIndex();
  // With no current row, movement starts from the topmost one on screen.
  const int at = current.isValid() ? current.row() : verticalOffset() / kRowHeight;
  int to = at;
  switch (action) {
    case MoveUp:
    case MovePrevious: to = at - 1; break;
    case MoveDown:
    case MoveNext: to = at + 1; break;
    case MovePageUp: to = at - page; break;
    case MovePageDown: to = at + page; break;
    case MoveHome: to = 0; break;
    case MoveEnd: to = count - 1; break;
    case MoveLeft:
    case MoveRight: break;
  }
  // Steps past either end stop there: page up from row 3 by 10 gives -7, then 0.
  return model()->index(std::clamp(to, 0, count - 1), 0, rootIndex());
}

void DiffLinesView::updateGeometries() {
  // The range stops short of the int limit: past some 97 million lines the last ones are not reached.
  const qint64 content = qint64(rows()) * kRowHeight;
  // 100 rows in a viewport of 500 pixels give 2200 - 500 = 1700; content that fits gives 0, so
  // nothing scrolls.
  const qint64 maximum = std::max<qint64>(0, content - viewport()->height());
  verticalScrollBar()->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
  verticalScrollBar()->setSingleStep(kRowHeight);
  verticalScrollBar()->setPageStep(viewport()->height());
  QAbstractItemView::updateGeometries();
}

void DiffLinesView::paintEvent(QPaintEvent* event) {
  const int count = rows();
  if (count == 0) {
    return;
  }
  QPainter painter(viewport());
  const QRect area = event->rect();
  const qint64 offset = verticalOffset();
  // With offset 50 and an exposed area from 0 to 99, this gives row 2 and the next line row 6,
  // both partly visible.
  const qint64 first = std::max<qint64>(0, (offset + area.top()) / kRowHeight);
  const qint64 last = std::min<qint64>(count - 1, (offset + area.bottom()) / kRowHeight);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  for (qint64 row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(int(row), 0, rootIndex());
    // Row 2 at offset 50 lands at y = -6, so its upper part is cut off by the viewport.
    option.rect = QRect(0, int(row * kRowHeight - offset), viewport()->width(), kRowHeight);
    option.index = index;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

}  // namespace features::document_tools
