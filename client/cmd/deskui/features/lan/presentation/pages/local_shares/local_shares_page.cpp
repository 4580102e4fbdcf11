#include "features/lan/presentation/pages/local_shares/local_shares_page.h"

#include "core/feedback/app_feedback.h"
#include "core/file/file_icon_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/themed_parts.h"
#include "features/lan/presentation/lan_navigation.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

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

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor sharesTertiary(const QWidget* w) {
  const auto& s = ThemeContextX::scheme(w);
  return toQColor(s.tertiary != 0 ? s.tertiary : s.secondary);
}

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
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  row->setSpacing(Spacing::lgPlus);
  row->addWidget(lanIcon(entry, icon, 28, std::move(color)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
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
  for (auto* child : entry->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  return entry;
}

// Not waited for; a failed reload keeps the list that shows.
QCoro::Task<void> refreshSharePaths(lan::LocalSharePathsNotifier* holder) {
  try {
    co_await holder->refresh();
  } catch (...) {
  }
}

}  // namespace

QString lastShareSegment(const QString& path) {
  QString name = path.section(u'/', -1);
  return name.section(u'\\', -1);
}

QString shareSuffixOf(const QString& name) {
  const auto dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

LocalSharesPage::LocalSharesPage(QWidget* parent)
    : ConsumerWidget(parent), bar_(new LanPageBar(this)), body_(new QScrollArea(this)), add_(new QPushButton(this)) {
  setObjectName(QStringLiteral("lan_local_shares_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* refresh = core::widgets::themedIconButton(
      bar_, QStringLiteral("lan_local_shares_refresh"), QStringLiteral("refresh"), 22,
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  bar_->addAction(refresh);
  connect(refresh, &QToolButton::clicked, this, [this] {
    if (auto* s = scope()) refreshSharePaths(&s->read(lan::localSharePathsProvider.notifier()));
  });
  core::i18n::followTexts(bar_, [this, refresh](const auto&) {
    bar_->setTitle(lanTr(this, "lan.local_shares_title", "本机共享管理"));
    core::widgets::setTipAndName(refresh, lanTr(this, "common.refresh", "刷新"));
  });
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(bar_);
  column->addWidget(body_, 1);
  buildBody();

  add_->setObjectName(QStringLiteral("lan_local_shares_add"));
  add_->setProperty("variant", QStringLiteral("filled"));
  add_->setCursor(Qt::PointingHandCursor);
  add_->setAutoDefault(false);
  core::widgets::setThemedIcon(
      add_, QStringLiteral("add"), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimary); },
      core::theme::IconSize::lg);
  connect(add_, &QPushButton::clicked, this, [this] { showAddOptions(); });
  add_->raise();
}

void LocalSharesPage::placeAddButton() {
  const bool wide = width() >= 600;
  const QString label = lanTr(this, "lan.add_share", "添加共享");
  add_->setAccessibleName(label);
  if (wide) {
    add_->setText(label);
    add_->setToolTip(QString());
    add_->setMinimumSize(0, 48);
    add_->setMaximumSize(QWIDGETSIZE_MAX, 48);
    add_->adjustSize();
  } else {
    add_->setText(QString());
    add_->setToolTip(label);
    add_->setFixedSize(56, 56);
  }
  add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
  add_->raise();
}

void LocalSharesPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeAddButton();
  const int w = event->size().width();
  const int widthClass = w >= 900 ? 2 : w >= 600 ? 1 : 0;
  if (widthClass != widthClass_) {
    widthClass_ = widthClass;
    scheduleUpdate();
  }
  if (bar_->leadingButton()->isHidden() && lanCanPop(this)) {
    bar_->setLeading(QStringLiteral("arrow_back"), lanTr(this, "common.back", "返回"), [this] { lanPop(this); });
  }
}

// One share: its icon, name and path and the button that stops sharing it.
class LocalShareTile final : public QFrame {
 public:
  explicit LocalShareTile(LocalSharesPage* page) : QFrame(page) {
    core::widgets::styleBox(
        this, QStringLiteral("lan_card"),
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 12);
    row_ = new QHBoxLayout(this);
    icon_ = lanIcon(this, QStringLiteral("folder_shared"), 30, [this](const QWidget* w) {
      return share_.isFile ? QColor::fromRgba(core::file::FileIconUtils::colorForFile(share_.suffix)) : sharesTertiary(w);
    });
    row_->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    name_ = new core::widgets::ElidedText(QString(), this);
    name_->setTextRole(core::theme::TextRole::titleSmall);
    path_ = new core::widgets::ElidedText(QString(), this);
    path_->setMaxLines(1);
    path_->setTextRole(core::theme::TextRole::bodySmall);
    path_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
    texts->addWidget(name_);
    texts->addWidget(path_);
    row_->addLayout(texts, 1);
    remove_ = core::widgets::themedIconButton(
        this, QStringLiteral("lan_local_share_remove"), QStringLiteral("delete_outline"), 20,
        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); });
    QPointer<LocalSharesPage> self(page);
    connect(remove_, &QToolButton::clicked, this, [this, self] {
      if (self) self->confirmRemove(share_);
    });
    row_->addWidget(remove_);
  }

  void show(const lan::SharedPathInfo& share, bool compact, bool inGrid) {
    share_ = share;
    setObjectName(QStringLiteral("lan_local_share_") + share.id);
    row_->setContentsMargins(compact ? 12 : 16, compact ? 10 : 14, compact ? 6 : 10, compact ? 10 : 14);
    row_->setSpacing(compact ? 10 : 14);
    icon_->setIcon(share.isFile ? core::file::FileIconUtils::iconForFile(share.suffix) : QStringLiteral("folder_shared"));
    name_->setMaxLines(compact ? 2 : 1);
    name_->setText(share.name);
    path_->setText(share.path);
    core::widgets::setTipAndName(remove_, lanTr(this, "lan.remove_share", "移除共享"));
    if (inGrid) {
      setFixedHeight(88);
    } else {
      setMinimumHeight(0);
      setMaximumHeight(QWIDGETSIZE_MAX);
    }
  }

 private:
  lan::SharedPathInfo share_;
  QHBoxLayout* row_;
  core::widgets::ThemedIcon* icon_;
  core::widgets::ElidedText* name_;
  core::widgets::ElidedText* path_;
  QToolButton* remove_;
};

