/*
 * Lets the user walk through the folders another device shares, pick entries and start downloads
 * of them. The page holds the browsing state; clicks and keys alter it through one helper that
 * schedules an update, and the update watches the listing for the current place, then refreshes
 * the bar, the breadcrumbs and the body. The body shows placeholders, the entry list or a message.
 * The list paints its rows through a delegate and lays real download buttons over the painted
 * marks, while separate accessibility objects describe the same rows by position. Downloads run as
 * coroutines that ask for a folder first and check that the page still exists before touching it
 * again.
 */
#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_icon_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QListView>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The themed icon helpers receive this as a function and the delegate calls it while painting, so
// a painted mark and the button laid over it share one tint.
QColor browserIconColor(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// A scheme whose tertiary colour is 0 counts as having none, and folders then take the secondary
// colour.
QColor directoryColor(const QWidget* w) {
  const auto& s = ThemeContextX::scheme(w);
  return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
}

QColor mutedText(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

QString entryIcon(const RemoteEntry& entry) {
  return entry.isDirectory ? QStringLiteral("folder") : core::file::FileIconUtils::iconForFile(entry.name);
}

// The colour of a file type is a packed ARGB value; fromRgba keeps its alpha, which the plain QRgb
// constructor would drop.
QColor entryIconColor(const QWidget* w, const RemoteEntry& entry) {
  return entry.isDirectory ? directoryColor(w) : QColor::fromRgba(core::file::FileIconUtils::colorForFile(entry.name));
}

// The text lines of a name: the last one elided.
QStringList nameLines(const QString& text, const QFont& font, int width, int maxLines) {
  QStringList lines;
  // The layout breaks the name at the given width one line at a time. The sizing and the painting
  // code both split names here, so a change affects row heights as well as what is drawn.
  QTextLayout layout(text, font);
  layout.beginLayout();
  int consumed = 0;
  while (lines.size() < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      // The last permitted line takes the whole remaining text rather than the layout's own break,
      // so the ellipsis shows that something was cut. With maxLines 1 this happens on the first
      // pass and the result is the full name elided once.
      lines.append(QFontMetrics(font).elidedText(text.mid(consumed), Qt::ElideRight, width));
      break;
    }
    lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    // Counted from the untrimmed line, so the next line starts after the break even when trimmed()
    // removed a space.
    consumed = line.textStart() + line.textLength();
  }
  layout.endLayout();
  // An empty name still yields one empty line, so callers that multiply the line count by the line
  // height keep a text row.
  if (lines.isEmpty()) lines.append(QString());
  return lines;
}

}  // namespace

// Paints one entry: the check box in multi-select mode or the icon, the name and a file's detail
// line, and the download and open marks. The download button of the row under the pointer or
// the current row is a real button laid over the painted one.
class RemoteEntryDelegate final : public QStyledItemDelegate {
 public:
  explicit RemoteEntryDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

