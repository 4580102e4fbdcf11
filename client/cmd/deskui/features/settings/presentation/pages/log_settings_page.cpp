/*
 * Builds the page that edits the file log's settings and shows a redacted preview of the logs. Two
 * sources feed it: the configuration is read from the log service on each rebuild, while folder,
 * usage and preview come from a snapshot that refresh() fetches and stores. The coroutines change
 * members and call scheduleUpdate(); updatePage() then carries those members and the translated
 * texts into widgets that the constructor has already made. A successful save or clear ends in
 * another refresh(). After a wait the coroutines test a QPointer before touching members, since
 * the page may be gone by then.
 */
#include "features/settings/presentation/pages/log_settings_page.h"

#include "core/async/worker.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/sanitizer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/busy_spinner.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::log::AppLogConfig;
using core::log::AppLogLevel;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// In these four arrays the position of a value is the index of its dropdown entry: updatePage()
// builds the labels in array order, and the activated handlers read the value back by index. Index
// 3 of the sizes is therefore 50. Reordering stays consistent as long as the labels are made by
// looping over the same array.
constexpr AppLogLevel kLevels[] = {AppLogLevel::trace, AppLogLevel::debug, AppLogLevel::info, AppLogLevel::warning,
                                   AppLogLevel::error};
constexpr int kSizes[] = {5, 10, 20, 50};
constexpr int kCounts[] = {3, 5, 10};
constexpr int kDays[] = {7, 14, 30};


// Replaces the entries only if their number or a text differs, for instance after a language
// change, so an ordinary rebuild leaves the list alone and just sets the selection. An index of -1
// leaves the dropdown without a selection.
void fillCombo(QComboBox* combo, const QStringList& labels, int current) {
  // Clearing, adding and selecting all move the current index; the blocker keeps the combo from
  // signalling those moves until the function returns.
  const QSignalBlocker block(combo);
  bool same = combo->count() == labels.size();
  for (int i = 0; same && i < labels.size(); ++i) {
    same = combo->itemText(i) == labels[i];
  }
  if (!same) {
    combo->clear();
    combo->addItems(labels);
  }
  combo->setCurrentIndex(current);
}

QFrame* card(QWidget* parent, const QString& key) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(key);
  core::theme::setVariant(frame, "surface", "card");
  return frame;
}

}  // namespace

