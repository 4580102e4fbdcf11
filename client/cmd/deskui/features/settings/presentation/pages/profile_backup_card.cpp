/*
 * Lets a user back up the current account's data to a folder, check an existing backup and restore
 * from it. Each of the three buttons starts a coroutine. Creating and restoring both end in
 * runTask, which submits a request and then watches the resulting task, while checking awaits a
 * single answer. Restoring depends on an earlier check that left both an inspection and a selected
 * path. The coroutines change only member state and ask for an update, and updateView derives
 * texts, visibility and enabled buttons from it. Since the card can be destroyed during any wait,
 * code after a co_await tests a QPointer before touching members.
 */
#include "features/settings/presentation/pages/profile_backup_card.h"

#include "core/widgets/file_pick.h"

#include "core/file/format_utils.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/busy_spinner.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/storage_setup/domain/profile_backup_gateway.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <QAccessible>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

namespace ss = features::storage_setup;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The function-local static is built on the first call, so it does not depend on the order in
// which globals of other translation units are initialised.
const core::log::TaggedLogger& profileBackupCardLogger() {
  static const core::log::TaggedLogger log(QStringLiteral("ProfileBackupCard"));
  return log;
}

// A new random UUID for each call, as 36 characters with hyphens and no braces.
QString freshRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Builds a button whose icon colour follows the theme. onFilled wins over the variant: "filled"
// with true gives onPrimary, "tonal" with false gives onSecondaryContainer, and "outlined" with
// false falls through to primary. The label is left empty here because updateView sets it in the
// current language.
QPushButton* cardButton(QWidget* parent, const char* variant, const QString& key, const QString& icon, bool onFilled) {
  auto* button = new QPushButton(parent);
  core::theme::setVariant(button, "variant", variant);
  button->setObjectName(key);
  button->setCursor(Qt::PointingHandCursor);
  // The variant is copied into a QString because this callback outlives the call and compares the
  // text each time it runs.
  core::theme::onThemeChange(button, [button, icon, onFilled, variant = QString::fromLatin1(variant)] {
    const auto& scheme = ThemeContextX::scheme(button);
    const auto colour = onFilled ? scheme.onPrimary : variant == QLatin1String("tonal") ? scheme.onSecondaryContainer : scheme.primary;
    button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(colour), 18));
  });
  return button;
}

// The outcome's message; its texts live in the translation files.
QString outcomeText(const TextTable& table, ss::ProfileBackupOutcome outcome) {
  struct OutcomeText {
    ss::ProfileBackupOutcome outcome;
    const char* key;
    const char* fallback;
  };
  static const OutcomeText kTexts[] = {
      {ss::ProfileBackupOutcome::accepted, "settings.scope.backup.outcome.accepted", "任务已开始"},
      {ss::ProfileBackupOutcome::valid, "settings.scope.backup.outcome.valid", "备份可以恢复"},
      {ss::ProfileBackupOutcome::pathRequired, "settings.scope.backup.outcome.path_required", "请选择目录"},
      {ss::ProfileBackupOutcome::pathInvalid, "settings.scope.backup.outcome.path_invalid", "目录路径无效"},
      {ss::ProfileBackupOutcome::notFound, "settings.scope.backup.outcome.not_found", "该目录中没有找到备份"},
      {ss::ProfileBackupOutcome::incompatibleVersion, "settings.scope.backup.outcome.incompatible_version",
       "备份的版本与当前程序不兼容"},
      {ss::ProfileBackupOutcome::differentDevice, "settings.scope.backup.outcome.different_device", "该备份来自另一台设备，不能在本机恢复"},
      {ss::ProfileBackupOutcome::corrupted, "settings.scope.backup.outcome.corrupted", "备份已损坏"},
      {ss::ProfileBackupOutcome::insufficientSpace, "settings.scope.backup.outcome.insufficient_space", "磁盘空间不足"},
      {ss::ProfileBackupOutcome::runtimeBusy, "settings.scope.backup.outcome.runtime_busy", "本地服务正忙，请稍后重试"},
  };
  // Entries are matched by translation key, so a key in the table must be spelled exactly as
  // i18nKey returns it. An outcome whose key has no entry is not an error here: it ends in the
  // general internal_error text below. A new outcome therefore needs its own row to get a message
  // of its own.
  const QString key = ss::ProfileBackupOutcomeX::i18nKey(outcome);
  for (const auto& t : kTexts) {
    if (key == QLatin1String(t.key)) {
      return settings::tr(table, t.key, t.fallback);
    }
  }
  return settings::tr(table, "settings.scope.backup.outcome.internal_error", "操作失败，请稍后重试");
}

}  // namespace