  // Gives null when the index belongs to another kind of model or the row has no item; sizeHint
  // and paint both test for it.
  [[nodiscard]] const RemoteEntryItem* itemOf(const QModelIndex& index) const {
    auto* model = dynamic_cast<const core::widgets::KeyedListModel<RemoteEntryItem>*>(index.model());
    return model ? model->itemAt(index.row()) : nullptr;
  }
  [[nodiscard]] QFont nameFont() const {
    return core::theme::fontFor(ThemeContextX::theme(view_), core::theme::TextRole::bodyLarge, ThemeContextX::textScale(view_));
  }
  [[nodiscard]] QFont detailFont() const {
    return core::theme::fontFor(ThemeContextX::theme(view_), core::theme::TextRole::bodySmall, ThemeContextX::textScale(view_));
  }
  // Where the download button sits in a row's rect.
  [[nodiscard]] static QRect downloadRect(const QRect& row, const RemoteEntryItem& item) {
    // An uncompacted folder row also shows a chevron, so its button moves left by the chevron's 20
    // pixels and a 12 pixel gap. With row.right() at 399, a file's button ends at 391 and starts
    // at 358, while a folder's ends at 359 and starts at 326.
    const int right = row.right() - 8 - (item.entry.isDirectory && !item.compact ? 20 + 12 : 0);
    return {right - kButton + 1, row.center().y() - kButton / 2, kButton, kButton};
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* item = itemOf(index);
    if (item == nullptr) return QStyledItemDelegate::sizeHint(option, index);
    // The viewport's width less the spacing around each row: the list is one column.
    const int available = view_->viewport()->width() - 2;
    // The option's own rect is the fallback while the viewport has no usable width yet, and 120 is
    // the floor, so an early layout can't produce a zero or negative row.
    const int width = std::max(120, available > 0 ? available : option.rect.width());
    const int textWidth = std::max(40, width - textLeft(*item) - trailingWidth(*item) - 12);
    const int lines = static_cast<int>(nameLines(item->entry.name, nameFont(), textWidth, item->compact ? 2 : 1).size());
    int texts = lines * QFontMetrics(nameFont()).lineSpacing();
    if (!item->entry.isDirectory) texts += 2 + QFontMetrics(detailFont()).lineSpacing();
    // The row is as tall as its tallest part plus 16 pixels of padding. A folder with one 20 pixel
    // text line gets 16 + 34 = 50 in normal mode, where the button decides, and 16 + 28 = 44 in
    // multi-select mode.
    return {width, 16 + std::max({texts, 28, item->multi ? 20 : kButton})};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* item = itemOf(index);
    if (item == nullptr) return;
    // Paired with the restore at the end, because the painter is shared between rows and the pen,
    // brush, font and render hint set here would carry over to the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const auto& scheme = ThemeContextX::scheme(view_);
    if (item->multi && item->selected) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(toQColor(scheme.primaryContainer));
      painter->drawRoundedRect(QRectF(r), 8, 8);
    }
    // The ring needs both the row's focus state and the view's own keyboard focus. Insetting it by
    // one pixel keeps the two pixel pen inside the row's rect.
    if ((option.state & QStyle::State_HasFocus) && view_->hasFocus()) {
      painter->setPen(QPen(toQColor(scheme.primary), 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 8, 8);
    }
    const qreal dpr = view_->devicePixelRatioF();
    const int left = r.left() + (item->compact ? 12 : 16);
    if (item->multi) {
      // The check box is only a picture drawn by the current style; clicks on it are handled as
      // clicks on the row.
      QStyleOptionButton check;
      check.rect = QRect(left, r.center().y() - 10, 20, 20);
      check.state = QStyle::State_Enabled | (item->selected ? QStyle::State_On : QStyle::State_Off);
      view_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, view_);
    } else {
      painter->drawPixmap(QPoint(left, r.center().y() - 14),
                          core::theme::MaterialIcons::pixmap(entryIcon(item->entry), 28, entryIconColor(view_, item->entry), dpr));
    }
    const int textX = r.left() + textLeft(*item);
    const int textWidth = std::max(40, r.right() - 8 - trailingWidth(*item) - 12 - textX);
    const QStringList lines = nameLines(item->entry.name, nameFont(), textWidth, item->compact ? 2 : 1);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    // The name lines and the detail line are centred as one block. One name line of 20 and a
    // detail line of 16 make 20 + 2 + 16 = 38, so drawing starts 19 pixels above the row's centre.
    int height = static_cast<int>(lines.size()) * nameMetrics.lineSpacing();
    if (!item->entry.isDirectory) height += 2 + detailMetrics.lineSpacing();
    int y = r.center().y() - height / 2;
    painter->setFont(nameFont());
    painter->setPen(toQColor(scheme.onSurface));
    for (const auto& line : lines) {
      painter->drawText(QRect(textX, y, textWidth, nameMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += nameMetrics.lineSpacing();
    }
    if (!item->entry.isDirectory) {
      y += 2;
      painter->setFont(detailFont());
      painter->setPen(mutedText(view_));
      painter->drawText(QRect(textX, y, textWidth, detailMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                        detailMetrics.elidedText(item->entry.detailLine(), Qt::ElideRight, textWidth));
    }
    const int right = r.right() - 8;
    // In multi-select mode the check box takes the icon's place on the left, so a smaller file
    // type icon moves to the right edge and the download mark is left out.
    if (item->multi) {
      painter->drawPixmap(QPoint(right - 18 + 1, r.center().y() - 9),
                          core::theme::MaterialIcons::pixmap(entryIcon(item->entry), 18, entryIconColor(view_, item->entry), dpr));
    } else {
      const QRect button = downloadRect(r, *item);
      const QString icon = item->entry.isDirectory ? QStringLiteral("drive_folder_upload") : QStringLiteral("download");
      // The centre of a 34 pixel rect lies 16 pixels from its left edge, so subtracting 10 and
      // adding 1 starts the 20 pixel icon at 7, with 7 pixels left on either side.
      painter->drawPixmap(button.center() - QPoint(10, 10) + QPoint(1, 1),
                          core::theme::MaterialIcons::pixmap(icon, 20, browserIconColor(view_), dpr));
      if (item->entry.isDirectory && !item->compact) {
        painter->drawPixmap(QPoint(right - 20 + 1, r.center().y() - 10),
                            core::theme::MaterialIcons::pixmap(QStringLiteral("chevron_right"), 20, browserIconColor(view_), dpr));
      }
    }
    painter->restore();
  }

  // Shared by the painted mark, the row height and the fixed size of the real buttons; they must
  // agree for a button to cover its mark exactly.
  static constexpr int kButton = 34;

 private:
  // Left margin, leading picture and a 12 pixel gap: 16 + 28 + 12 = 56 in a normal row, 12 + 20 +
  // 12 = 44 in a compact multi-select row.
  [[nodiscard]] static int textLeft(const RemoteEntryItem& item) { return (item.compact ? 12 : 16) + (item.multi ? 20 : 28) + 12; }
  // Width kept free for what stands at the right: 18 in multi-select mode, 34 for the download
  // mark alone, 34 + 12 + 20 = 66 when a chevron follows it.
  [[nodiscard]] static int trailingWidth(const RemoteEntryItem& item) {
    if (item.multi) return 18;
    return kButton + (item.entry.isDirectory && !item.compact ? 12 + 20 : 0);
  }

  QListView* view_;
};

// Declared ahead because the list's constructor installs it, while its body needs accessibility
// classes that in turn need the complete list class.
QAccessibleInterface* remoteEntriesAccessibleFactory(const QString&, QObject* object);

// The listing. A press held for half a second, a right click or the menu key is the long press;
// a click, Enter or Space the tap.
class RemoteEntryList final : public QListView {
 public:
  // What the list reports to its owner. An empty function is allowed: run() and the button handler
  // skip it.
  struct Callbacks {
    std::function<void(const RemoteEntry&)> tap;
    std::function<void(const RemoteEntry&)> longPress;
    std::function<void(const RemoteEntry&)> download;
  };

  RemoteEntryList(Callbacks callbacks, QWidget* parent) : QListView(parent), callbacks_(std::move(callbacks)) {
    // The static initialiser runs once per process, on the first list made, however many lists
    // follow.
    static const bool accessible = [] {
      QAccessible::installFactory(remoteEntriesAccessibleFactory);
      return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("lan_remote_entries"));
    setFrameShape(QFrame::NoFrame);
    // Check marks come from the item's own selected flag, not from Qt's selection model, which
    // here serves to track the current row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setSpacing(1);
    // Without tracking, move events arrive only while a button is held, and the row under the
    // pointer could not be followed.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    // The viewport is inset by these margins, so row rects, pointer positions and button geometry
    // in this class are in viewport coordinates, not the list's.
    setViewportMargins(7, 3, 7, 7);
    // Rows are identified by their path. The same key is what buttonKey_ stores, so a row can be
    // found again after the listing has changed.
    model_ = new core::widgets::KeyedListModel<RemoteEntryItem>(
        [](const RemoteEntryItem& item) { return item.entry.path; },
        [](const RemoteEntryItem& item, int role) -> QVariant {
          if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return item.entry.name;
          if (role == Qt::AccessibleDescriptionRole) return item.entry.detailLine();
          if (role == Qt::CheckStateRole && item.multi) return item.selected ? Qt::Checked : Qt::Unchecked;
          return {};
        },
        this);
    setModel(model_);
    delegate_ = new RemoteEntryDelegate(this);
    setItemDelegate(delegate_);
    // Two buttons, one with the folder icon and one with the file icon. At most one is shown at a
    // time, and placeButtonNow chooses it.
    for (const bool directory : {false, true}) {
      auto* button = core::widgets::themedIconButton(
          viewport(), QStringLiteral("lan_remote_entry_download"),
          directory ? QStringLiteral("drive_folder_upload") : QStringLiteral("download"), 20, browserIconColor);
      button->setFixedSize(RemoteEntryDelegate::kButton, RemoteEntryDelegate::kButton);
      // The filter lets the list learn when the keyboard moves focus to one of these buttons.
      button->installEventFilter(this);
      button->hide();
      connect(button, &QToolButton::clicked, this, [this] {
        // The entry is looked up by key at the moment of the click, so a button whose entry has
        // left the listing does nothing instead of downloading whatever took that row.
        if (const auto* item = model_->item(buttonKey_); item && callbacks_.download) callbacks_.download(item->entry);
      });
      (directory ? folderDownload_ : fileDownload_) = button;
    }
    // These four signals cover a new current row, changed or removed rows and scrolling. They
    // often come in bursts, which placeButton merges into one placement.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { placeButton(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { placeButton(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { placeButton(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeButton(); });
  }

  [[nodiscard]] core::widgets::KeyedListModel<RemoteEntryItem>* entries() const { return model_; }
  [[nodiscard]] const RemoteEntryItem* itemAtRow(int row) const { return model_->itemAt(row); }

  // What a row offers a screen reader: its tap and its download, as a click would run them.
  void tapRow(int row) { run(callbacks_.tap, model_->index(row)); }
  // Multi-select rows have no download mark, so the request is refused here as well. A request
  // posted before the mode changed therefore ends without effect.
  void downloadRow(int row) {
    const auto* item = model_->itemAt(row);
    if (item != nullptr && !item->multi) run(callbacks_.download, model_->index(row));
  }
  // Where a row's download mark is drawn, in the viewport's coordinates (empty in multi-select).
  [[nodiscard]] QRect downloadMarkOf(int row) const {
    const auto* item = model_->itemAt(row);
    if (item == nullptr || item->multi) return {};
    return RemoteEntryDelegate::downloadRect(visualRect(model_->index(row)), *item);
  }

  void setEntries(const QList<RemoteEntryItem>& items) {
    model_->setItems(items);
    // A listing without a current row gets its first one, so Enter and the menu key have a target
    // at once. NoUpdate moves the current index without touching the selection.
    if (!currentIndex().isValid() && model_->rowCount() > 0) {
      selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    }
    // Row heights follow the names and the width.
    scheduleDelayedItemsLayout();
    placeButton();
  }

  // Placed after the current turn, once the rows are laid out: once per turn however often asked.
  void placeButton() {
    // While a placement is pending, further requests return here; that also makes it cheap to call
    // from geometry and scroll handlers.
    if (placing_) return;
    placing_ = true;
    QPointer<RemoteEntryList> self(this);
    core::async::post(this, [self] {
      if (!self) return;
      // Cleared before placing, since the layout that placeButtonNow forces can reach
      // updateGeometries and ask again. That request then gets a turn of its own instead of being
      // swallowed.
      self->placing_ = false;
      self->placeButtonNow();
    });
  }

  // The button over the row under the pointer, else over the current row.
  void placeButtonNow() {
    // The view lays itself out while it is being made, before its buttons exist.
    if (model_ == nullptr || folderDownload_ == nullptr || fileDownload_ == nullptr) return;
    // Runs any pending layout first; without it visualRect could still answer with positions from
    // before the last change of names or width.
    executeDelayedItemsLayout();
    // A button the keyboard reached stays on the current row wherever the pointer rests.
    const bool keyboard = folderDownload_->hasFocus() || fileDownload_->hasFocus();
    const QModelIndex index = hovered_.isValid() && !keyboard ? QModelIndex(hovered_) : currentIndex();
    const auto* item = index.isValid() ? model_->itemAt(index.row()) : nullptr;
    const QRect rect = item != nullptr ? visualRect(index) : QRect();
    // A button is shown only for an existing row outside multi-select mode that is at least partly
    // inside the viewport.
    const bool shown = item != nullptr && !item->multi && rect.isValid() && viewport()->rect().intersects(rect);
    // With nothing to show this falls to the file button; the folder button is hidden by the next
    // step and the file button by the branch after it.
    auto* button = shown && item->entry.isDirectory ? folderDownload_ : fileDownload_;
    // Only the other button hides: hiding the one that stays would take its keyboard focus away.
    (button == folderDownload_ ? fileDownload_ : folderDownload_)->hide();
    if (!shown) {
      button->hide();
      return;
    }
    // Must be stored together with the geometry, because the click handler trusts this key, not
    // the button's position, to tell which entry is meant.
    buttonKey_ = model_->keyAt(index.row());
    core::widgets::setTipAndName(button, item->entry.isDirectory ? lanTr(this, "lan.download_folder", "下载文件夹")
                                                                 : lanTr(this, "lan.download", "下载"));
    button->setGeometry(RemoteEntryDelegate::downloadRect(rect, *item));
    button->show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Focus on a button changes the rule for where it belongs, from the hovered row to the current
    // one, so it has to be placed anew. The event itself goes on unaltered.
    if (event->type() == QEvent::FocusIn && (watched == folderDownload_ || watched == fileDownload_)) placeButton();
    return QListView::eventFilter(watched, event);
  }
  // A click on the painted mark downloads as the button laid over it would: the button is placed a
  // turn after the pointer arrives, and a click may come first.
  [[nodiscard]] bool onDownloadMark(const QModelIndex& index, const QPoint& point) const {
    return index.isValid() && downloadMarkOf(index.row()).contains(point);
  }
  // The base handler is not called, so QListView's own selection and drag handling stays out. A
  // press leads to one of three paths: the download mark, the right button, or a left press that
  // may become a tap or a long press.
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Any mouse button moves the current row, so the keyboard and the download button carry on
    // from where the user clicked.
    if (index.isValid()) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (event->button() == Qt::LeftButton && onDownloadMark(index, event->position().toPoint())) {
      // Remembers the mark and leaves the hold timer alone, so a press on the mark does not turn
      // into a long press however long it is held.
      markPressed_ = index;
      setFocus(Qt::MouseFocusReason);
      return;
    }
    if (event->button() == Qt::RightButton) {
      // The right button acts on the press, without waiting for the release. Outside the rows the
      // index is invalid and run() ignores it.
      run(callbacks_.longPress, index);
      return;
    }
    if (event->button() == Qt::LeftButton && index.isValid()) {
      longPressed_ = false;
      // A persistent index follows its row when rows are inserted or removed during the hold, and
      // becomes invalid if the row goes away.
      pressed_ = index;
      QPointer<RemoteEntryList> self(this);
      hold_ = core::async::singleShot(core::async::Duration(500), [self] {
        if (!self) return;
        // Marks the press as used up. Without it, letting go after a long press would also run the
        // tap, which in multi-select mode toggles the entry that was just picked.
        self->longPressed_ = true;
        self->run(self->callbacks_.longPress, self->pressed_);
      });
    }
    setFocus(Qt::MouseFocusReason);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex at = indexAt(event->position().toPoint());
    if (markPressed_.isValid()) {
      // As with an ordinary button, the release has to land on the mark that was pressed; sliding
      // off it or onto another row cancels the download.
      const bool same = at == QModelIndex(markPressed_) && onDownloadMark(at, event->position().toPoint());
      // Cleared before the callback, because the download opens a modal folder picker and other
      // mouse events can arrive while it is open.
      markPressed_ = QPersistentModelIndex();
      if (same) run(callbacks_.download, at);
      return;
    }
    const bool wasLong = longPressed_;
    // Stops the half-second timer, so a short press can't fire a long press after the button is
    // already up.
    hold_.cancel();
    const QModelIndex index = indexAt(event->position().toPoint());
    // A tap needs a press and a release on the same row, with no long press in between.
    if (!wasLong && index.isValid() && index == QModelIndex(pressed_)) run(callbacks_.tap, index);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The second click of a double click on the mark starts no second download.
    if (onDownloadMark(indexAt(event->position().toPoint()), event->position().toPoint())) return;
    // Qt delivers this event in place of the second press, so it is passed on as one. Two quick
    // clicks on a row then count as two taps.
    mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Acts only when the pointer reaches another row, or leaves the rows; movement inside one row
    // costs no placement.
    if (index != QModelIndex(hovered_)) {
      hovered_ = index;
      placeButton();
    }
  }
  void leaveEvent(QEvent* event) override {
    QListView::leaveEvent(event);
    // With no hovered row the button goes back to the current row.
    hovered_ = QPersistentModelIndex();
    placeButton();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      // These keys are taken before QListView sees them, so its own activation and type-ahead
      // search don't act on them. Other keys, such as the arrows, still reach the base class.
      run(callbacks_.tap, currentIndex());
      return;
    }
    if (key == Qt::Key_Menu) {
      run(callbacks_.longPress, currentIndex());
      return;
    }
    QListView::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QListView::resizeEvent(event);
    // Row sizes are computed from the viewport's width, so a resize makes every cached height and
    // position out of date.
    scheduleDelayedItemsLayout();
    placeButton();
  }
  // Qt calls this when scroll ranges or the layout change, which can move rows without any of the
  // connected signals being sent.
  void updateGeometries() override {
    QListView::updateGeometries();
    placeButton();
  }