// 1023 stays "1023 B", 1536 becomes 1536 / 1024 = "1.5 KB" and 5242880 becomes "5.0 MB". The cast
// to double comes before the division, because integer division would drop the decimal. There is
// no larger unit, so 2 GiB reads "2048.0 MB".
QString formatLogUsage(qint64 bytes) {
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1048576) {
    return QString::number(static_cast<double>(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
  }
  return QString::number(static_cast<double>(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

// The widgets are created without texts, which arrive with the first updatePage(). The service is
// held as a plain pointer and not owned, so it has to outlive the page.
LogSettingsPage::LogSettingsPage(core::log::AppLogService* service, QWidget* parent)
    : SettingsPageFrame(1040, parent), service_(service) {
  setObjectName(QStringLiteral("log_settings_page"));
  refresh_ = new QToolButton(this);
  core::debug::applyDebugKey(refresh_, QStringLiteral("log_settings_refresh"));
  core::theme::setVariant(refresh_, "variant", "icon");
  core::theme::onThemeChange(refresh_, [this] {
    refresh_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                       toQColor(ThemeContextX::scheme(refresh_).onSurfaceVariant), 22));
  });
  // The returned task is dropped and the coroutine runs on by itself. A click during a running
  // refresh starts a newer one, which supersedes it.
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  addBarAction(refresh_);
  body()->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::xxxl);
  setupStates();
}

// The three pages are added in the order of the Shown enumerators, because updatePage() casts
// shown_ to a stack index: loading is 0, failed is 1, snapshot is 2. A new state needs its page at
// the position of its enumerator.
void LogSettingsPage::setupStates() {
  states_ = new QStackedWidget(bodyWidget());
  auto* loading = new QWidget(states_);
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addStretch(1);
  loadingLayout->addWidget(new BusySpinner(32, 3, loading), 0, Qt::AlignCenter);
  loadingLayout->addStretch(1);
  states_->addWidget(loading);

  auto* failed = new QWidget(states_);
  auto* failedLayout = new QVBoxLayout(failed);
  failedLayout->setContentsMargins(Insets::all(Spacing::xxl));
  failedLayout->setSpacing(Spacing::lg);
  failedLayout->addStretch(1);
  auto* errorIcon = new QLabel(failed);
  core::theme::onThemeChange(errorIcon, [errorIcon] {
    core::theme::MaterialIcons::setOn(errorIcon, QStringLiteral("error_outline"), 40,
                                      toQColor(ThemeContextX::scheme(errorIcon).error));
  });
  failedLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
  failedText_ = new QLabel(failed);
  failedText_->setAlignment(Qt::AlignHCenter);
  failedLayout->addWidget(failedText_, 0, Qt::AlignHCenter);
  retry_ = new QPushButton(failed);
  retry_->setObjectName(QStringLiteral("log_settings_retry"));
  core::theme::onThemeChange(retry_, [this] {
    retry_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), toQColor(ThemeContextX::scheme(retry_).primary), 18));
  });
  connect(retry_, &QPushButton::clicked, this, [this] { refresh(); });
  failedLayout->addWidget(retry_, 0, Qt::AlignHCenter);
  failedLayout->addStretch(1);
  states_->addWidget(failed);

  auto* content = new QWidget(states_);
  cards_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
  cards_->setContentsMargins(Insets::none);
  cards_->setSpacing(Spacing::xl);
  // Side by side, the stretches 4 and 6 give the settings about two fifths of the width and the
  // preview three fifths. AlignTop keeps the shorter card from being stretched to the height of
  // the taller one.
  cards_->addWidget(setupConfigCard(content), 4, Qt::AlignTop);
  cards_->addWidget(setupPreviewCard(content), 6, Qt::AlignTop);
  states_->addWidget(content);
  body()->addWidget(states_, 1);
}

// Appends a caption and an empty dropdown to the column and hands back both: the dropdown as the
// result, the caption through label, which must not be null. updatePage() fills in texts, entries
// and selection.
QComboBox* LogSettingsPage::addDropdown(QBoxLayout* column, QWidget* parent, const QString& key, QLabel** label) {
  *label = new QLabel(parent);
  core::theme::setTextRole(*label, core::theme::TextRole::labelMedium);
  (*label)->setProperty("tone", QStringLiteral("variant"));
  column->addWidget(*label);
  auto* combo = new QComboBox(parent);
  core::debug::applyDebugKey(combo, key);
  column->addWidget(combo);
  column->addSpacing(12);
  return combo;
}