// Wraps the folder dialog as a coroutine so that it fits the picker type the card awaits. The
// choice is made before the coroutine returns, without suspending. An empty path, which is how a
// cancelled dialog is reported, becomes nullopt, so callers test for one "nothing chosen" value.
BackupFolderPicker systemBackupFolderPicker() {
  return [](QWidget* parent, QString title) -> QCoro::Task<std::optional<QString>> {
    const QString path = core::widgets::pickExistingFolder(parent, title);
    if (path.isEmpty()) {
      co_return std::nullopt;
    }
    co_return path;
  };
}

// Shown in the user's own time zone: 16:30 UTC reads as 00:30 on the following day at UTC+8.
QString formatBackupTime(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// Builds the widgets once, without texts; updateView fills them in and refills them when the
// language changes. The progress row and the summary start hidden, as no task is running and
// nothing has been inspected yet.
ProfileBackupCard::ProfileBackupCard(BackupFolderPicker picker, QWidget* parent)
    : ConsumerWidget(parent), picker_(std::move(picker)) {
  setObjectName(QStringLiteral("profile_backup_card_host"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("profile_backup_card"));
  core::theme::setVariant(card, "surface", "card");
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::none);

  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::lg);
  auto* icon = new QLabel(card);
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("settings_backup_restore"), 28,
                                      toQColor(ThemeContextX::scheme(icon).primary));
  });
  header->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  title_ = new QLabel(card);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  texts->addWidget(title_);
  description_ = new QLabel(card);
  description_->setWordWrap(true);
  core::theme::setTextRole(description_, core::theme::TextRole::bodyMedium);
  texts->addWidget(description_);
  header->addLayout(texts, 1);
  column->addLayout(header);
  column->addSpacing(12);
  notice_ = new QLabel(card);
  notice_->setWordWrap(true);
  notice_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(notice_, core::theme::TextRole::bodySmall);
  column->addWidget(notice_);
  column->addSpacing(16);

  auto* buttons = new QWidget(card);
  auto* wrap = new core::widgets::WrapLayout(buttons, 12, 12);
  wrap->setContentsMargins(Insets::none);
  create_ = cardButton(buttons, "filled", QStringLiteral("profile_backup_create"), QStringLiteral("backup"), true);
  inspect_ = cardButton(buttons, "outlined", QStringLiteral("profile_backup_inspect"), QStringLiteral("checklist"), false);
  restore_ = cardButton(buttons, "tonal", QStringLiteral("profile_backup_restore"), QStringLiteral("restore"), false);
  wrap->addWidget(create_);
  wrap->addWidget(inspect_);
  wrap->addWidget(restore_);
  column->addWidget(buttons);
  // The returned task is dropped on purpose in these three handlers: a QCoro task starts at once
  // and goes on after its handle is gone. Nothing then ties the coroutine to the card's lifetime,
  // which is why the methods guard themselves with QPointer.
  connect(create_, &QPushButton::clicked, this, [this] { createBackup(); });
  connect(inspect_, &QPushButton::clicked, this, [this] { selectBackup(); });
  connect(restore_, &QPushButton::clicked, this, [this] { confirmRestore(); });

  progressRow_ = new QWidget(card);
  progressRow_->setObjectName(QStringLiteral("profile_backup_progress"));
  // Marks the row as a status area for assistive technology; updateView gives it the progress text
  // as its name and announces changes.
  core::widgets::setAccessibleRole(progressRow_, QAccessible::StatusBar);
  auto* progress = new QHBoxLayout(progressRow_);
  progress->setContentsMargins(Spacing::none, Spacing::xl, Spacing::none, Spacing::none);
  progress->setSpacing(Spacing::lg);
  progress->addWidget(new BusySpinner(18, 2, progressRow_));
  progressText_ = new QLabel(progressRow_);
  progressText_->setWordWrap(true);
  progress->addWidget(progressText_, 1);
  progressRow_->hide();
  column->addWidget(progressRow_);

  summary_ = new QFrame(card);
  summary_->setObjectName(QStringLiteral("profile_backup_summary"));
  core::theme::onThemeChange(summary_, [this] {
    // The selector names the object because QLabel derives from QFrame: a plain QFrame rule would
    // also paint the background and rounded corners on each label inside the summary.
    summary_->setStyleSheet(QStringLiteral("QFrame#profile_backup_summary{background:%1;border-radius:12px;}")
                                .arg(core::theme::cssColor(ThemeContextX::scheme(summary_).surfaceContainerHighest)));
  });
  auto* summaryColumn = new QVBoxLayout(summary_);
  summaryColumn->setContentsMargins(Insets::all(Spacing::lg));
  summaryColumn->setSpacing(Spacing::md);
  summaryTitle_ = new QLabel(summary_);
  core::theme::setTextRole(summaryTitle_, core::theme::TextRole::titleSmall);
  summaryColumn->addWidget(summaryTitle_);
  summaryText_ = new QLabel(summary_);
  summaryText_->setWordWrap(true);
  summaryColumn->addWidget(summaryText_);
  summaryScope_ = new QLabel(summary_);
  summaryScope_->setWordWrap(true);
  core::theme::setTextRole(summaryScope_, core::theme::TextRole::bodySmall);
  summaryColumn->addWidget(summaryScope_);
  summaryCredentials_ = new QLabel(summary_);
  summaryCredentials_->setObjectName(QStringLiteral("profile_backup_summary_credentials"));
  summaryCredentials_->setWordWrap(true);
  summaryCredentials_->setProperty("tone", QStringLiteral("error"));
  core::theme::setTextRole(summaryCredentials_, core::theme::TextRole::bodySmall);
  summaryColumn->addWidget(summaryCredentials_);
  // The holder carries the gap above the summary as its top margin. Hiding the holder instead of
  // the frame removes the gap too, so the card does not keep empty space when there is nothing to
  // show.
  auto* summaryHolder = new QWidget(card);
  auto* holderLayout = new QVBoxLayout(summaryHolder);
  holderLayout->setContentsMargins(Spacing::none, Spacing::xl, Spacing::none, Spacing::none);
  holderLayout->addWidget(summary_);
  summary_->setParent(summaryHolder);
  summaryHolder->hide();
  column->addWidget(summaryHolder);
}