 private:
  // The shared way from an input to a callback: an invalid index, a row without an item or an
  // empty function ends here, so the event handlers need no checks of their own.
  void run(const std::function<void(const RemoteEntry&)>& action, const QModelIndex& index) {
    const auto* item = index.isValid() ? model_->itemAt(index.row()) : nullptr;
    if (item == nullptr || !action) return;
    // A copy: the action may change the listing.
    const RemoteEntry entry = item->entry;
    action(entry);
  }

  Callbacks callbacks_;
  core::widgets::KeyedListModel<RemoteEntryItem>* model_ = nullptr;
  RemoteEntryDelegate* delegate_ = nullptr;
  QToolButton* folderDownload_ = nullptr;
  QToolButton* fileDownload_ = nullptr;
  // Path of the entry that the visible download button stands for.
  QString buttonKey_;
  // Row under the pointer, invalid when there is none. The two indexes below it hold the row of a
  // pending press and the row whose download mark was pressed.
  QPersistentModelIndex hovered_;
  QPersistentModelIndex pressed_;
  QPersistentModelIndex markPressed_;
  // Set when the hold timer fires and reset by the next left press on a row; the release handler
  // reads it to tell a long press from a tap.
  bool longPressed_ = false;
  bool placing_ = false;
  core::async::Timer hold_;
};

