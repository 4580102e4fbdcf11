/*
 * Shows the paths shared from this machine and lets the user add folders or files and remove
 * shares. The page keeps no list of its own: updateView watches the share provider and rebuilds
 * the scroll content from its current value. Adding and removing are coroutines that open a picker
 * or dialog, wait for the answer and call the provider's notifier. Because the page can be
 * destroyed while one of them waits, they hold a QPointer to it and test that before touching the
 * page again. The add button lies outside the layout, so resizes and rebuilds place it by hand.
 */
#include "features/lan_sharing/presentation/pages/local_shares/local_shares_page.h"

#include "core/feedback/app_feedback.h"
#include "core/file/file_icon_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "features/lan_sharing/presentation/lan_navigation.h"
#include "features/lan_sharing/presentation/lan_pickers.h"
#include "features/lan_sharing/presentation/widgets/lan_visuals.h"

#include <QGridLayout>

#include <cmath>
#include <QLabel>
#include <QLineEdit>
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

// A tertiary value of 0 counts as "not set in this scheme" and falls back to secondary. The
// function is handed to lanIcon as a colour callback, so it takes the widget and looks the scheme
// up from it.
QColor sharesTertiary(const QWidget* w) {
  const auto& s = ThemeContextX::scheme(w);
  return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
}