// Switches the buttons off or on from outside. A task already running is not stopped; the value is
// combined with busy_ when the view updates.
void ProfileBackupCard::setCardEnabled(bool enabled) {
  enabled_ = enabled;
  scheduleUpdate();
}

// Single place where busy_ changes. The progress text is replaced only on entering the busy state,
// so ending a task leaves the old text in the row, which is hidden by then.
void ProfileBackupCard::setBusy(bool busy, const QString& progress) {
  busy_ = busy;
  if (busy) {
    progress_ = progress;
  }
  scheduleUpdate();
}

// Recomputes everything visible from the members. Watching the i18n provider, instead of reading
// it, makes a language change run this again.
void ProfileBackupCard::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  title_->setText(settings::tr(table, "settings.scope.backup.title", "个人数据备份"));
  description_->setText(settings::tr(table, "settings.scope.backup.description",
                                     "把当前账号的数据备份到一个目录，或从备份恢复。派生索引可以在恢复后重建。"));
  notice_->setText(settings::tr(table, "settings.scope.backup.same_device_notice",
                                "备份与本机绑定，只能在创建它的设备上恢复。"));
  create_->setText(settings::tr(table, "settings.scope.backup.create", "创建备份"));
  inspect_->setText(settings::tr(table, "settings.scope.backup.select", "选择备份"));
  restore_->setText(settings::tr(table, "settings.scope.backup.restore", "恢复备份"));
  const bool idle = enabled_ && !busy_;
  create_->setEnabled(idle);
  inspect_->setEnabled(idle);
  // Restoring needs more than an idle card: the last check must have come out valid and its path
  // must still be held. After a check that found a corrupted backup, create and inspect are usable
  // again while this button stays off.
  restore_->setEnabled(idle && inspection_ && inspection_->outcome == ss::ProfileBackupOutcome::valid && selectedPath_);
  // Compared before the label is overwritten, as afterwards the two would always be equal. An
  // update in the middle of a task for another reason, such as setCardEnabled, then finds the same
  // text and does not make a screen reader repeat it.
  const bool progressChanged = progressText_->text() != progress_;
  core::widgets::setPlainText(progressText_, progress_);
  progressRow_->setAccessibleName(progress_);
  progressRow_->setVisible(busy_);
  if (busy_ && progressChanged) {
    QAccessibleEvent changed(progressRow_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  // Independent of the outcome: a backup that cannot be restored still shows its details when the
  // inspection supplied a summary.
  const bool hasSummary = inspection_ && inspection_->summary;
  summary_->parentWidget()->setVisible(hasSummary);
  // The summary labels are left as they were, since their holder is now hidden and they are
  // rewritten before it is shown with new data.
  if (!hasSummary) {
    return;
  }
  const auto& s = *inspection_->summary;
  summaryTitle_->setText(settings::tr(table, "settings.scope.backup.summary_title", "备份信息"));
  // The version comes from the backup's data, and a QLabel left to itself would guess whether such
  // text is markup. A backup without a creation time shows the "unknown" text in that place
  // instead of an empty gap.
  core::widgets::setPlainText(summaryText_, settings::tr(
      table, "settings.scope.backup.summary", "来源版本 {version} · 创建于 {created} · {files} 个文件 · {size}",
      {{QStringLiteral("version"), s.sourceAppVersion},
       {QStringLiteral("created"),
        s.createdAt ? formatBackupTime(*s.createdAt) : settings::tr(table, "settings.scope.backup.unknown", "未知")},
       {QStringLiteral("files"), QString::number(s.fileCount)},
       {QStringLiteral("size"), core::file::formatBytes(s.totalBytes)}}));
  core::widgets::setPlainText(summaryScope_, s.requiresIndexRebuild
                             ? settings::tr(table, "settings.scope.backup.summary_scope_rebuild",
                                            "恢复后需要重建派生索引，重建期间搜索结果可能不完整。")
                             : settings::tr(table, "settings.scope.backup.summary_scope_included", "备份包含派生索引，恢复后可直接使用。"));
  // Whoever has the backup folder has these secrets: the user is told before restoring or moving it.
  summaryCredentials_->setVisible(s.includesCredentialsAndPrivateKeys);
  summaryCredentials_->setText(settings::tr(table, "settings.scope.backup.summary_credentials",
                                            "此备份包含账号凭据和私钥，请像保管密码一样保管备份目录。"));
}

// Asks for a folder on behalf of createBackup and selectBackup. nullopt covers a card without a
// scope, a card that is busy, a cancelled dialog and a card destroyed while the dialog was open. A
// caller that receives a path may therefore go on using its members, at least until its own next
// co_await.
QCoro::Task<std::optional<QString>> ProfileBackupCard::pickFolder() {
  auto* container = scope();
  if (container == nullptr || busy_) {
    co_return std::nullopt;
  }
  QPointer<ProfileBackupCard> self(this);
  const auto picked = co_await picker_(this, settings::tr(container->read(core::i18n::effectiveI18nProvider),
                                                         "settings.scope.backup.choose_directory", "选择备份目录"));
  co_return self ? picked : std::nullopt;
}

// Picks a destination, then hands runTask a submission to carry out. The lambda holds its own
// copies of the gateway and the path, so it does not depend on the card.
QCoro::Task<> ProfileBackupCard::createBackup() {
  const auto picked = co_await pickFolder();
  if (!picked) {
    co_return;
  }
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  const auto gateway = container->read(ss::profileBackupGatewayProvider);
  const QString destination = *picked;
  Submission submit = [gateway, destination] { return gateway->createProfileBackup(destination, freshRequestId()); };
  // The empty callback means a finished backup refreshes no providers, unlike a restore.
  co_await runTask(settings::tr(table, "settings.scope.backup.creating", "正在创建备份…"), submit,
                   "settings.scope.backup.created", "备份已创建", nullptr);
}

// Inspects a chosen backup and records what confirmRestore needs. This changes no data; its
// results are inspection_ and, for a valid backup only, selectedPath_.
QCoro::Task<> ProfileBackupCard::selectBackup() {
  const auto picked = co_await pickFolder();
  if (!picked) {
    co_return;
  }
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<ProfileBackupCard> self(this);
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  // Both are cleared before the request is sent. Otherwise a failed check of a second folder would
  // leave the first one selected, and the restore button would act on a backup the user is no
  // longer looking at.
  inspection_.reset();
  selectedPath_.reset();
  setBusy(true, settings::tr(table, "settings.scope.backup.inspecting", "正在检查备份…"));
  const auto gateway = container->read(ss::profileBackupGatewayProvider);
  try {
    const auto inspection = co_await gateway->inspectProfileBackup(*picked);
    if (self) {
      // Kept for every outcome so that the summary can be shown, whereas the path is kept only for
      // a valid one. Having a selectedPath_ thus implies that the last inspection was valid.
      inspection_ = inspection;
      if (inspection.outcome == ss::ProfileBackupOutcome::valid) {
        selectedPath_ = *picked;
      } else {
        feedbackOf(*container).error(outcomeText(table, inspection.outcome));
      }
    }
  } catch (const ss::ProfileBackupRequestException&) {
    if (self) {
      feedbackOf(*container).error(settings::tr(table, "settings.scope.backup.request_failed", "无法连接本地服务，请稍后重试"));
    }
  } catch (...) {
    profileBackupCardLogger().e(QStringLiteral("检查备份失败"), core::log::LogError::of(std::current_exception()));
    if (self) {
      feedbackOf(*container).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                   core::services::publicErrorMessage(std::current_exception()));
    }
  }
  // Reached after success and after either handler, so the buttons cannot stay locked once the
  // check has ended.
  if (self) {
    setBusy(false);
  }
}