namespace {

// A row's download button as a screen reader meets it: a button in every row, pressed as the one
// laid over the row under the pointer. Read from the list's current rows, so a new listing needs
// no update here.
class RemoteEntryDownloadAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  // Holds a row number, not an entry. After a new listing the same object speaks for whatever
  // entry now has that row.
  RemoteEntryDownloadAccessible(RemoteEntryList* list, int row) : list_(list), row_(row) {}

  // Worked out afresh on each call, so the button turns invalid in multi-select mode and valid
  // again afterwards without being recreated.
  [[nodiscard]] bool isValid() const override {
    const auto* item = list_ ? list_->itemAtRow(row_) : nullptr;
    return item != nullptr && !item->multi;
  }
  // No QObject stands behind a row's button, so Qt can't find this interface through an object. It
  // has to be registered and is reached by its id.
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override;
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    // Buttons of the same kind share one name, so the description carries the entry's name to tell
    // them apart.
    if (kind == QAccessible::Name) {
      return list_->itemAtRow(row_)->entry.isDirectory ? lanTr(list_, "lan.download_folder", "下载文件夹")
                                                       : lanTr(list_, "lan.download", "下载");
    }
    if (kind == QAccessible::Description) return list_->itemAtRow(row_)->entry.name;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  [[nodiscard]] QRect rect() const override {
    if (!isValid()) return {};
    const QRect mark = list_->downloadMarkOf(row_);
    // downloadMarkOf answers in viewport coordinates, while accessibility rects are in screen
    // coordinates.
    return {list_->viewport()->mapToGlobal(mark.topLeft()), mark.size()};
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::Button; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invisible = true;
      return state;
    }
    state.focusable = true;
    // A scrolled-away row stays valid and can still be pressed; it is only reported as off screen.
    if (!list_->viewport()->rect().intersects(list_->downloadMarkOf(row_))) state.offscreen = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  [[nodiscard]] QStringList actionNames() const override {
    return isValid() ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    if (name != pressAction() || !isValid()) return;
    // After the bus's call returns: the download opens a modal folder picker.
    QPointer<RemoteEntryList> list = list_;
    const int row = row_;
    // The listing may change before the posted call runs, so the list is held by a guarded pointer
    // and downloadRow checks the row again.
    core::async::post(list_, [list, row] {
      if (list) list->downloadRow(row);
    });
  }
  [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }
  [[nodiscard]] int row() const { return row_; }

 private:
  QPointer<RemoteEntryList> list_;
  int row_;
};