QWidget* LogSettingsPage::setupConfigCard(QWidget* parent) {
  auto* frame = card(parent, QStringLiteral("log_settings_config_card"));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::none);
  storageTitle_ = new QLabel(frame);
  core::theme::setTextRole(storageTitle_, core::theme::TextRole::titleMedium);
  column->addWidget(storageTitle_);
  column->addSpacing(8);
  privacy_ = new QLabel(frame);
  privacy_->setWordWrap(true);
  privacy_->setProperty("tone", QStringLiteral("variant"));
  column->addWidget(privacy_);
  column->addSpacing(16);
  enabled_ = new SettingsSwitchRow(frame);
  core::debug::applyDebugKey(enabled_, QStringLiteral("log_settings_enabled"));
  enabled_->layout()->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  enabled_->parts().setIcon(QString());
  column->addWidget(enabled_);
  column->addSpacing(12);
  level_ = addDropdown(column, frame, QStringLiteral("log_settings_level"), &levelLabel_);
  size_ = addDropdown(column, frame, QStringLiteral("log_settings_max_size"), &sizeLabel_);
  count_ = addDropdown(column, frame, QStringLiteral("log_settings_file_count"), &countLabel_);
  retention_ = addDropdown(column, frame, QStringLiteral("log_settings_retention"), &retentionLabel_);
  // Turns a change of one setting into a handler for activated. The handler keeps its own copy of
  // change, as it lives longer than this method's locals. It reads the configuration at the moment
  // of the choice, so each change builds on what the service holds then. A negative index is
  // ignored, since it would read outside the value arrays.
  const auto save = [this](std::function<AppLogConfig(const AppLogConfig&, int)> change) {
    return [this, change](int index) {
      if (index >= 0) {
        update(change(service_->config(), index));
      }
    };
  };
  // activated reports a choice by the user and not a change made by code, so setCurrentIndex() in
  // fillCombo() can't start a save. Picking the second entry gives index 1 and thereby kLevels[1],
  // debug.
  connect(level_, &QComboBox::activated, this, save([](const AppLogConfig& c, int i) {
            return c.copyWith({.level = kLevels[i]});
          }));
  connect(size_, &QComboBox::activated, this, save([](const AppLogConfig& c, int i) {
            return c.copyWith({.maxFileSizeMb = kSizes[i]});
          }));
  connect(count_, &QComboBox::activated, this, save([](const AppLogConfig& c, int i) {
            return c.copyWith({.retainedFiles = kCounts[i]});
          }));
  connect(retention_, &QComboBox::activated, this, save([](const AppLogConfig& c, int i) {
            return c.copyWith({.retentionDays = kDays[i]});
          }));
  column->addSpacing(10);
  column->addWidget(makeDivider(frame));
  column->addSpacing(20);
  directoryLabel_ = new QLabel(frame);
  core::theme::setTextRole(directoryLabel_, core::theme::TextRole::labelLarge);
  column->addWidget(directoryLabel_);
  column->addSpacing(4);
  directory_ = new QLabel(frame);
  directory_->setObjectName(QStringLiteral("log_settings_directory"));
  directory_->setWordWrap(true);
  directory_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(directory_, core::theme::TextRole::bodySmall);
  column->addWidget(directory_);
  column->addSpacing(12);
  usage_ = new QLabel(frame);
  usage_->setObjectName(QStringLiteral("log_settings_usage"));
  column->addWidget(usage_);
  column->addSpacing(16);
  clear_ = new QPushButton(frame);
  core::debug::applyDebugKey(clear_, QStringLiteral("log_settings_clear"));
  core::theme::onThemeChange(clear_, [this] {
    clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("delete"), toQColor(ThemeContextX::scheme(clear_).primary), 18));
  });
  connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
  column->addWidget(clear_, 0, Qt::AlignLeft);
  return frame;
}

// The preview box stacks the text view and a label for the empty case; updatePage() picks between
// them. The fixed height keeps the box equally tall either way.
QWidget* LogSettingsPage::setupPreviewCard(QWidget* parent) {
  auto* frame = card(parent, QStringLiteral("log_settings_preview_card"));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::none);
  previewTitle_ = new QLabel(frame);
  core::theme::setTextRole(previewTitle_, core::theme::TextRole::titleMedium);
  column->addWidget(previewTitle_);
  column->addSpacing(8);
  previewDescription_ = new QLabel(frame);
  previewDescription_->setWordWrap(true);
  previewDescription_->setProperty("tone", QStringLiteral("variant"));
  column->addWidget(previewDescription_);
  column->addSpacing(16);
  previewBox_ = new QStackedWidget(frame);
  previewBox_->setFixedHeight(420);
  preview_ = new QPlainTextEdit(previewBox_);
  core::debug::applyDebugKey(preview_, QStringLiteral("log_settings_preview"));
  preview_->setReadOnly(true);
  preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  preview_->setFont(mono);
  previewEmpty_ = new QLabel(previewBox_);
  previewEmpty_->setAlignment(Qt::AlignCenter);
  previewEmpty_->setProperty("tone", QStringLiteral("variant"));
  previewBox_->addWidget(preview_);
  previewBox_->addWidget(previewEmpty_);
  // A colour written into a style sheet string doesn't follow the theme by itself, so both sheets
  // are built again on a theme change. The view and the label share fill and radius, so the box
  // looks the same whichever is in front.
  core::theme::onThemeChange(previewBox_, [this] {
    const auto& scheme = ThemeContextX::scheme(previewBox_);
    const QString fill = core::theme::cssColor(scheme.surfaceContainerHighest);
    preview_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;border:none;border-radius:8px;padding:12px;}").arg(fill));
    previewEmpty_->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;}").arg(fill));
  });
  column->addWidget(previewBox_);
  return frame;
}

