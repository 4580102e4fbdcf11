/*
 * Shows one directory of a peer's shares at a time and turns taps, long presses and downloads into
 * steps on a local browsing state. That state yields a key of peer, share and path. The view
 * watches the listing for that key and rebuilds the bar, breadcrumbs and body from it, so the
 * widgets hold no state that must be kept in step. User steps go through change(), which alters
 * the state, marks the shown content stale and schedules the rebuild. Downloads run as coroutines
 * that outlive the click that began them, so they look through guarded pointers before touching
 * the page again.
 */
#include "features/lan_sharing/presentation/pages/remote_browser/remote_browser_page.h"

#include "core/async/clock.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_icon_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/lan_sharing/domain/p2p_providers.h"
#include "features/lan_sharing/presentation/lan_navigation.h"
#include "features/lan_sharing/presentation/lan_pickers.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"

#include <QCheckBox>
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

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor browserIconColor(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

// A tertiary colour of 0 counts as not set, and the secondary colour stands in for it.
QColor directoryColor(const QWidget* w) {
  const auto& s = ThemeContextX::scheme(w);
  return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
}

// One entry of the listing. A press held for half a second, or a right click, is the long press.
class RemoteEntryRow final : public QFrame {
 public:
  // Each function may be empty, and the row checks before every call. They hold what the row needs
  // from the page, so the row knows nothing of the browsing state.
  struct Callbacks {
    std::function<void()> tap;
    std::function<void()> longPress;
    std::function<void()> download;
  };

  // context is the widget that texts are looked up through. The page passes itself, because the
  // list that parents the rows has no parent of its own while they are built. The mode and the
  // selection are fixed for the row's life; a change of either makes new rows.
  RemoteEntryRow(const RemoteEntry& entry, bool multiSelect, bool selected, bool compact, QWidget* context,
                 Callbacks callbacks, QWidget* parent)
      : QFrame(parent), callbacks_(std::move(callbacks)), selected_(multiSelect && selected) {
    setObjectName(QStringLiteral("lan_remote_entry"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    setAccessibleName(entry.name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(compact ? 12 : 16, 8, 8, 8);
    row->setSpacing(12);
    const QString icon = entry.isDirectory ? QStringLiteral("folder") : core::file::FileIconUtils::iconForFile(entry.name);
    const QRgb fileColor = core::file::FileIconUtils::colorForFile(entry.name);
    const bool directory = entry.isDirectory;
    // The colour is worked out from the widget handed in, so a folder follows the theme. A file's
    // colour comes from its name and is captured as a plain value, since entry is only a reference
    // to the caller's object.
    const LanColorOf iconColor = [directory, fileColor](const QWidget* w) {
      return directory ? directoryColor(w) : QColor::fromRgba(fileColor);
    };
    // In multi-select the checkbox takes the leading place, the icon moves to the end at 18
    // instead of 28, and the row's own download button and chevron are left out.
    if (multiSelect) {
      auto* check = new QCheckBox(this);
      check->setObjectName(QStringLiteral("lan_remote_entry_check"));
      check->setChecked(selected);
      check->setAccessibleName(entry.name);
      // The box takes its own mouse clicks, so the row's release handler doesn't see them and the
      // tap has to be passed on here. It goes the same way as a tap on the row, and the page's
      // state decides what is selected.
      connect(check, &QCheckBox::clicked, this, [this] {
        if (callbacks_.tap) callbacks_.tap();
      });
      row->addWidget(check);
    } else {
      row->addWidget(lanIcon(this, icon, 28, iconColor));
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);  // a folder's lone name sits on the icon's middle line
    auto* name = new core::widgets::ElidedText(entry.name, this);
    name->setMaxLines(compact ? 2 : 1);
    name->setTextRole(core::theme::TextRole::bodyLarge);
    texts->addWidget(name);
    if (!entry.isDirectory) {
      auto* sub = new core::widgets::ElidedText(entry.detailLine(), this);
      sub->setMaxLines(1);
      sub->setTextRole(core::theme::TextRole::bodySmall);
      sub->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
      texts->addWidget(sub);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (multiSelect) {
      row->addWidget(lanIcon(this, icon, 18, iconColor));
    } else {
      auto* download = lanIconButton(this, QStringLiteral("lan_remote_entry_download"),
                                     entry.isDirectory ? QStringLiteral("drive_folder_upload") : QStringLiteral("download"), 20,
                                     browserIconColor);
      setLanButtonTip(download, entry.isDirectory ? lanTr(context, "lan.download_folder", "下载文件夹")
                                                  : lanTr(context, "lan.download", "下载"));
      connect(download, &QToolButton::clicked, this, [this] {
        if (callbacks_.download) callbacks_.download();
      });
      row->addWidget(download);
      // The chevron hints that a folder opens on tap. A compact row drops it to leave the width to
      // the name.
      if (entry.isDirectory && !compact) row->addWidget(lanIcon(this, QStringLiteral("chevron_right"), 20, browserIconColor));
    }
    // The colour is written into the style sheet as text, so it has to be set again when the theme
    // changes. The ARGB form keeps the alpha, which makes an unselected row #00000000 and lets the
    // background through. The selector names the row, so its children aren't painted too.
    core::theme::onThemeChange(this, [this] {
      const QColor fill = selected_ ? toQColor(ThemeContextX::scheme(this).primaryContainer) : QColor(Qt::transparent);
      setStyleSheet(QStringLiteral("QFrame#lan_remote_entry { background: %1; border-radius: 8px; }")
                        .arg(fill.name(QColor::HexArgb)));
    });
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The right button acts on press and doesn't start the hold timer, so the long press can't
    // come twice from one click.
    if (event->button() == Qt::RightButton) {
      if (callbacks_.longPress) callbacks_.longPress();
      return;
    }
    if (event->button() == Qt::LeftButton) {
      longPressed_ = false;
      // The rows are thrown away on every rebuild, and that can happen while the button is held.
      // The guarded pointer turns a late timer into a no-op.
      QPointer<RemoteEntryRow> self(this);
      hold_ = core::async::singleShot(core::async::Duration(500), [self] {
        if (!self) return;
        self->longPressed_ = true;
        if (self->callbacks_.longPress) self->callbacks_.longPress();
      });
    }
    QFrame::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      // A release after the hold has fired must not count as a tap as well, or one gesture would
      // run both callbacks. Released after 300 ms, the row taps; after 700 ms only the long press
      // has run. Dragging off the row before letting go cancels the tap.
      const bool wasLong = longPressed_;
      hold_.cancel();
      if (!wasLong && rect().contains(event->position().toPoint()) && callbacks_.tap) callbacks_.tap();
      return;
    }
    QFrame::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // The keyboard has the same two gestures: Enter or Space taps and the Menu key is the long
    // press. Other keys go to the base class, which ignores them, so that Escape and F5 travel up
    // to the page.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        callbacks_.tap) {
      callbacks_.tap();
      return;
    }
    if (event->key() == Qt::Key_Menu && callbacks_.longPress) {
      callbacks_.longPress();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  Callbacks callbacks_;
  bool selected_;
  // Set by the hold timer and cleared by the next left press, not by the release.
  bool longPressed_ = false;
  core::async::Timer hold_;
};

// A chip of the breadcrumb bar; the current place is bold, in the primary colour, and not a button.
QWidget* crumbChip(QWidget* parent, const QString& text, bool current, int maxWidth, std::function<void()> onTap) {
  // The current place has nowhere to go, so onTap is dropped here.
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
    // The minimum keeps the layout from squeezing the name while there is room to scroll. A text
    // 90 wide gets at least 94; one 400 wide with a limit of 220 gets 220 and is elided.
    label->setMinimumWidth(std::min(maxWidth, label->fontMetrics().horizontalAdvance(text) + 4));
    return label;
  }
  auto* button = new QPushButton(parent);
  button->setObjectName(QStringLiteral("lan_remote_crumb"));
  button->setProperty("variant", QStringLiteral("text"));
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  // The text is cut once, with 16 kept back from the limit: at 132 the name may take 116. The
  // accessible name below keeps the full text.
  button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 16));
  button->setAccessibleName(text);
  button->setMaximumWidth(maxWidth);
  QObject::connect(button, &QPushButton::clicked, button, std::move(onTap));
  return button;
}

}  // namespace

// The buttons take bar_ as their parent, and members are initialised in the order they are
// declared, so bar_ must stay declared ahead of them.
RemoteBrowserPage::RemoteBrowserPage(QString peerId, QString peerName, QWidget* parent)
    : ConsumerWidget(parent),
      peerId_(std::move(peerId)),
      peerName_(std::move(peerName)),
      bar_(new LanPageBar(this)),
      selectAll_(lanIconButton(bar_, QStringLiteral("lan_remote_select_all"), QStringLiteral("select_all"), 22,
                               browserIconColor)),
      downloadSelected_(lanIconButton(bar_, QStringLiteral("lan_remote_download_selected"), QStringLiteral("download"), 22,
                                      browserIconColor)),
      multiSelect_(lanIconButton(bar_, QStringLiteral("lan_remote_multi_select"), QStringLiteral("checklist"), 22,
                                 browserIconColor)),
      refresh_(lanIconButton(bar_, QStringLiteral("lan_remote_refresh"), QStringLiteral("refresh"), 22, browserIconColor)),
      crumbs_(new QScrollArea(this)),
      body_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("lan_remote_browser_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_->addAction(refresh_);
  bar_->addAction(selectAll_);
  bar_->addAction(downloadSelected_);
  bar_->addAction(multiSelect_);
  connect(multiSelect_, &QToolButton::clicked, this, [this] {
    change([](RemoteBrowserState& s) { s.enterMultiSelect(); });
  });
  connect(selectAll_, &QToolButton::clicked, this, [this] {
    // The selection is made from the listing of the place on show. While that has no value there
    // is nothing to select from and the click does nothing.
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
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(bar_);
  column->addWidget(crumbs_);
  column->addWidget(body_, 1);
}

// Names what the page shows now. It changes with each step to another share or path, but not when
// only the selection or the mode does.
BrowseParams RemoteBrowserPage::currentKey() const {
  return {peerId_, peerName_, state_.currentShareId(), state_.currentPath()};
}

void RemoteBrowserPage::change(const std::function<void(RemoteBrowserState&)>& step) {
  step(state_);
  // Entering multi-select or ticking a row leaves the key as it was. Without the reset,
  // updateView() would take the old rows as still good during a refresh and the change wouldn't
  // show. Any change to state_ should therefore go through here.
  shownKind_ = -1;
  scheduleUpdate();
}

void RemoteBrowserPage::reload() {
  // Drops only the listing of the current place. shownKind_ is left alone on purpose of the view's
  // check, so the old rows stay up while the new answer is on its way.
  if (auto* s = scope()) s->invalidate(remoteBrowseProvider(currentKey()));
}

void RemoteBrowserPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(event->size().width());
  // Margins, name lines, chevrons and crumb widths depend on the compact flag alone, so the
  // content is rebuilt when the flag flips and not at every step of a drag.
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
  // Escape is taken only in multi-select; otherwise it goes on to the base class.
  if (event->key() == Qt::Key_Escape && state_.multiSelect()) {
    change([](RemoteBrowserState& s) { s.leaveMultiSelect(); });
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

// Runs on every update, even one that leaves the body as it is, so the title, count and tips
// follow the state and the language at once.
void RemoteBrowserPage::updateBar(const core::state::AsyncValue<RemoteDirectoryResult>& listing) {
  const bool multi = state_.multiSelect();
  if (multi) {
    bar_->setTitle(lanTr(this, "lan.selected_items", "已选 {count} 项", {{"count", QString::number(state_.selected().size())}}));
    bar_->setLeading(QStringLiteral("close"), lanTr(this, "common.close", "关闭"),
                     [this] { change([](RemoteBrowserState& s) { s.leaveMultiSelect(); }); });
  } else {
    bar_->setTitle(peerName_.isEmpty() ? lanTr(this, "lan.remote_browse", "远程浏览") : peerName_);
    // The leading button first climbs inside the peer's directories. At the root it leaves the
    // page if there is somewhere to go back to, and otherwise it is removed.
    if (!state_.isRoot()) {
      bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"),
                       [this] { change([](RemoteBrowserState& s) { s.back(); }); });
    } else if (lanCanPop(this)) {
      bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
    } else {
      bar_->setLeading(QString(), QString(), {});
    }
  }
  // Compares counts, not paths: 3 selected of 3 entries offers to clear, 2 of 3 offers to select
  // all.
  const bool all = listing.hasValue() && state_.selected().size() == listing.requireValue().entries.size();
  setLanButtonTip(selectAll_, all ? lanTr(this, "lan.clear_selection", "清空选择") : lanTr(this, "lan.select_all", "全选"));
  setLanButtonTip(downloadSelected_, lanTr(this, "lan.download_selected", "下载选中"));
  setLanButtonTip(multiSelect_, lanTr(this, "lan.multi_select", "多选"));
  setLanButtonTip(refresh_, lanTr(this, "lan.refresh", "刷新"));
  selectAll_->setVisible(multi);
  downloadSelected_->setVisible(multi);
  // The selection is turned into entries with the help of the listing, so a selection without a
  // loaded listing can't be downloaded yet.
  downloadSelected_->setEnabled(!state_.selected().isEmpty() && listing.hasValue());
  multiSelect_->setVisible(!multi);
  refresh_->setVisible(!multi);
}

void RemoteBrowserPage::updateBreadcrumbs() {
  const auto& items = state_.breadcrumbs();
  crumbs_->setVisible(!items.isEmpty());
  // At the root the bar is only hidden. The old strip stays in it until the next non-empty path
  // replaces it.
  if (items.isEmpty()) return;
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(2);
  const int maxWidth = compact_ ? 132 : 220;
  // Buttons, chevrons and the current place's text share one middle line.
  row->addWidget(crumbChip(strip, lanTr(this, "lan.root_directory", "根目录"), false, maxWidth,
                           [this] { change([](RemoteBrowserState& s) { s.goRoot(); }); }),
                 0, Qt::AlignVCenter);
  for (int i = 0; i < items.size(); ++i) {
    row->addWidget(lanIcon(strip, QStringLiteral("chevron_right"), 16, browserIconColor), 0, Qt::AlignVCenter);
    const bool last = i == items.size() - 1;
    // The index is captured by value, since i has moved on by the time of the click. It is the
    // crumb's position in the state's list; the root chip isn't counted.
    row->addWidget(crumbChip(strip, items[i].name, last, maxWidth, [this, i] {
      change([i](RemoteBrowserState& s) { s.goTo(i); });
    }), 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  // setWidget() would delete the old strip at once. Taking it out and deleting it later spares a
  // chip whose click handler may still be running.
  if (auto* old = crumbs_->takeWidget()) old->deleteLater();
  crumbs_->setWidget(strip);
  // Follows the text scale within limits: a scale of 1.25 gives 55, while 1.5 gives 66 and is held
  // at 58.
  const int height = std::clamp(static_cast<int>(44 * core::theme::ThemeContextX::textScale(this)), 44, 58);
  crumbs_->setFixedHeight(height);
  // Goes to the end of the strip, where the current place stands, so a deep path doesn't open on
  // its root.
  crumbs_->horizontalScrollBar()->setValue(crumbs_->horizontalScrollBar()->maximum());
}

// The list is returned without a parent; updateView() hands it to the scroll area, which then owns
// it. Each callback has its own copy of the entry, because the listing may be replaced while the
// rows are up.
QWidget* RemoteBrowserPage::buildEntries(const QList<RemoteEntry>& entries) {
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(8, 4, 8, 8);
  column->setSpacing(2);
  QPointer<RemoteBrowserPage> self(this);
  for (const auto& entry : entries) {
    RemoteEntryRow::Callbacks callbacks;
    callbacks.tap = [self, entry] {
      if (!self) return;
      // The mode is read at the time of the tap. In multi-select a tap toggles the entry's path,
      // for folders too; otherwise it opens a folder and does nothing for a file.
      if (self->state_.multiSelect()) {
        self->change([entry](RemoteBrowserState& s) { s.toggle(entry.path); });
      } else if (entry.isDirectory) {
        self->change([entry](RemoteBrowserState& s) { s.open(entry); });
      }
    };
    callbacks.longPress = [self, entry] {
      if (self && !self->state_.multiSelect()) self->change([entry](RemoteBrowserState& s) { s.longPress(entry.path); });
    };
    callbacks.download = [self, entry] {
      // The returned task is dropped. A QCoro task starts at once and runs on without its handle,
      // so it must report its own failures.
      if (self) self->downloadEntry(entry);
    };
    column->addWidget(new RemoteEntryRow(entry, state_.multiSelect(), state_.selected().contains(entry.path), compact_, this,
                                         std::move(callbacks), list));
  }
  column->addStretch(1);
  return list;
}

// Serves both the empty and the failed listing. error picks the icon size, the colour and the
// object name; retry alone decides on the button. Like the list, the box is parentless until the
// scroll area takes it.
QWidget* RemoteBrowserPage::buildMessage(const QString& icon, bool error, const QString& text, bool retry) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 48, 24, 48);
  column->setSpacing(12);
  column->addStretch(1);
  column->addWidget(lanIcon(box, icon, error ? 48 : 64,
                            [error](const QWidget* w) {
                              return error ? toQColor(ThemeContextX::statusVisual(w).error)
                                           : toQColor(ThemeContextX::semantic(w).textMuted);
                            }),
                    0, Qt::AlignHCenter);
  auto* label = plainLabel(box, text);
  label->setObjectName(error ? QStringLiteral("lan_remote_error") : QStringLiteral("lan_remote_empty"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  column->addWidget(label);
  if (retry) {
    auto* button = lanPushButton(box, QStringLiteral("lan_remote_retry"), lanTr(this, "common.retry", "重试"),
                                 QStringLiteral("refresh"), "filled");
    connect(button, &QPushButton::clicked, this, [this] { reload(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return box;
}

void RemoteBrowserPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // Built anew on each run, so a step to another directory makes the page watch that directory's
  // listing.
  const BrowseParams key = currentKey();
  const auto listing = watch(remoteBrowseProvider(key));
  updateBar(listing);
  // Kinds: 0 loading, 1 entries, 2 empty, 3 error. A reload of the same key keeps what shows
  // until its answer comes.
  int kind = 0;
  // A value that is loading but not refreshing is passed over and the placeholders show. A value
  // is tested before an error, so a listing that carries both shows its entries.
  if (listing.hasValue() && (!listing.isLoading() || listing.isRefreshing())) {
    kind = listing.requireValue().entries.isEmpty() ? 2 : 1;
  } else if (listing.hasError() && (!listing.isLoading() || listing.isRefreshing())) {
    kind = 3;
  }
  // A shownKind_ of -1 gets past this check, which is how a selection or a width change is drawn
  // even in the middle of a refresh.
  if (shownKey_ == key && listing.isRefreshing() && shownKind_ >= 0) {
    return;
  }
  // Has to be worked out before shownKey_ is overwritten. On the first run shownKey_ is empty,
  // which compares as different from any key.
  const bool placeChanged = shownKey_ != key;
  shownKey_ = key;
  shownKind_ = kind;
  updateBreadcrumbs();
  QWidget* content = nullptr;
  switch (kind) {
    case 1:
      content = buildEntries(listing.requireValue().entries);
      break;
    case 2:
      content = buildMessage(QStringLiteral("folder_open"), false,
                             state_.isRoot() ? lanTr(this, "lan.no_remote_shares", "对方未配置共享目录")
                                             : lanTr(this, "lan.empty_directory", "空目录"),
                             false);
      break;
    case 3: {
      // Kind 3 is set only after hasError(), so there is an error to dereference.
      const auto& error = *listing.error();
      const QString message = lanErrorText(this, error.exception);
      content = buildMessage(QStringLiteral("error_outline"), true,
                             lanTr(this, "lan.load_failed", "加载失败: {error}", {{"error", message}}), true);
      break;
    }
    default: {
      auto* rows = new QWidget;
      auto* column = new QVBoxLayout(rows);
      column->setContentsMargins(16, 8, 16, 8);
      for (int i = 0; i < 10; ++i) column->addWidget(new core::widgets::ShimmerListTile(28, 180, 120, rows));
      column->addStretch(1);
      content = new core::widgets::ShimmerLoading(rows);
      break;
    }
  }
  // Read before the old content is taken out, because the bar's range belongs to that content.
  const int scrollValue = body_->verticalScrollBar()->value();
  if (auto* old = body_->takeWidget()) old->deleteLater();
  body_->setWidget(content);
  // Ticking a row far down must not throw the list back to the top, so the position is put back.
  // Another directory doesn't inherit it.
  if (!placeChanged) body_->verticalScrollBar()->setValue(scrollValue);
}

// The entry is taken by value so that it lives in the coroutine's frame; the row it came from may
// be gone before the download has been started.
QCoro::Task<void> RemoteBrowserPage::downloadEntry(RemoteEntry entry) {
  QPointer<RemoteBrowserPage> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto folder = pickers.pickFolder(this, lanTr(this, "lan.select_save_location", "选择保存位置"));
  // The page may have been closed while the picker was up, so it is checked before any member is
  // used. No folder chosen ends the flow without a message.
  if (!self || !folder) co_return;
  const QString shareId = state_.shareIdOf(entry);
  auto actions = container->read(lanDownloadActionsProvider);
  try {
    (void)co_await actions->startDownload(*folder, peerId_, peerName_, entry.isDirectory, entry.path, shareId);
    if (!self) co_return;
    if (auto* feedback = lanFeedback(self)) {
      // The message can stay up longer than the page, so its action gets a guarded pointer of its
      // own.
      QPointer<RemoteBrowserPage> page = self;
      feedback->info(lanTr(self, "lan.download_task_created", "已创建下载任务：{name}", {{"name", entry.name}}),
                     core::feedback::FeedbackAction{lanTr(self, "lan.view_progress", "查看进度"), [page] {
                                                      if (page) lanGo(page, QString::fromLatin1(kTaskMonitorPath));
                                                    }});
    }
  } catch (...) {
    // Catches every type, because the row's callback drops the task and nobody else would tell the
    // user. If the page has gone, the failure ends here in silence.
    const auto error = std::current_exception();
    if (!self) co_return;
    if (auto* feedback = lanFeedback(self)) {
      feedback->error(lanTr(self, "lan.create_download_failed", "创建下载任务失败: {error}",
                            {{"error", lanErrorText(self, error)}}));
    }
  }
}

QCoro::Task<void> RemoteBrowserPage::downloadSelected(QList<RemoteEntry> listing) {
  QPointer<RemoteBrowserPage> self(this);
  // The selection is resolved before the picker opens, so the count in its title and the jobs
  // started later come from the same list.
  const auto entries = state_.selectedEntries(listing);
  auto* container = scope();
  if (entries.isEmpty() || container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto folder = pickers.pickFolder(
      this, lanTr(this, "lan.select_save_location_with_count", "选择保存位置（{count} 个项目）",
                  {{"count", QString::number(entries.size())}}));
  if (!self || !folder) co_return;
  QList<QString> shares;
  // Share ids, peer id and name are copied out before the first wait. From then on the page may be
  // destroyed, and the loop uses locals only.
  for (const auto& e : entries) shares.append(state_.shareIdOf(e));
  const QString peerId = peerId_;
  const QString peerName = peerName_;
  // Comes after the folder is chosen, so cancelling the picker keeps the selection. The entries
  // are already held locally and don't suffer from the reset.
  change([](RemoteBrowserState& s) { s.leaveMultiSelect(); });
  auto actions = container->read(lanDownloadActionsProvider);
  // A job that fails to start isn't counted and doesn't stop the others: with 5 entries and one
  // failure the message says 4 / 5. The loop doesn't check the page, so closing it leaves the
  // remaining jobs to be started.
  int succeeded = 0;
  // One after another, so the node agent receives the jobs in listing order.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    try {
      (void)co_await actions->startDownload(*folder, peerId, peerName, entries[i].isDirectory, entries[i].path, shares[i]);
      ++succeeded;
    } catch (...) {
    }
  }
  // Only the closing message needs the page.
  if (!self) co_return;
  if (auto* feedback = lanFeedback(self)) {
    feedback->info(lanTr(self, "lan.download_tasks_created", "已创建 {success} / {total} 个下载任务",
                         {{"success", QString::number(succeeded)}, {"total", QString::number(entries.size())}}));
  }
}

}  // namespace features::lan_sharing