void LocalSharesPage::buildBody() {
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setSpacing(Spacing::lg);
  // The empty list: an icon, a title and a hint between stretches.
  empty_ = new QWidget(content);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::none);
  emptyColumn->setSpacing(Spacing::lg);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(lanIcon(empty_, QStringLiteral("folder_off"), 64,
                                 [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }),
                         0, Qt::AlignHCenter);
  auto* title = new core::widgets::ElidedText(QString(), empty_);
  title->setObjectName(QStringLiteral("lan_local_shares_empty"));
  title->setMaxLines(2);
  title->setAlignment(Qt::AlignHCenter);
  title->setTextRole(core::theme::TextRole::titleMedium);
  title->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
  auto* hint = new core::widgets::ElidedText(QString(), empty_);
  hint->setMaxLines(3);
  hint->setAlignment(Qt::AlignHCenter);
  hint->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
  emptyColumn->addWidget(title);
  emptyColumn->addWidget(hint);
  emptyColumn->addStretch(2);
  // The failed read: an icon and the failure between stretches.
  failed_ = new QWidget(content);
  auto* failedColumn = new QVBoxLayout(failed_);
  failedColumn->setContentsMargins(Insets::none);
  failedColumn->setSpacing(Spacing::lg);
  failedColumn->addStretch(1);
  failedColumn->addWidget(lanIcon(failed_, QStringLiteral("error_outline"), 48,
                                  [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }),
                          0, Qt::AlignHCenter);
  failedText_ = core::widgets::plainLabel({}, failed_);
  failedText_->setObjectName(QStringLiteral("lan_local_shares_error"));
  failedText_->setAlignment(Qt::AlignCenter);
  failedText_->setWordWrap(true);
  core::theme::onThemeChange(failedText_, [this] {
    failedText_->setStyleSheet(
        QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(failedText_).neutral).name()));
  });
  failedColumn->addWidget(failedText_);
  failedColumn->addStretch(2);
  auto* rows = new QWidget;
  auto* list = new QVBoxLayout(rows);
  list->setContentsMargins(Insets::none);
  list->setSpacing(Spacing::mdPlus);
  for (int i = 0; i < 6; ++i) list->addWidget(new core::widgets::ShimmerCardTile(72, rows));
  loading_ = new core::widgets::ShimmerLoading(rows, content);
  grid_ = new QGridLayout;
  grid_->setSpacing(Spacing::lg);
  list_ = new QVBoxLayout;
  list_->setSpacing(Spacing::lg);
  column_->addWidget(empty_, 1);
  column_->addWidget(failed_, 1);
  column_->addWidget(loading_);
  column_->addLayout(grid_);
  column_->addLayout(list_);
  column_->addStretch(1);
  empty_->hide();
  failed_->hide();
  body_->setWidget(content);
  core::i18n::followTexts(content, [this, title, hint](const auto&) {
    title->setText(lanTr(this, "lan.no_shares_configured", "暂未配置共享"));
    hint->setText(lanTr(this, "lan.no_shares_hint", "点击右下角按钮添加想要共享的文件或目录"));
  });
}