// One entry of the listing: its name, its detail line, its check box state in multi-select mode,
// and its download button as its child.
class RemoteEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  RemoteEntryAccessible(RemoteEntryList* list, int row) : list_(list), row_(row) {}
  ~RemoteEntryAccessible() override {
    // The child was registered by this object, so this object must remove it; id 0 means that none
    // was ever asked for.
    if (download_ != 0) QAccessible::deleteAccessibleInterface(download_);
  }

  [[nodiscard]] bool isValid() const override { return list_ && list_->itemAtRow(row_) != nullptr; }
  [[nodiscard]] QObject* object() const override { return nullptr; }
  [[nodiscard]] QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  [[nodiscard]] QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
  // A multi-select row has no download button. A child registered earlier is kept in download_ and
  // serves again once the mode ends.
  [[nodiscard]] int childCount() const override {
    const auto* item = isValid() ? list_->itemAtRow(row_) : nullptr;
    return item != nullptr && !item->multi ? 1 : 0;
  }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    if (index != 0 || childCount() == 0) return nullptr;
    // Made on the first request and then reused, so repeated queries get the same interface and
    // not a new registration each time.
    if (download_ == 0) {
      download_ = QAccessible::registerAccessibleInterface(new RemoteEntryDownloadAccessible(list_, row_));
    }
    return QAccessible::accessibleInterface(download_);
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    // Compares with the registered child without creating one, so asking for an index has no side
    // effect.
    return child != nullptr && download_ != 0 && child == QAccessible::accessibleInterface(download_) ? 0 : -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    auto* button = child(0);
    return button != nullptr && button->rect().contains(x, y) ? button : nullptr;
  }
  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    const auto& entry = list_->itemAtRow(row_)->entry;
    if (kind == QAccessible::Name) return entry.name;
    if (kind == QAccessible::Description) return entry.detailLine();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  [[nodiscard]] QRect rect() const override {
    if (!isValid()) return {};
    const QRect shown = list_->visualRect(list_->model()->index(row_, 0));
    return {list_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
  }
  [[nodiscard]] QAccessible::Role role() const override { return QAccessible::ListItem; }
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state;
    const auto* item = isValid() ? list_->itemAtRow(row_) : nullptr;
    if (item == nullptr) {
      state.invisible = true;
      return state;
    }
    state.focusable = true;
    state.selectable = true;
    // Selected follows the current row, which the arrow keys move. Whether the entry is ticked is
    // a separate matter, reported as checked further down.
    if (list_->currentIndex().row() == row_) {
      state.selected = true;
      state.focused = list_->hasFocus();
    }
    if (item->multi) {
      state.checkable = true;
      state.checked = item->selected;
    }
    // visualRect and the viewport's rect share one coordinate system, so no mapping to the screen
    // is needed for this test.
    if (!list_->viewport()->rect().intersects(list_->visualRect(list_->model()->index(row_, 0)))) {
      state.offscreen = true;
    }
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  // A directory opens; in multi-select mode every row toggles.
  [[nodiscard]] QStringList actionNames() const override {
    const auto* item = isValid() ? list_->itemAtRow(row_) : nullptr;
    if (item == nullptr) return {};
    if (item->multi) return {toggleAction()};
    // A file outside multi-select mode offers no action of its own, since a tap on it does
    // nothing; its download is reached through the child button.
    return item->entry.isDirectory ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& name) override {
    // actionNames is empty for an invalid row, so this one test covers both a vanished row and an
    // action that the current mode doesn't offer.
    if (!actionNames().contains(name)) return;
    QPointer<RemoteEntryList> list = list_;
    const int row = row_;
    // Posted because a tap can replace the whole listing, which should not happen while the
    // accessibility call that asked for it is still running.
    core::async::post(list_, [list, row] {
      if (list) list->tapRow(row);
    });
  }
  [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }
  [[nodiscard]] int row() const { return row_; }

 private:
  QPointer<RemoteEntryList> list_;
  int row_;
  // Id of the registered download button, 0 until first requested. It is mutable because child()
  // is const but creates on demand.
  mutable QAccessible::Id download_ = 0;
};

// The listing as a list of its entries, each made when a screen reader first asks for it.
class RemoteEntriesAccessible final : public QAccessibleWidget {
 public:
  explicit RemoteEntriesAccessible(RemoteEntryList* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~RemoteEntriesAccessible() override {
    // Deleting a row's interface runs its destructor, which in turn removes that row's download
    // button.
    for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
  }

  [[nodiscard]] int childCount() const override { return list()->model()->rowCount(); }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    // The bound is checked against the present row count before the cache, so a row cached from a
    // longer listing is not handed out.
    if (index < 0 || index >= childCount()) return nullptr;
    // Cached by row number. The cached objects hold no entry data, so they stay usable when the
    // listing is replaced.
    if (const auto it = rows_.constFind(index); it != rows_.constEnd()) return QAccessible::accessibleInterface(*it);
    auto* row = new RemoteEntryAccessible(list(), index);
    rows_.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    // An interface of another type, or null, fails the cast and is reported as not a child.
    const auto* row = dynamic_cast<const RemoteEntryAccessible*>(child);
    return row != nullptr && row->isValid() ? row->row() : -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
    // Screen readers pass screen coordinates, while indexAt expects viewport ones.
    const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
  }

 private:
  // The cast holds because the constructor accepts nothing but a RemoteEntryList.
  [[nodiscard]] RemoteEntryList* list() const { return static_cast<RemoteEntryList*>(widget()); }

  mutable QHash<int, QAccessible::Id> rows_;
};

// Goes through the list's child(), so the answer is the cached interface of the row and not a
// second object for it.
QAccessibleInterface* RemoteEntryDownloadAccessible::parent() const {
  auto* list = QAccessible::queryAccessibleInterface(list_);
  return list != nullptr ? list->child(row_) : nullptr;
}

}  // namespace

// Qt asks the installed factories about objects of many kinds; null tells it to go on with the
// next one.
QAccessibleInterface* remoteEntriesAccessibleFactory(const QString&, QObject* object) {
  auto* list = dynamic_cast<RemoteEntryList*>(object);
  return list != nullptr ? new RemoteEntriesAccessible(list) : nullptr;
}

namespace {

// A chip of the breadcrumb bar; the current place is bold, in the primary colour, and not a button.
QWidget* crumbChip(QWidget* parent, const QString& text, bool current, int maxWidth, std::function<void()> onTap) {
  if (current) {
    auto* label = new core::widgets::ElidedText(text, parent);
    label->setObjectName(QStringLiteral("lan_remote_crumb_current"));
    label->setMaxLines(1);
    label->setTextRole(core::theme::TextRole::labelLarge);
    label->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); });
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setMaximumWidth(maxWidth);
    // Keeps a short name from being squeezed by the strip's layout, and is measured after the font
    // has become bold. With a limit of 132, a text 60 pixels wide gets a minimum of 64, and one of
    // 300 pixels gets 132.
    label->setMinimumWidth(std::min(maxWidth, label->fontMetrics().horizontalAdvance(text) + 4));
    return label;
  }
  auto* button = new QPushButton(parent);
  button->setObjectName(QStringLiteral("lan_remote_crumb"));
  button->setProperty("variant", QStringLiteral("text"));
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setText(
      core::widgets::escapeMnemonics(button->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 16)));
  // A screen reader gets the full name even when the visible text is shortened.
  button->setAccessibleName(text);
  button->setMaximumWidth(maxWidth);
  // With the button as context the connection ends together with it, which matters because chips
  // are replaced as the user moves about.
  QObject::connect(button, &QPushButton::clicked, button, std::move(onTap));
  return button;
}

}  // namespace