// Asks for confirmation and then restores the selected backup. The state is tested again here
// because a disabled button is only the view's picture of it, and updates are scheduled instead of
// applied at once.
QCoro::Task<> ProfileBackupCard::confirmRestore() {
  auto* container = scope();
  if (container == nullptr || busy_ || !inspection_ || !inspection_->summary || !selectedPath_) {
    co_return;
  }
  QPointer<ProfileBackupCard> self(this);
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  // Summary and path are copied before the dialog opens, so the backup that is restored is the one
  // the message described, whatever happens to the members while the user decides.
  const auto summary = *inspection_->summary;
  const QString path = *selectedPath_;
  core::widgets::AppDialog::DangerOptions options;
  options.confirmLabel = settings::tr(table, "common.continue_action", "继续");
  options.cancelLabel = settings::tr(table, "common.cancel", "取消");
  options.confirmKey = QStringLiteral("profile_backup_restore_confirm");
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, settings::tr(table, "settings.scope.backup.restore_confirm_title", "恢复这个备份？"),
      settings::tr(table, "settings.scope.backup.restore_confirm_message",
                   "将用备份（来源版本 {version}，{files} 个文件，{size}）替换当前账号的数据。恢复期间本地服务会暂停。",
                   {{QStringLiteral("version"), summary.sourceAppVersion},
                    {QStringLiteral("files"), QString::number(summary.fileCount)},
                    {QStringLiteral("size"), core::file::formatBytes(summary.totalBytes)}}),
      options);
  dialog->setObjectName(QStringLiteral("profile_backup_restore_dialog"));
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // Only an explicit yes continues. A cancelled dialog (false) and one closed without an answer
  // (nullopt) both differ from optional(true) and end here.
  if (!self || answer != std::optional<bool>(true)) {
    co_return;
  }
  const auto gateway = container->read(ss::profileBackupGatewayProvider);
  Submission submit = [gateway, path] { return gateway->restoreProfileBackup(path, freshRequestId()); };
  co_await runTask(settings::tr(table, "settings.scope.backup.restoring", "正在恢复备份…"), submit,
                   "settings.scope.backup.restored", "备份已恢复", [](core::state::ProviderContainer& c) {
                     // The gate reads the status again and covers the app until storage is ready.
                     c.invalidate(ss::storageSetupStatusProvider);
                     c.invalidate(ss::profileStorageConfigProvider);
                     c.invalidate(ss::profileStorageUsageProvider);
                   });
}