// Starts the first load. shown_ keeps its initial value, loading, until that load ends; no later
// refresh goes back to the spinner, so the previous result stays up while a new one is fetched.
void LogSettingsPage::attachedToScope() { refresh(); }

void LogSettingsPage::bodyWidthChanged(int width) {
  cards_->setDirection(core::layout::AppBoxConstraintsX::isMediumOrWider(width) ? QBoxLayout::LeftToRight
                                                                               : QBoxLayout::TopToBottom);
}

// Overlapping runs are allowed, and the number taken from generation_ lets just the latest one
// publish its result. If runs 1 and 2 overlap, run 1 finds generation_ at 2 when it ends and
// leaves without changing anything, whichever of them finishes first.
QCoro::Task<> LogSettingsPage::refresh() {
  QPointer<LogSettingsPage> self(this);
  const quint64 generation = ++generation_;
  std::optional<core::log::AppLogSnapshot> snapshot;
  try {
    // The raw text stays in this local variable until redaction is through, so updatePage() can't
    // get at it. The worker is given its own copy.
    snapshot = co_await service_->snapshot();
    // The client's own lines were sanitised when written; the whole preview is redacted once more
    // so that nothing read back from the files (an older client's, another program's) shows a secret.
    snapshot->preview =
        co_await core::async::runOnWorker([raw = snapshot->preview] { return core::log::redactLogText(raw); });
  } catch (...) {
    // A failed redaction counts as a failed load: the snapshot with its raw preview is discarded,
    // not shown.
    snapshot.reset();
  }
  // self has to be tested first, because generation_ is a member and can't be read once the page
  // is destroyed.
  if (!self || generation != generation_) {
    co_return;
  }
  // On failure snapshot_ keeps the last good result, but the failed page stands in front of it
  // until a later refresh succeeds.
  if (snapshot) {
    snapshot_ = snapshot;
    shown_ = Shown::snapshot;
  } else {
    shown_ = Shown::failed;
  }
  scheduleUpdate();
}

// The configuration is taken by value, so the coroutine has its own copy across the wait. busy_
// admits one save at a time: a second call returns at once and its configuration is dropped, not
// queued.
QCoro::Task<> LogSettingsPage::update(core::log::AppLogConfig config) {
  auto* container = scope();
  if (busy_) {
    co_return;
  }
  QPointer<LogSettingsPage> self(this);
  busy_ = true;
  scheduleUpdate();
  bool failed = false;
  try {
    co_await service_->updateConfig(config);
  } catch (...) {
    failed = true;
  }
  if (!self) {
    co_return;
  }
  if (failed) {
    if (container != nullptr) {
      feedbackOf(*container).error(
          settings::tr(container->read(core::i18n::effectiveI18nProvider), "settings.logs.save_failed", "日志设置保存失败"));
    }
  } else {
    // Not awaited, so the controls are released once the configuration is stored and don't wait
    // for the new snapshot.
    refresh();
  }
  // Reached after a failure too. The rebuild sets the dropdowns to what config() holds, which
  // matters because the one the user touched already displays the new choice.
  busy_ = false;
  scheduleUpdate();
}