// The button gets no text of its own: title and subtitle are child labels in a layout inside it.
// That is why the accessible name and description are set by hand; without them a screen reader
// would find an unnamed button.
QPushButton* shareTypeEntry(QWidget* parent, const QString& name, const QString& icon, LanColorOf color,
                            const QString& title, const QString& subtitle) {
  auto* entry = new QPushButton(parent);
  entry->setObjectName(name);
  entry->setProperty("variant", QStringLiteral("text"));
  entry->setAutoDefault(false);
  entry->setCursor(Qt::PointingHandCursor);
  entry->setAccessibleName(title);
  entry->setAccessibleDescription(subtitle);
  entry->setMinimumHeight(64);
  auto* row = new QHBoxLayout(entry);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(14);
  row->addWidget(lanIcon(entry, icon, 28, std::move(color)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t = new core::widgets::ElidedText(title, entry);
  t->setMaxLines(1);
  t->setTextRole(core::theme::TextRole::bodyLarge);
  auto* sub = new core::widgets::ElidedText(subtitle, entry);
  sub->setMaxLines(2);
  sub->setTextRole(core::theme::TextRole::bodySmall);
  sub->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
  texts->addWidget(t);
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  // The icon and labels cover most of the button, so they must let mouse events through for the
  // press to reach it. This has to run after the children are created, since findChildren sees
  // only what exists at that moment.
  for (auto* child : entry->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  return entry;
}

// Not waited for; a failed reload keeps the list that shows.
QCoro::Task<void> refreshSharePaths(settings::LocalSharePathsNotifier* holder) {
  try {
    co_await holder->refresh();
  } catch (...) {
  }
}

}  // namespace

// Cuts at the last slash, then at the last backslash of what is left, so both path styles and
// mixed ones work: "C:\data/photos" gives "photos", and so does "C:\data\photos". A path that ends
// in a separator gives an empty string.
QString lastShareSegment(const QString& path) {
  QString name = path.section(u'/', -1);
  return name.section(u'\\', -1);
}

// The dot is part of the result and only the last one counts: "a.tar.gz" gives ".gz", "README"
// gives an empty string, and ".profile" gives the whole name.
QString shareSuffixOf(const QString& name) {
  const auto dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

// Only the bar and the scroll area go into the column layout. The add button is a plain child of
// the page that floats above the list, so it needs raise() to stay on top and placeAddButton to
// get its size and position.
LocalSharesPage::LocalSharesPage(QWidget* parent)
    : ConsumerWidget(parent), bar_(new LanPageBar(this)), body_(new QScrollArea(this)), add_(new QPushButton(this)) {
  setObjectName(QStringLiteral("lan_local_shares_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* refresh = lanIconButton(bar_, QStringLiteral("lan_local_shares_refresh"), QStringLiteral("refresh"), 22,
                                [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  bar_->addAction(refresh);
  connect(refresh, &QToolButton::clicked, this, [this] {
    // The scope is looked up at the time of the click, and a page without one ignores the press.
    // The returned task is dropped, so the reload runs on by itself.
    if (auto* s = scope()) refreshSharePaths(&s->read(settings::localSharePathsProvider.notifier()));
  });
  core::i18n::followTexts(bar_, [this, refresh](const auto&) {
    bar_->setTitle(lanTr(this, "lan.local_shares_title", "本机共享管理"));
    setLanButtonTip(refresh, lanTr(this, "common.refresh", "刷新"));
  });
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(bar_);
  column->addWidget(body_, 1);

  add_->setObjectName(QStringLiteral("lan_local_shares_add"));
  add_->setProperty("variant", QStringLiteral("filled"));
  add_->setCursor(Qt::PointingHandCursor);
  add_->setAutoDefault(false);
  // The icon is drawn in a fixed colour, so it has to be made anew inside the theme callback to
  // match the filled button.
  core::theme::onThemeChange(add_, [this] {
    add_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("add"), toQColor(ThemeContextX::scheme(add_).onPrimary), 20));
  });
  connect(add_, &QPushButton::clicked, this, [this] { showAddOptions(); });
  add_->raise();
}

// From 600 px of page width the button shows its label and is 48 px high; below that it is a 56 px
// square with the label moved to the tooltip. The accessible name is set in both cases, as the
// narrow form has no text.
void LocalSharesPage::placeAddButton() {
  const bool wide = width() >= 600;
  const QString label = lanTr(this, "lan.add_share", "添加共享");
  add_->setAccessibleName(label);
  if (wide) {
    add_->setText(label);
    add_->setToolTip(QString());
    // setFixedSize in the narrow branch pins both minimum and maximum to 56 px. Both must be
    // released here, or a page that grows from narrow to wide would keep a 56 px wide button.
    // adjustSize then fits the label, as no layout does it.
    add_->setMinimumSize(0, 48);
    add_->setMaximumSize(QWIDGETSIZE_MAX, 48);
    add_->adjustSize();
  } else {
    add_->setText(QString());
    add_->setToolTip(label);
    add_->setFixedSize(56, 56);
  }
  // The position depends on the button's size, so this must follow the sizing above. On a 500 x
  // 700 page the 56 px button lands at 420, 620, which leaves 24 px to the right and bottom edges.
  add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
  add_->raise();
}

void LocalSharesPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeAddButton();
  const int w = event->size().width();
  // Rebuilding the whole list on each resize step would be wasteful, so an update is scheduled
  // only when the width crosses 600 or 900. Going from 950 to 880 changes the class from 2 to 1
  // and schedules one; going on from 880 to 700 does not.
  const int widthClass = w >= 900 ? 2 : w >= 600 ? 1 : 0;
  if (widthClass != widthClass_) {
    widthClass_ = widthClass;
    scheduleUpdate();
  }
  if (bar_->leadingButton()->isHidden() && lanCanPop(this)) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
}

// The card is created without a parent; the layout the caller adds it to takes care of that.
// Compact cards have tighter margins and allow the name two lines instead of one.
QWidget* LocalSharesPage::buildTile(const settings::SharedPathInfo& share, bool compact) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("lan_local_share_") + share.id);
  styleLanCard(
      card, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 12);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(compact ? 12 : 16, compact ? 10 : 14, compact ? 6 : 10, compact ? 10 : 14);
  row->setSpacing(compact ? 10 : 14);
  if (share.isFile) {
    // The colour is copied into the callback, so it does not depend on the share entry staying
    // alive. fromRgba keeps the alpha part, which the plain QRgb constructor of QColor would drop.
    const QRgb c = core::file::FileIconUtils::colorForFile(share.suffix);
    row->addWidget(lanIcon(card, core::file::FileIconUtils::iconForFile(share.suffix), 30,
                           [c](const QWidget*) { return QColor::fromRgba(c); }));
  } else {
    row->addWidget(lanIcon(card, QStringLiteral("folder_shared"), 30, sharesTertiary));
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new core::widgets::ElidedText(share.name, card);
  name->setMaxLines(compact ? 2 : 1);
  name->setTextRole(core::theme::TextRole::titleSmall);
  auto* path = new core::widgets::ElidedText(share.path, card);
  path->setMaxLines(1);
  path->setTextRole(core::theme::TextRole::bodySmall);
  path->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
  texts->addWidget(name);
  texts->addWidget(path);
  row->addLayout(texts, 1);
  auto* remove = lanIconButton(card, QStringLiteral("lan_local_share_remove"), QStringLiteral("delete_outline"), 20,
                               [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
  setLanButtonTip(remove, lanTr(this, "lan.remove_share", "移除共享"));
  QPointer<LocalSharesPage> self(this);
  // The share is captured by value because the list this tile was built from can be replaced while
  // the tile still exists.
  connect(remove, &QToolButton::clicked, this, [self, share] {
    if (self) self->confirmRemove(share);
  });
  row->addWidget(remove);
  return card;
}

// Builds a fresh content widget for one of three states: the list (or its empty hint), an error,
// or placeholder rows. Nothing is patched in place, so tiles must not hold state that has to
// survive an update.
void LocalSharesPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // Placed again here because a language change also leads to this method, and a new label can
  // change the button's width.
  placeAddButton();
  const auto value = watch(settings::localSharePathsProvider);
  const int w = width();
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(w);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  // The bottom margin below is pad + 72, so 84 px compact and 88 px otherwise. The tallest form of
  // the add button needs 56 + 24 = 80 px, so the last tile can be scrolled clear of it. Keep this
  // in step with placeAddButton.
  const int pad = compact ? 12 : 16;
  // Room under the list for the floating add button.
  column->setContentsMargins(pad, pad, pad, pad + 72);
  column->setSpacing(12);
  // A value that is being reloaded does not count as ready, so it skips this branch even though
  // there is data to show.
  if (value.hasValue() && !value.isReloading()) {
    const auto& shares = value.requireValue();
    if (shares.isEmpty()) {
      column->addStretch(1);
      column->addWidget(lanIcon(content, QStringLiteral("folder_off"), 64,
                                [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }),
                        0, Qt::AlignHCenter);
      auto* title = new core::widgets::ElidedText(lanTr(this, "lan.no_shares_configured", "暂未配置共享"), content);
      title->setObjectName(QStringLiteral("lan_local_shares_empty"));
      title->setMaxLines(2);
      title->setAlignment(Qt::AlignHCenter);
      title->setTextRole(core::theme::TextRole::titleMedium);
      title->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
      auto* hint = new core::widgets::ElidedText(lanTr(this, "lan.no_shares_hint", "点击右下角按钮添加想要共享的文件或目录"), content);
      hint->setMaxLines(3);
      hint->setAlignment(Qt::AlignHCenter);
      hint->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
      column->addWidget(title);
      column->addWidget(hint);
      column->addStretch(2);
    } else if (core::layout::AppBoxConstraintsX::isMediumOrWider(w)) {
      auto* grid = new QGridLayout;
      grid->setSpacing(12);
      // Rounding up keeps each tile at 460 px or less. The extra 12 accounts for n columns having
      // only n - 1 gaps. With w = 1000 and pad = 16 this is 980 / 472, about 2.08, so three
      // columns of roughly 314 px.
      const int columns = std::max(1, static_cast<int>(std::ceil((w - 2 * pad + 12) / (460.0 + 12))));
      for (int i = 0; i < shares.size(); ++i) {
        auto* tile = buildTile(shares[i], false);
        tile->setFixedHeight(88);
        // Fills row by row: with three columns, index 4 goes to row 1, column 1.
        grid->addWidget(tile, i / columns, i % columns);
      }
      // Columns without a tile get the same stretch, so a single share in a three-column grid
      // stays one column wide instead of filling the row.
      for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
      column->addLayout(grid);
      column->addStretch(1);
    } else {
      for (const auto& share : shares) column->addWidget(buildTile(share, compact));
      column->addStretch(1);
    }
  } else if (value.hasError() && !value.isLoading()) {
    column->addStretch(1);
    column->addWidget(lanIcon(content, QStringLiteral("error_outline"), 48,
                              [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }),
                      0, Qt::AlignHCenter);
    auto* text = plainLabel(content, lanTr(this, "lan.load_failed", "加载失败: {error}",
                                           {{"error", lanErrorText(this, value.error()->exception)}}));
    text->setObjectName(QStringLiteral("lan_local_shares_error"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    core::theme::onThemeChange(text, [text] {
      text->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(text).neutral).name()));
    });
    column->addWidget(text);
    column->addStretch(2);
  } else {
    auto* rows = new QWidget;
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    for (int i = 0; i < 6; ++i) list->addWidget(new core::widgets::ShimmerCardTile(72, rows));
    column->addWidget(new core::widgets::ShimmerLoading(rows, content));
    column->addStretch(1);
  }
  // The offset must be read before the old content is taken out, since replacing the widget
  // changes the bar's range. The later setValue is bounded by the range the bar has then.
  const int scrollValue = body_->verticalScrollBar()->value();
  // takeWidget hands ownership back, so the old content has to be deleted here. deleteLater is
  // used so that a tile whose event is still being handled is not destroyed under it.
  if (auto* old = body_->takeWidget()) old->deleteLater();
  body_->setWidget(content);
  body_->verticalScrollBar()->setValue(scrollValue);
  add_->raise();
}

// Opens the type choice and returns at once; the chosen entry starts the matching add flow. The
// sheet deletes itself on close, so nothing keeps a pointer to it beyond its own button handlers.
void LocalSharesPage::showAddOptions() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* folder = shareTypeEntry(content, QStringLiteral("lan_share_type_folder"), QStringLiteral("folder"), sharesTertiary,
                                lanTr(this, "lan.share_folder", "共享文件夹"),
                                lanTr(this, "lan.share_folder_desc", "选择一个目录共享给局域网"));
  auto* file = shareTypeEntry(content, QStringLiteral("lan_share_type_file"), QStringLiteral("insert_drive_file"),
                              [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
                              lanTr(this, "lan.share_file", "共享文件"),
                              lanTr(this, "lan.share_file_desc", "选择一个或多个文件共享给局域网"));
  column->addWidget(folder);
  column->addWidget(file);
  const QString title = lanTr(this, "lan.select_share_type", "选择共享类型");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QString(), title);
  options.content = content;
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_share_type_sheet"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, this);
  QPointer<LocalSharesPage> self(this);
  connect(folder, &QPushButton::clicked, dialog, [dialog, self] {
    // The sheet is closed before the add flow starts, so the picker does not open on top of it.
    // The page pointer is tested only after that, and the flow's task is left to run by itself.
    dialog->accept();
    if (self) self->addDirectory();
  });
  connect(file, &QPushButton::clicked, dialog, [dialog, self] {
    dialog->accept();
    if (self) self->addFiles();
  });
  dialog->open();
}

// Gives no value when the dialog is cancelled or closed in another way, and the trimmed text when
// it is confirmed. Confirming a blank field therefore gives an empty string, not a missing value,
// and the caller has to check for both.
QCoro::Task<std::optional<QString>> LocalSharesPage::askShareName(QString defaultName) {
  auto* field = new core::widgets::AppTextField;
  field->setKey(QStringLiteral("lan_share_name_field"));
  field->setLabel(lanTr(this, "common.name", "名称"));
  field->setPlaceholder(lanTr(this, "lan.share_name_hint", "输入在局域网中显示的名称"));
  field->setText(defaultName);
  auto* cancel = new QPushButton(lanTr(this, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("lan_share_name_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setAutoDefault(false);
  auto* confirm = new QPushButton(lanTr(this, "common.confirm", "确定"));
  confirm->setObjectName(QStringLiteral("lan_share_name_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  const QString title = lanTr(this, "lan.share_name", "共享名称");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QString(), title);
  options.content = field;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_share_name_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, this);
  // Shared between the confirm handler and this coroutine, so the answer can still be read once
  // the dialog is gone. It starts without a value and only confirm fills it.
  auto result = std::make_shared<std::optional<QString>>();
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  connect(confirm, &QPushButton::clicked, dialog, [dialog, field, result] {
    *result = core::utils::trimmed(field->text());
    dialog->done(core::widgets::AppDialog::kConfirmed);
  });
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

// Runs picker, name prompt and save in turn, and any step without an answer ends it silently. Only
// a failed save is reported; a successful one shows through the watched list.
QCoro::Task<void> LocalSharesPage::addDirectory() {
  QPointer<LocalSharesPage> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto folder = pickers.pickFolder(this, lanTr(this, "lan.select_dir_to_share", "选择要共享的目录"));
  // The picker can run its own event loop, in which the page may be destroyed, so the pointer is
  // tested before the member call below. For "/home/me/Photos" the prompt then starts with
  // "Photos".
  if (!self || !folder) co_return;
  const auto name = co_await askShareName(lastShareSegment(*folder));
  if (!self || !name || name->isEmpty()) co_return;
  // The scope is fetched again after the wait instead of reusing the earlier pointer, which may no
  // longer be valid.
  auto* s = self->scope();
  if (s == nullptr) co_return;
  // The result is an error text, so an empty optional means success. The last argument marks a
  // folder; addFiles passes true in its place.
  const auto failure = co_await s->read(settings::localSharePathsProvider.notifier()).addPath(*name, *folder, false);
  if (!self || !failure) co_return;
  if (auto* feedback = lanFeedback(self)) {
    feedback->error(lanTr(self, "lan.add_failed", "添加失败: {error}", {{"error", *failure}}));
  }
}

// Files are not prompted for a name: each is shared under its own file name, suffix included.
QCoro::Task<void> LocalSharesPage::addFiles() {
  QPointer<LocalSharesPage> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto files = pickers.pickFiles(this, lanTr(this, "lan.select_file_to_share", "选择要共享的文件"));
  if (!self || files.isEmpty()) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  // The list holder outlives the page, so the adds go on when the page closes.
  auto& holder = s->read(settings::localSharePathsProvider.notifier());
  int succeeded = 0;
  QStringList failures;
  // The files are added one after another, and a failure is noted without stopping the rest. The
  // page is not touched inside the loop, which is why it is tested only afterwards.
  for (const auto& path : files) {
    const QString name = lastShareSegment(path);
    const auto failure = co_await holder.addPath(name, path, true, shareSuffixOf(name));
    if (failure) {
      failures.append(name + QStringLiteral(": ") + *failure);
    } else {
      ++succeeded;
    }
  }
  if (!self) co_return;
  auto* feedback = lanFeedback(self);
  if (feedback == nullptr) co_return;
  // One message covers the whole batch and quotes only the first failure. With three files of
  // which "b.txt" is refused, it reports 2 added, 1 failed and "b.txt: " followed by the reason.
  if (!failures.isEmpty()) {
    feedback->error(lanTr(self, "lan.add_partial_success", "成功 {success} 个，失败 {failed} 个: {error}",
                          {{"success", QString::number(succeeded)},
                           {"failed", QString::number(failures.size())},
                           {"error", failures.first()}}));
  } else {
    feedback->success(lanTr(self, "lan.files_added", "已添加 {count} 个文件共享", {{"count", QString::number(succeeded)}}));
  }
}

// The share is taken by value so that the coroutine owns its copy while the dialog is open; the
// tile that started it may be rebuilt in the meantime.
QCoro::Task<void> LocalSharesPage::confirmRemove(settings::SharedPathInfo share) {
  QPointer<LocalSharesPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, lanTr(this, "lan.remove_share_title", "移除共享"),
      lanTr(this, "lan.remove_share_message", "确定要移除共享「{name}」吗？\n\n这不会删除本地文件，仅停止共享。",
            {{"name", share.name}}));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Anything but an explicit true ends here, so a dialog closed without an answer removes nothing.
  if (!self || confirmed != true) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  const auto failure = co_await s->read(settings::localSharePathsProvider.notifier()).removePath(share.id);
  if (!self || !failure) co_return;
  if (auto* feedback = lanFeedback(self)) {
    feedback->error(lanTr(self, "lan.remove_failed", "移除失败: {error}", {{"error", *failure}}));
  }
}

}  // namespace features::lan_sharing