// The icon buttons take bar_ as their parent, so bar_ must be initialised before them. C++ follows
// the order in which the members are declared in the class, not the order of this list.
RemoteBrowserPage::RemoteBrowserPage(QString peerId, QString peerName, QWidget* parent)
    : ConsumerWidget(parent),
      peerId_(std::move(peerId)),
      peerName_(std::move(peerName)),
      bar_(new LanPageBar(this)),
      selectAll_(core::widgets::themedIconButton(bar_, QStringLiteral("lan_remote_select_all"),
                                                 QStringLiteral("select_all"), 22, browserIconColor)),
      downloadSelected_(core::widgets::themedIconButton(bar_, QStringLiteral("lan_remote_download_selected"),
                                                        QStringLiteral("download"), 22, browserIconColor)),
      multiSelect_(core::widgets::themedIconButton(bar_, QStringLiteral("lan_remote_multi_select"),
                                                   QStringLiteral("checklist"), 22, browserIconColor)),
      refresh_(core::widgets::themedIconButton(bar_, QStringLiteral("lan_remote_refresh"), QStringLiteral("refresh"),
                                               22, browserIconColor)),
      crumbs_(new QScrollArea(this)),
      body_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("lan_remote_browser_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  bar_->addAction(refresh_);
  bar_->addAction(selectAll_);
  bar_->addAction(downloadSelected_);
  bar_->addAction(multiSelect_);
  connect(multiSelect_, &QToolButton::clicked, this, [this] {
    change([](RemoteBrowserState& s) { s.enterMultiSelect(); });
  });
  connect(selectAll_, &QToolButton::clicked, this, [this] {
    // Read and not watched, since a click needs the listing once. The key is built at that moment,
    // so it matches the place then open.
    const auto listing = read(remoteBrowseProvider(currentKey()));
    if (!listing.hasValue()) return;
    const auto entries = listing.requireValue().entries;
    change([entries](RemoteBrowserState& s) { s.selectAllOrClear(entries); });
  });
  connect(downloadSelected_, &QToolButton::clicked, this, [this] {
    const auto listing = read(remoteBrowseProvider(currentKey()));
    if (listing.hasValue()) downloadSelected(listing.requireValue().entries);
  });
  connect(refresh_, &QToolButton::clicked, this, [this] { reload(); });

  crumbs_->setObjectName(QStringLiteral("lan_remote_breadcrumbs"));
  crumbs_->setFrameShape(QFrame::NoFrame);
  crumbs_->setWidgetResizable(true);
  crumbs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  crumbs_->viewport()->setAutoFillBackground(false);
  crumbs_->hide();
  buildCrumbs();
  buildBody();
  column->addWidget(bar_);
  column->addWidget(crumbs_);
  column->addWidget(body_, 1);
}

// Identifies one place on one device. Reload, the selection actions and the update all build their
// key here, so they address the same listing.
BrowseParams RemoteBrowserPage::currentKey() const {
  return {peerId_, peerName_, state_.currentShareId(), state_.currentPath()};
}

// State changes from the page's controls go through here. Setting shownKind_ to -1 defeats the
// early return in updateView, so a toggled check box or a new mode is drawn even while a refresh
// is running.
void RemoteBrowserPage::change(const std::function<void(RemoteBrowserState&)>& step) {
  step(state_);
  shownKind_ = -1;
  scheduleUpdate();
}

void RemoteBrowserPage::reload() {
  // Invalidating drops the current answer so that the listing is fetched again; the update that
  // watches it then shows the result.
  if (auto* s = scope()) s->invalidate(remoteBrowseProvider(currentKey()));
}

void RemoteBrowserPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(event->size().width());
  // Acts only when the width crosses the compact limit. The flag affects row layout and chip
  // width, so both are redrawn, while an ordinary resize leaves the page's content alone.
  if (compact != compact_) {
    compact_ = compact;
    shownKind_ = -1;
    scheduleUpdate();
  }
}

void RemoteBrowserPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5) {
    reload();
    return;
  }
  // Escape is consumed only to leave multi-select mode; otherwise it goes to the base class like
  // any other key.
  if (event->key() == Qt::Key_Escape && state_.multiSelect()) {
    change([](RemoteBrowserState& s) { s.leaveMultiSelect(); });
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

void RemoteBrowserPage::updateBar(const core::state::AsyncValue<RemoteDirectoryResult>& listing) {
  const bool multi = state_.multiSelect();
  if (multi) {
    bar_->setTitle(lanTr(this, "lan.selected_items", "已选 {count} 项", {{"count", QString::number(state_.selected().size())}}));
    bar_->setLeading(QStringLiteral("close"), lanTr(this, "common.close", "关闭"),
                     [this] { change([](RemoteBrowserState& s) { s.leaveMultiSelect(); }); });
  } else {
    bar_->setTitle(peerName_.isEmpty() ? lanTr(this, "lan.remote_browse", "远程浏览") : peerName_);
    // The leading button has three cases: up one place inside a share, leaving the page at the
    // root, or no button when there is nothing to go back to.
    if (!state_.isRoot()) {
      bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"),
                       [this] { change([](RemoteBrowserState& s) { s.back(); }); });
    } else if (lanCanPop(this)) {
      bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
    } else {
      bar_->setLeading(QString(), QString(), {});
    }
  }
  // Compares counts, so with 3 entries listed and 3 selected the button offers to clear the
  // selection, and with 2 selected it offers to select all.
  const bool all = listing.hasValue() && state_.selected().size() == listing.requireValue().entries.size();
  core::widgets::setTipAndName(
      selectAll_, all ? lanTr(this, "lan.clear_selection", "清空选择") : lanTr(this, "lan.select_all", "全选"));
  core::widgets::setTipAndName(downloadSelected_, lanTr(this, "lan.download_selected", "下载选中"));
  core::widgets::setTipAndName(multiSelect_, lanTr(this, "lan.multi_select", "多选"));
  core::widgets::setTipAndName(refresh_, lanTr(this, "lan.refresh", "刷新"));
  selectAll_->setVisible(multi);
  downloadSelected_->setVisible(multi);
  // The entries to download are taken from the listing, so a selection alone is not enough while
  // no listing is available.
  downloadSelected_->setEnabled(!state_.selected().isEmpty() && listing.hasValue());
  multiSelect_->setVisible(!multi);
  refresh_->setVisible(!multi);
}

void RemoteBrowserPage::buildCrumbs() {
  auto* strip = new QWidget;
  crumbRow_ = new QHBoxLayout(strip);
  crumbRow_->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::none));
  crumbRow_->setSpacing(Spacing::xxs);
  // Tied to the row before the stretch is added. The stretch takes the spare width, so the chips
  // stay together at the left.
  crumbUnits_.emplace(crumbRow_);
  crumbRow_->addStretch(1);
  crumbs_->setWidget(strip);
}