// Does nothing without a scope, which supplies the dialog's texts and the place for a failure
// message. The translations are read once, before the dialog, and used for the message at the end
// as well.
QCoro::Task<> LogSettingsPage::clear() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<LogSettingsPage> self(this);
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  auto* content = new QLabel(settings::tr(table, "settings.logs.clear.confirm.body", "将删除日志目录中的全部日志文件，此操作无法撤销。"));
  content->setWordWrap(true);
  auto* cancel = dialogButton(settings::tr(table, "common.cancel", "取消"), "text", QStringLiteral("log_settings_clear_cancel"));
  auto* confirm = dialogButton(settings::tr(table, "settings.logs.clear", "清除日志"), "filled",
                               QStringLiteral("log_settings_clear_confirm"));
  core::widgets::setDialogActionRole(confirm, core::widgets::DialogActionRole::destructive);
  core::widgets::ResponsiveDialog::Options options;
  const QString title = settings::tr(table, "settings.logs.clear.confirm.title", "清除全部日志？");
  options.title = core::widgets::pageLabel(title, core::theme::TextRole::titleLarge, nullptr, nullptr, true);
  options.content = content;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("log_settings_clear_dialog"));
  // The dialog deletes itself when closed, so its pointer must not be used after the wait for the
  // answer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); });
  dialog->open();
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // Deletion needs an explicit true. Cancelling, or any other answer, ends here, and so does a
  // page destroyed while the question was open.
  if (!self || answer != std::optional<bool>(true)) {
    co_return;
  }
  bool failed = false;
  try {
    co_await service_->clear();
  } catch (...) {
    failed = true;
  }
  if (!self) {
    co_return;
  }
  if (failed) {
    feedbackOf(*container).error(settings::tr(table, "settings.logs.clear_failed", "日志清除失败"));
  } else {
    refresh();
  }
}