// Shared course of creating and restoring: mark busy, submit, watch the task, report. The
// submission and the callback are taken by value so that they live in the coroutine frame across
// the waits. The success key and fallback are kept as bare pointers, so they must be string
// literals or live equally long.
QCoro::Task<> ProfileBackupCard::runTask(QString progress, Submission submission, const char* successKey,
                                         const char* successFallback,
                                         std::function<void(core::state::ProviderContainer&)> afterSuccess) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<ProfileBackupCard> self(this);
  // Two lifetimes are tracked. The card may be closed while a task runs, and the container must
  // then still be refreshed; the container may also go away, and after that nothing may be read
  // from it.
  const auto alive = container->liveness();
  const auto gateway = container->read(ss::profileBackupGatewayProvider);
  setBusy(true, progress);
  try {
    const auto submitted = co_await submission();
    // Acceptance only means that the task has started, and watching it needs its id. A refusal
    // such as insufficientSpace ends here with its own message, and no task is watched.
    if (submitted.outcome != ss::ProfileBackupOutcome::accepted || submitted.taskId.isEmpty()) {
      if (self) {
        feedbackOf(*container).error(outcomeText(container->read(core::i18n::effectiveI18nProvider), submitted.outcome));
      }
    } else {
      const auto task = co_await ss::watchStorageMaintenanceTask(gateway, submitted.taskId);
      if (!alive.expired()) {
        // Runs before the card is tested, and without needing it: a restore that completes after
        // the settings page was closed still makes the rest of the app read its data again. A task
        // that ended without completing skips this.
        if (task.completed() && afterSuccess) {
          afterSuccess(*container);
        }
        if (self) {
          // The table is read after the wait, so the message is in the language in use when the
          // task ends, not the one in use when it began.
          const auto table = container->read(core::i18n::effectiveI18nProvider);
          if (task.completed()) {
            feedbackOf(*container).success(settings::tr(table, successKey, successFallback));
          } else {
            feedbackOf(*container).error(
                settings::tr(table, "settings.scope.backup.task_failed", "任务没有完成，请查看本地日志后重试"));
          }
        }
      }
    }
  } catch (const ss::ProfileBackupRequestException&) {
    if (self) {
      feedbackOf(*container).error(settings::tr(container->read(core::i18n::effectiveI18nProvider),
                                                "settings.scope.backup.request_failed", "无法连接本地服务，请稍后重试"));
    }
  } catch (...) {
    // Logged before the card is tested, so an unexpected failure leaves a trace even when nobody
    // is there to see the message.
    profileBackupCardLogger().e(QStringLiteral("备份任务失败"), core::log::LogError::of(std::current_exception()));
    if (self) {
      feedbackOf(*container).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                   core::services::publicErrorMessage(std::current_exception()));
    }
  }
  if (self) {
    setBusy(false);
  }
}

}  // namespace features::settings