void RemoteBrowserPage::updateBreadcrumbs() {
  const auto& items = state_.breadcrumbs();
  crumbs_->setVisible(!items.isEmpty());
  if (items.isEmpty()) return;
  const int maxWidth = compact_ ? 132 : 220;
  // The root chip, then a chevron and a chip per place: each unit is made once for its place, its
  // name and its being the current one.
  QStringList keys;
  // The width limit is part of each key, so switching between compact and wide layouts rebuilds
  // every chip with its new elision.
  keys.append(QStringLiteral("root|") + QString::number(maxWidth));
  for (qsizetype i = 0; i < items.size(); ++i) {
    // For place 0 named Docs in a wide layout the key is "0|Docs|1|220" while it is current.
    // Opening a folder below it changes the 1 to 0, so that chip is rebuilt as a button and the
    // earlier ones are kept.
    keys.append(QString::number(i) + u'|' + items[i].name + u'|' + (i == items.size() - 1 ? u'1' : u'0') + u'|' +
                QString::number(maxWidth));
  }
  QPointer<RemoteBrowserPage> self(this);
  // The builder captures items by reference, so it must run before this method returns. The click
  // handlers outlive it and therefore hold a guarded page pointer and the index by value.
  const bool changed = crumbUnits_->setKeys(keys, [this, self, &items, maxWidth](qsizetype index) -> QWidget* {
    auto* unit = new QWidget;
    auto* row = new QHBoxLayout(unit);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xxs);
    // Buttons, chevrons and the current place's text share one middle line.
    if (index == 0) {
      row->addWidget(crumbChip(unit, lanTr(this, "lan.root_directory", "根目录"), false, maxWidth,
                               [self] {
                                 if (self) self->change([](RemoteBrowserState& s) { s.goRoot(); });
                               }),
                     0, Qt::AlignVCenter);
      return unit;
    }
    // Unit 0 is the root chip, so unit n stands for place n - 1.
    const int i = static_cast<int>(index) - 1;
    row->addWidget(lanIcon(unit, QStringLiteral("chevron_right"), 16, browserIconColor), 0, Qt::AlignVCenter);
    row->addWidget(crumbChip(unit, items[i].name, i == items.size() - 1, maxWidth,
                             [self, i] {
                               if (self) self->change([i](RemoteBrowserState& s) { s.goTo(i); });
                             }),
                   0, Qt::AlignVCenter);
    return unit;
  });
  // Grows with the text scale within limits: a scale of 1 gives 44, 1.2 gives 52, and 1.5 would
  // give 66 but is held at 58.
  const int height = std::clamp(static_cast<int>(44 * core::theme::ThemeContextX::textScale(this)), 44, 58);
  crumbs_->setFixedHeight(height);
  if (changed) {
    // The current place stays in sight once the strip has its new width.
    QPointer<QScrollArea> crumbs(crumbs_);
    // Posted because the scroll bar's maximum still belongs to the old strip until the layout has
    // run.
    core::async::post(this, [crumbs] {
      if (crumbs) crumbs->horizontalScrollBar()->setValue(crumbs->horizontalScrollBar()->maximum());
    });
  }
}