// Runs again for every change of language, snapshot or busy state, so each step has to be
// repeatable and must not trigger a save by itself.
void LogSettingsPage::updatePage() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  setPageTitle(settings::tr(table, "settings.logs.title", "日志"));
  const QString refreshText = settings::tr(table, "settings.logs.refresh", "刷新");
  refresh_->setToolTip(refreshText);
  refresh_->setAccessibleName(refreshText);
  failedText_->setText(settings::tr(table, "settings.logs.load_failed", "无法读取日志信息"));
  retry_->setText(refreshText);
  states_->setCurrentIndex(static_cast<int>(shown_));
  // The loading and failed pages centre their content between stretches, while the two cards can
  // be taller than the window.
  setBodyScrolls(shown_ == Shown::snapshot);

  // Read from the service on each rebuild and not cached on the page, so the controls follow what
  // the service holds.
  const AppLogConfig config = service_->config();
  storageTitle_->setText(settings::tr(table, "settings.logs.storage.title", "日志文件"));
  privacy_->setText(settings::tr(table, "settings.logs.privacy_notice",
                                 "日志只保存在本机。写入前会去掉密钥、令牌和个人路径；提供给技术支持前请先查看内容。"));
  enabled_->setTexts(settings::tr(table, "settings.logs.enabled", "写入日志文件"),
                     settings::tr(table, "settings.logs.enabled.desc", "关闭后日志只输出到控制台"));
  enabled_->setValue(config.fileLoggingEnabled);
  // The switch loses its handler during a save. The handler installed otherwise reads config()
  // when toggled, not the copy made by this rebuild, which may be out of date by then.
  if (busy_) {
    enabled_->setOnChanged(nullptr);
  } else {
    enabled_->setOnChanged([this](bool on) { update(service_->config().copyWith({.fileLoggingEnabled = on})); });
  }
  levelLabel_->setText(settings::tr(table, "settings.logs.level", "日志级别"));
  QStringList levels;
  for (const auto level : kLevels) {
    levels << core::log::appLogLevelName(level).toUpper();
  }
  fillCombo(level_, levels, choiceIndex(kLevels, config.level));
  sizeLabel_->setText(settings::tr(table, "settings.logs.max_size", "单个文件上限"));
  QStringList sizes;
  for (const int mb : kSizes) {
    sizes << QString::number(mb) + QStringLiteral(" MB");  // visible-text-ok: unit symbol
  }
  fillCombo(size_, sizes, choiceIndex(kSizes, config.maxFileSizeMb));
  countLabel_->setText(settings::tr(table, "settings.logs.file_count", "保留文件数"));
  QStringList counts;
  for (const int n : kCounts) {
    counts << settings::tr(table, "settings.logs.files_value", "{count} 个文件", {{QStringLiteral("count"), n}});
  }
  fillCombo(count_, counts, choiceIndex(kCounts, config.retainedFiles));
  retentionLabel_->setText(settings::tr(table, "settings.logs.retention", "保留天数"));
  QStringList days;
  for (const int n : kDays) {
    days << settings::tr(table, "settings.logs.days_value", "{count} 天", {{QStringLiteral("count"), n}});
  }
  fillCombo(retention_, days, choiceIndex(kDays, config.retentionDays));
  for (auto* combo : {level_, size_, count_, retention_}) {
    combo->setEnabled(!busy_);
  }
  // The captions are separate labels, so their texts are also passed to the dropdowns as titles.
  // This has to come after the captions are set, or the titles would lag one language behind.
  core::widgets::setComboBoxTitle(level_, levelLabel_->text());
  core::widgets::setComboBoxTitle(size_, sizeLabel_->text());
  core::widgets::setComboBoxTitle(count_, countLabel_->text());
  core::widgets::setComboBoxTitle(retention_, retentionLabel_->text());

  // Before the first successful load a default snapshot stands in, so the lines below need no
  // separate case; the loading or failed page is in front at that time.
  const core::log::AppLogSnapshot snapshot = snapshot_.value_or(core::log::AppLogSnapshot{});
  directoryLabel_->setText(settings::tr(table, "settings.logs.directory", "日志目录"));
  core::widgets::setPlainText(directory_, snapshot.folderPath.isEmpty() ? settings::tr(table, "settings.logs.unavailable", "暂不可用")
                                                    : snapshot.folderPath);
  // With 1536 bytes in 2 files and the fallback texts this reads "占用空间: 1.5 KB · 2 个文件".
  core::widgets::setPlainText(usage_, settings::tr(table, "settings.logs.usage", "占用空间") + QStringLiteral(": ") + formatLogUsage(snapshot.totalBytes) +
                  QStringLiteral(" · ") +
                  settings::tr(table, "settings.logs.files_value", "{count} 个文件", {{QStringLiteral("count"), snapshot.fileCount}}));
  clear_->setText(settings::tr(table, "settings.logs.clear", "清除日志"));

  previewTitle_->setText(settings::tr(table, "settings.logs.preview", "日志预览"));
  previewDescription_->setText(settings::tr(table, "settings.logs.preview.desc", "客户端与 Node Agent 日志的最新内容"));
  previewEmpty_->setText(settings::tr(table, "settings.logs.empty", "暂无日志"));
  preview_->setAccessibleName(previewTitle_->text());
  if (snapshot.preview.isEmpty()) {
    previewBox_->setCurrentWidget(previewEmpty_);
  } else {
    previewBox_->setCurrentWidget(preview_);
    // Setting the text resets scroll position and selection, so it happens only if the preview has
    // changed. A rebuild for another reason, such as busy_ flipping, leaves the reader's place
    // alone.
    if (preview_->toPlainText() != snapshot.preview) {
      preview_->setPlainText(snapshot.preview);
      QTextCursor all(preview_->document());
      all.select(QTextCursor::Document);
      QTextBlockFormat spacing;
      spacing.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
      all.mergeBlockFormat(spacing);
      // The newest lines first: the view starts at the end.
      preview_->verticalScrollBar()->setValue(preview_->verticalScrollBar()->maximum());
      preview_->moveCursor(QTextCursor::End);
    }
  }
}

}  // namespace features::settings