void LocalSharesPage::showTiles(const QList<lan::SharedPathInfo>& shares, bool wide, int columns, bool compact) {
  QHash<QString, QPointer<LocalShareTile>> next;
  QList<LocalShareTile*> ordered;
  QStringList keys;
  QHash<QString, int> seen;
  for (const auto& share : shares) {
    // An id given twice is a second tile.
    const int n = seen[share.id]++;
    const QString key = n == 0 ? share.id : share.id + QChar(0x1f) + QString::number(n + 1);
    keys.append(key);
    QPointer<LocalShareTile> tile = tiles_.take(key);
    if (!tile) tile = new LocalShareTile(this);
    tile->show(share, compact, wide);
    next.insert(key, tile);
    ordered.append(tile);
  }
  // A share that went takes its tile with it, later: it may be the sender being handled.
  for (const auto& gone : std::as_const(tiles_)) {
    if (!gone) continue;
    grid_->removeWidget(gone);
    list_->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
  }
  tiles_ = std::move(next);
  if (keys == placedKeys_ && wide == placedWide_ && columns == placedColumns_) return;
  // Placed again only when the order, the columns or the arrangement changed; the same tiles move.
  for (auto* tile : ordered) {
    grid_->removeWidget(tile);
    list_->removeWidget(tile);
  }
  for (int c = 0; c < placedColumns_; ++c) grid_->setColumnStretch(c, 0);
  for (int i = 0; i < ordered.size(); ++i) {
    if (wide) {
      grid_->addWidget(ordered[i], i / columns, i % columns);
    } else {
      list_->addWidget(ordered[i]);
    }
  }
  if (wide) {
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
  }
  placedKeys_ = keys;
  placedWide_ = wide;
  placedColumns_ = wide ? columns : 0;
}

void LocalSharesPage::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  placeAddButton();
  const auto value = watch(lan::localSharePathsProvider);
  const int w = width();
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(w);
  const int pad = compact ? 12 : 16;
  // Room under the list for the floating add button.
  column_->setContentsMargins(pad, pad, pad, pad + 72);
  const bool loaded = value.hasValue() && !value.isReloading();
  const bool failed = !loaded && value.hasError() && !value.isLoading();
  const QList<lan::SharedPathInfo> shares = loaded ? value.requireValue() : QList<lan::SharedPathInfo>();
  empty_->setVisible(loaded && shares.isEmpty());
  failed_->setVisible(failed);
  loading_->setVisible(!loaded && !failed);
  // A message fills the page; the tiles and the skeleton keep to the top.
  column_->setStretch(column_->count() - 1, empty_->isHidden() && failed_->isHidden() ? 1 : 0);
  if (failed) {
    core::widgets::setPlainText(failedText_, lanTr(this, "lan.load_failed", "加载失败: {error}",
                                                   {{"error", lanErrorText(this, value.error()->exception)}}));
  }
  // Kept while the list is read again, so that a share's tile stays the same widget.
  if (loaded) {
    const bool wide = core::layout::AppBoxConstraintsX::isMediumOrWider(w);
    const int columns = std::max(1, static_cast<int>(std::ceil((w - 2 * pad + 12) / (460.0 + 12))));
    showTiles(shares, wide, columns, wide ? false : compact);
  }
  for (const auto& tile : std::as_const(tiles_)) {
    if (tile) tile->setVisible(loaded);
  }
  add_->raise();
}