void RemoteBrowserPage::buildBody() {
  QPointer<RemoteBrowserPage> self(this);
  RemoteEntryList::Callbacks callbacks;
  // Outside multi-select mode a tap opens folders and does nothing for files; inside it, a tap
  // toggles either kind.
  callbacks.tap = [self](const RemoteEntry& entry) {
    if (!self) return;
    if (self->state_.multiSelect()) {
      self->change([entry](RemoteBrowserState& s) { s.toggle(entry.path); });
    } else if (entry.isDirectory) {
      self->change([entry](RemoteBrowserState& s) { s.open(entry); });
    }
  };
  // Once multi-select mode is on, a long press changes nothing, so holding a row can't disturb an
  // existing selection.
  callbacks.longPress = [self](const RemoteEntry& entry) {
    if (self && !self->state_.multiSelect()) self->change([entry](RemoteBrowserState& s) { s.longPress(entry.path); });
  };
  callbacks.download = [self](const RemoteEntry& entry) {
    // The returned task is dropped. A QCoro task starts at once and goes on without its handle, so
    // the coroutine has to guard its own use of the page.
    if (self) self->downloadEntry(entry);
  };
  list_ = new RemoteEntryList(std::move(callbacks), body_);
  core::i18n::followTexts(list_, [this](const auto&) { list_->setAccessibleName(lanTr(this, "lan.remote_browse", "远程浏览")); });

  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  // Ten placeholder rows stand in for the listing until the first answer for a place arrives.
  for (int i = 0; i < 10; ++i) column->addWidget(new core::widgets::ShimmerListTile(28, 180, 120, rows));
  column->addStretch(1);
  loading_ = new core::widgets::ShimmerLoading(rows);

  // The empty listing and the failed one: an icon, the text and, for a failure, a retry.
  auto* message = new QScrollArea;
  message->setFrameShape(QFrame::NoFrame);
  message->setWidgetResizable(true);
  message->viewport()->setAutoFillBackground(false);
  auto* box = new QWidget;
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(24, 48, 24, 48);
  boxColumn->setSpacing(Spacing::lg);
  boxColumn->addStretch(1);
  // Both icons belong to the one message page; updateView shows the one that fits and hides the
  // other together with the retry button.
  emptyIcon_ = lanIcon(box, QStringLiteral("folder_open"), 64, [](const QWidget* w) { return mutedText(w); });
  errorIcon_ = lanIcon(box, QStringLiteral("error_outline"), 48,
                       [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  boxColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  boxColumn->addWidget(errorIcon_, 0, Qt::AlignHCenter);
  messageText_ = core::widgets::plainLabel({}, box);
  messageText_->setAlignment(Qt::AlignCenter);
  messageText_->setWordWrap(true);
  boxColumn->addWidget(messageText_);
  retry_ = core::widgets::themedPushButton(box, QStringLiteral("lan_remote_retry"), QString(),
                                           QStringLiteral("refresh"), "filled");
  connect(retry_, &QPushButton::clicked, this, [this] { reload(); });
  boxColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  boxColumn->addStretch(1);
  message->setWidget(box);
  message_ = message;
  body_->addWidget(loading_);
  body_->addWidget(list_);
  body_->addWidget(message_);
}

// Watching the language and the listing for the current key makes this run again when either
// changes. Moving to another place changes the key, and with it the listing being watched.
void RemoteBrowserPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const BrowseParams key = currentKey();
  const auto listing = watch(remoteBrowseProvider(key));
  // Done before the early return below, so the title and buttons follow the state even when the
  // body is left as it is.
  updateBar(listing);
  // Kinds: 0 loading, 1 entries, 2 empty, 3 error. A reload of the same key keeps what shows
  // until its answer comes.
  int kind = 0;
  // A value or error counts when no load is running, or when the load is a refresh that still
  // carries the earlier answer. In other cases the page shows placeholders.
  if (listing.hasValue() && (!listing.isLoading() || listing.isRefreshing())) {
    kind = listing.requireValue().entries.isEmpty() ? 2 : 1;
  } else if (listing.hasError() && (!listing.isLoading() || listing.isRefreshing())) {
    kind = 3;
  }
  // shownKind_ is -1 after a state or layout change, so such an update passes this test and
  // redraws from the answer still held.
  if (shownKey_ == key && listing.isRefreshing() && shownKind_ >= 0) {
    return;
  }
  // Compared before shownKey_ is overwritten, because the steps below need to know whether the
  // user has moved or the same place was updated.
  const bool placeChanged = shownKey_ != key;
  shownKey_ = key;
  shownKind_ = kind;
  updateBreadcrumbs();
  switch (kind) {
    case 1: {
      QList<RemoteEntryItem> items;
      for (const auto& entry : listing.requireValue().entries) {
        // Each row carries its own copy of the mode, its tick and the layout flag, so the delegate
        // and the accessibility objects can work from the item alone.
        items.append({entry, state_.multiSelect(), state_.selected().contains(entry.path), compact_});
      }
      // Another place starts at its top with rows of its own; the same place keeps its rows, its
      // current row and its scroll.
      if (placeChanged) list_->setEntries({});
      // Rows are matched by path, so entries that remain in the same place keep their rows while
      // their ticks and details are updated.
      list_->setEntries(items);
      if (placeChanged) list_->scrollToTop();
      body_->setCurrentWidget(list_);
      break;
    }
    case 2:
    case 3: {
      const bool error = kind == 3;
      emptyIcon_->setVisible(!error);
      errorIcon_->setVisible(error);
      retry_->setVisible(error);
      retry_->setText(lanTr(this, "common.retry", "重试"));
      messageText_->setObjectName(error ? QStringLiteral("lan_remote_error") : QStringLiteral("lan_remote_empty"));
      // An empty answer reads differently by place: at the root the device shares nothing, deeper
      // down the folder has no content.
      const QString text = error ? lanTr(this, "lan.load_failed", "加载失败: {error}",
                                         {{"error", lanErrorText(this, listing.error()->exception)}})
                           : state_.isRoot() ? lanTr(this, "lan.no_remote_shares", "对方未配置共享目录")
                                             : lanTr(this, "lan.empty_directory", "空目录");
      core::widgets::setPlainText(messageText_, text);
      body_->setCurrentWidget(message_);
      break;
    }
    default:
      body_->setCurrentWidget(loading_);
      break;
  }
}

// The entry is taken by value because the coroutine goes on after its caller has returned, when a
// reference could point to nothing.
QCoro::Task<void> RemoteBrowserPage::downloadEntry(RemoteEntry entry) {
  QPointer<RemoteBrowserPage> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto folder = pickers.pickFolder(this, lanTr(this, "lan.select_save_location", "选择保存位置"));
  // The picker is modal and runs its own event loop, so the page may be gone by the time it
  // returns. No folder means the user cancelled.
  if (!self || !folder) co_return;
  const QString shareId = state_.shareIdOf(entry);
  auto actions = container->read(lanDownloadActionsProvider);
  try {
    (void)co_await actions->startDownload(*folder, peerId_, peerName_, entry.isDirectory, entry.path, shareId);
    // The page can be closed while the request is pending. The download itself has been requested
    // by then; only the message is skipped.
    if (!self) co_return;
    if (auto* feedback = lanFeedback(self)) {
      QPointer<RemoteBrowserPage> page = self;
      feedback->info(lanTr(self, "lan.download_task_created", "已创建下载任务：{name}", {{"name", entry.name}}),
                     core::feedback::FeedbackAction{lanTr(self, "lan.view_progress", "查看进度"), [page] {
                                                      // The message may stay up longer than the page, so
                                                      // its action checks the page before navigating.
                                                      if (page) lanGo(page, QString::fromLatin1(kTaskMonitorPath));
                                                    }});
    }
  } catch (...) {
    // The exception is kept as a pointer so that lanFeedbackFailure can turn it into a form and a
    // text for the message.
    const auto error = std::current_exception();
    if (!self) co_return;
    if (auto* feedback = lanFeedback(self)) {
      const LanFeedbackFailure told = lanFeedbackFailure(self, error);
      feedback->error(told.form, lanTr(self, "lan.create_download_failed", "创建下载任务失败: {error}",
                            {{"error", told.text}}));
    }
  }
}

QCoro::Task<void> RemoteBrowserPage::downloadSelected(QList<RemoteEntry> listing) {
  QPointer<RemoteBrowserPage> self(this);
  // The selection is resolved to entries before the picker opens, so later changes to the state
  // don't alter what is downloaded.
  const auto entries = state_.selectedEntries(listing);
  auto* container = scope();
  if (entries.isEmpty() || container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto folder = pickers.pickFolder(
      this, lanTr(this, "lan.select_save_location_with_count", "选择保存位置（{count} 个项目）",
                  {{"count", QString::number(entries.size())}}));
  if (!self || !folder) co_return;
  QList<QString> shares;
  // Share ids are worked out from the state now, in the same order as entries, since the user may
  // have moved to another place by the time a later item is started.
  for (const auto& e : entries) shares.append(state_.shareIdOf(e));
  // Copied into the coroutine because the loop goes on after the page is closed and must not read
  // its members.
  const QString peerId = peerId_;
  const QString peerName = peerName_;
  // The mode ends as soon as a folder is chosen, without waiting for the requests; the entries and
  // share ids are already held locally.
  change([](RemoteBrowserState& s) { s.leaveMultiSelect(); });
  auto actions = container->read(lanDownloadActionsProvider);
  int succeeded = 0;
  // One after another, so the node agent receives the jobs in listing order.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    try {
      (void)co_await actions->startDownload(*folder, peerId, peerName, entries[i].isDirectory, entries[i].path, shares[i]);
      // Counted only after the request went through. An exception skips this line and the loop
      // moves on, so one failed item doesn't stop those after it.
      ++succeeded;
    } catch (...) {
    }
  }
  // Checked once after the loop, which uses local copies only, so closing the page doesn't cut the
  // batch short.
  if (!self) co_return;
  if (auto* feedback = lanFeedback(self)) {
    // Failures show up only in the counts: with 5 entries and 2 failures the message reports 3 of
    // 5.
    feedback->info(lanTr(self, "lan.download_tasks_created", "已创建 {success} / {total} 个下载任务",
                         {{"success", QString::number(succeeded)}, {"total", QString::number(entries.size())}}));
  }
}

}  // namespace features::lan_sharing