void LocalSharesPage::showAddOptions() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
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
    dialog->accept();
    if (self) self->addDirectory();
  });
  connect(file, &QPushButton::clicked, dialog, [dialog, self] {
    dialog->accept();
    if (self) self->addFiles();
  });
  dialog->open();
}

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

QCoro::Task<void> LocalSharesPage::addDirectory() {
  QPointer<LocalSharesPage> self(this);
  auto* container = scope();
  if (container == nullptr) co_return;
  const auto pickers = container->read(lanFilePickersProvider);
  const auto folder = pickers.pickFolder(this, lanTr(this, "lan.select_dir_to_share", "选择要共享的目录"));
  if (!self || !folder) co_return;
  const auto name = co_await askShareName(lastShareSegment(*folder));
  if (!self || !name || name->isEmpty()) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  const auto failure = co_await s->read(lan::localSharePathsProvider.notifier()).addPath(*name, *folder, false);
  if (!self || !failure) co_return;
  if (auto* feedback = lanFeedback(self)) {
    core::feedback::postFailure(*feedback,
                                failure->told(lanTr(self, "lan.add_failed", "添加失败: {error}", {{"error", failure->text}})));
  }
}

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
  auto& holder = s->read(lan::localSharePathsProvider.notifier());
  int succeeded = 0;
  QStringList failures;
  std::optional<core::feedback::CaughtFailure> firstFailure;
  for (const auto& path : files) {
    const QString name = lastShareSegment(path);
    const auto failure = co_await holder.addPath(name, path, true, shareSuffixOf(name));
    if (failure) {
      failures.append(name + QStringLiteral(": ") + failure->text);
      if (!firstFailure) firstFailure = failure;
    } else {
      ++succeeded;
    }
  }
  if (!self) co_return;
  auto* feedback = lanFeedback(self);
  if (feedback == nullptr) co_return;
  if (!failures.isEmpty()) {
    core::feedback::postFailure(*feedback, firstFailure->told(lanTr(self, "lan.add_partial_success",
                                                                    "成功 {success} 个，失败 {failed} 个: {error}",
                                                                    {{"success", QString::number(succeeded)},
                                                                     {"failed", QString::number(failures.size())},
                                                                     {"error", failures.first()}})));
  } else {
    feedback->success(lanTr(self, "lan.files_added", "已添加 {count} 个文件共享", {{"count", QString::number(succeeded)}}));
  }
}

QCoro::Task<void> LocalSharesPage::confirmRemove(lan::SharedPathInfo share) {
  QPointer<LocalSharesPage> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, lanTr(this, "lan.remove_share_title", "移除共享"),
      lanTr(this, "lan.remove_share_message", "确定要移除共享「{name}」吗？\n\n这不会删除本地文件，仅停止共享。",
            {{"name", share.name}}));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  if (!self || confirmed != true) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  const auto failure = co_await s->read(lan::localSharePathsProvider.notifier()).removePath(share.id);
  if (!self || !failure) co_return;
  if (auto* feedback = lanFeedback(self)) {
    core::feedback::postFailure(*feedback,
                                failure->told(lanTr(self, "lan.remove_failed", "移除失败: {error}", {{"error", failure->text}})));
  }
}

}  // namespace features::lan_sharing
