/*
 * Shows the stored AI workspace root on a tool button and edits it in a dialog. A click runs
 * showLLMWorkspaceDialog, which awaits the root from llmWorkspaceRootProvider, builds the dialog
 * around it and hands presses of the save button to saveWorkspaceRoot. That tries an absolute
 * folder on a worker, writes the value through the user setting store and then invalidates the
 * provider, which the button watches. The dialog's finish code links the two coroutines:
 * kSavedCode tells the waiting one that it may report success, and any other code ends it
 * silently.
 */
#include "features/agent/workbench/presentation/project_list/workspace_settings_button.h"

#include "core/widgets/file_pick.h"

#include "core/async/frame.h"
#include "core/async/worker.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/app_feedback.h"
#include "core/file/file_utils_service.h"
#include "core/file/local_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/user_setting_store.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/workbench/presentation/project_list/sidebar_dialog_frame.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using core::theme::Insets;

namespace features::agent {

namespace {

// Finish code of a dialog closed by its save. It has to differ from QDialog's own Rejected (0) and
// Accepted (1), or a dismissal would be reported as an updated workspace.
constexpr int kSavedCode = 500;

const core::log::TaggedLogger& workspaceLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LLMWorkspace"));
  return log;
}

QString text(const QWidget* context, const QString& key, const QString& fallback) {
  return core::i18n::tr(context, key, fallback);
}

}  // namespace

WorkspaceSettingsServices processWorkspaceSettingsServices() {
  return WorkspaceSettingsServices{
      .pickDirectory = [](QWidget* parent, QString initial) -> std::optional<QString> {
        const QString chosen = core::widgets::pickExistingFolder(
            parent, core::i18n::tr(parent, QStringLiteral("llm.workspace.choose_dialog_title"), QStringLiteral("选择 AI 工作区")),
            initial);
        // An empty path becomes none, so the caller leaves the text in the field alone instead of
        // clearing it.
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
      },
      .openDirectory = [](QString path) { core::file::FileUtilsService::instance().openDirectory(std::move(path)); }};
}

// An exception from the read is not handled here: it becomes the provider's error state, which
// updateView turns into the retry tooltip and showLLMWorkspaceDialog into a posted failure.
QCoro::Task<std::optional<QString>> loadLlmWorkspaceRoot(core::state::Ref& ref) {
  co_return co_await core::services::readUserSetting(ref, QString::fromLatin1(kWorkspaceRootSettingKey));
}

WorkspaceSettingsButton::WorkspaceSettingsButton(QWidget* parent) : ConsumerWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("llm_workspace_settings"));
  button_->setAutoRaise(true);
  button_->setFixedSize(32, 32);
  row->addWidget(button_);
  // The returned task is dropped. A QCoro task starts at once and runs on detached, so the
  // dialog's coroutine can outlive this click and even the button.
  connect(button_, &QToolButton::clicked, this, [this] { showLLMWorkspaceDialog(this); });
}

// Every provider is watched before the first branch, so a change in any of them refreshes the view
// whichever tooltip is showing.
void WorkspaceSettingsButton::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const auto root = watch(llmWorkspaceRootProvider);
  // What the store shows wins: the root being saved, then the one stored.
  const auto stored = watch(core::services::userSettingStoreProvider(QString::fromLatin1(kWorkspaceRootSettingKey)));
  // Two levels of optional: the outer one says whether the provider has a value, the inner one
  // whether the setting exists. Both kinds of none end up as no path.
  const auto read = root.valueOrNone();
  const std::optional<QString> path = core::services::shownUserSetting(stored, read ? *read : std::nullopt);
  QString tip;
  // The loading text appears only when there is nothing better to show. During the reload after a
  // save, an earlier value or the store's own keeps the path in the tooltip.
  if (root.isLoading() && !root.hasValue() && !stored.shown()) {
    tip = core::i18n::tr(table, QStringLiteral("llm.workspace.loading"), QStringLiteral("加载 AI 工作区"));
  } else if (root.hasError() && !root.isLoading()) {
    // The same test as in showLLMWorkspaceDialog, so the tooltip offers a retry in the state where
    // a press makes one.
    tip = core::i18n::tr(table, QStringLiteral("llm.workspace.load_failed"),
                         QStringLiteral("无法读取 AI 工作区，点按重试"));
  } else if (path && !path->isEmpty()) {
    tip = core::i18n::tr(table, QStringLiteral("llm.workspace.tooltip_path"), QStringLiteral("AI 工作区：{path}"),
                         {{QStringLiteral("path"), *path}});
  } else {
    tip = core::i18n::tr(table, QStringLiteral("llm.workspace.configure"), QStringLiteral("配置 AI 工作区"));
  }
  core::widgets::setPlainToolTip(button_, tip);
  button_->setAccessibleName(tip);
  button_->setIcon(core::theme::MaterialIcons::icon(
      QStringLiteral("folder_special"), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant), 20));
}

namespace {

// Borrowed pointers into one dialog: the field and the button belong to its widget tree and die
// with it.
struct WorkspaceDialog {
  core::widgets::ResponsiveDialog* dialog;
  QPlainTextEdit* field;
  QPushButton* save;
};

// Builds the dialog but neither opens it nor connects its save button; the caller does both.
// loadedRoot fills the field and also decides whether the button for opening the current folder
// exists.
WorkspaceDialog buildWorkspaceDialog(QWidget* context, const QString& loadedRoot, const WorkspaceSettingsServices& services) {
  SidebarDialogSpec spec;
  spec.name = QStringLiteral("llm_workspace_dialog");
  spec.icon = QStringLiteral("folder_special");
  spec.title = text(context, QStringLiteral("llm.workspace.title"), QStringLiteral("AI 工作区"));
  spec.cancelLabel = text(context, QStringLiteral("common.cancel"), QStringLiteral("取消"));
  spec.confirmLabel = text(context, QStringLiteral("common.save"), QStringLiteral("保存"));
  auto built = makeSidebarDialog(context, spec);
  auto* description = new QLabel(text(context, QStringLiteral("llm.workspace.description"),
                                       QStringLiteral("文档、文件和终端工具会在此目录内读写。留空时使用默认工作区。")));
  description->setWordWrap(true);
  description->setProperty("textRole", QStringLiteral("bodySmall"));
  auto* caption = new QLabel(text(context, QStringLiteral("llm.workspace.path_label"), QStringLiteral("工作区路径")));
  auto* field = new QPlainTextEdit(loadedRoot);
  field->setObjectName(QStringLiteral("llm_workspace_path"));
  field->setAccessibleName(caption->text());
  // Tab moves on to the next control; by default a plain text edit would insert a tab character
  // into the path.
  field->setTabChangesFocus(true);
  // The field grows from one to three text lines plus 16 pixels: with a line spacing of 18 it is
  // 34 to 70 pixels high.
  const int line = field->fontMetrics().lineSpacing();
  field->setMinimumHeight(line + 16);
  field->setMaximumHeight(line * 3 + 16);
  auto* buttons = new QHBoxLayout;
  const QColor iconColour = core::theme::toQColor(core::theme::ThemeContextX::scheme(context).primary);
  auto* choose = new QPushButton(text(context, QStringLiteral("llm.workspace.choose_dir"), QStringLiteral("选择目录")));
  choose->setObjectName(QStringLiteral("llm_workspace_choose"));
  choose->setProperty("variant", QStringLiteral("outlined"));
  choose->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), iconColour, 18));
  buttons->addWidget(choose);
  // services is captured by copy because the parameter is a reference that ends with this
  // function. The picker starts from the text as it stands now, trimmed, not from the loaded root;
  // a cancelled pick changes nothing.
  QObject::connect(choose, &QPushButton::clicked, field, [field, services, dialog = built.dialog] {
    const QString initial = field->toPlainText().trimmed();
    const auto picked = services.pickDirectory(dialog, initial);
    if (picked && !picked->isEmpty()) field->setPlainText(*picked);
  });
  // An empty root stands for the default workspace, whose path is not known here, so there is
  // nothing to open.
  if (!loadedRoot.isEmpty()) {
    auto* open = new QPushButton(text(context, QStringLiteral("llm.workspace.open_current"), QStringLiteral("打开当前目录")));
    open->setObjectName(QStringLiteral("llm_workspace_open_current"));
    open->setProperty("variant", QStringLiteral("text"));
    open->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), iconColour, 18));
    // The root as loaded, whatever the field holds now.
    QObject::connect(open, &QPushButton::clicked, field, [services, loadedRoot] { services.openDirectory(loadedRoot); });
    buttons->addWidget(open);
  }
  buttons->addStretch(1);
  // The widgets were created without a parent; adding them to the dialog's layout gives them one
  // and with it their owner.
  built.column->addWidget(description);
  built.column->addWidget(caption);
  built.column->addWidget(field);
  built.column->addLayout(buttons);
  return {built.dialog, field, built.confirm};
}

// The save of one press; closes the dialog when stored, else says so and keeps it open. The frame
// holds the dialog open until the answer and continues only while it lives.
void saveWorkspaceRoot(QPointer<core::widgets::ResponsiveDialog> dialog, QPlainTextEdit* field, QPointer<QPushButton> save,
                       core::state::ProviderContainer* container) {
  // Taken once, before anything is awaited, so typing during the save does not alter what is
  // stored. "  /data/a  " is stored as "/data/a" and a text of spaces as "", while the field keeps
  // what was typed.
  const QString value = field->toPlainText().trimmed();
  // Blocks a second save while this one is under way; both outcome handlers below enable the
  // button again.
  save->setEnabled(false);
  (void)dialog->runSave<void>(
      core::async::bindFrame(
          [](core::state::ProviderContainer* container, std::weak_ptr<const bool> scope,
             QString value) -> QCoro::Task<void> {
            // A root the tools cannot write into is refused here, before it is stored; the empty
            // value is the node agent's own default workspace. A relative root is the node agent's
            // to resolve, against a folder App does not know: App cannot judge it.
            if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
              // Trying the folder touches the file system, which may block, so it runs off the UI
              // thread. The problem comes back as a value and is thrown here, which takes it to
              // the failure handler.
              const auto problem =
                  co_await core::async::runOnWorker([value] { return core::file::folderWriteProblem(value); });
              if (problem) throw *problem;
            }
            // A scope gone meanwhile took its dialog along: nothing is stored for it.
            if (const auto live = scope.lock(); !live || !*live) co_return;
            // container is a raw pointer. The liveness check above comes after the worker's await,
            // and nothing suspends between it and this use; moving an await in between would break
            // that.
            auto& store = container->read(
                core::services::userSettingStoreProvider(QString::fromLatin1(kWorkspaceRootSettingKey)).notifier());
            // The edit ignores the current root and sets the new one. An empty value is stored as
            // an empty string, not by resetting the optional.
            auto write = store.change([value](std::optional<QString>& root) { root = value; });
            const auto change = co_await std::move(write);
            // The store reports a failed write as a value, so it is rethrown to reach the failure
            // handler. The substitute error matters because rethrowing a null exception_ptr is
            // undefined behaviour.
            if (!change.saved()) {
              std::rethrow_exception(change.error ? change.error
                                                  : std::make_exception_ptr(std::runtime_error("workspace root not kept")));
            }
            // The root is read again whoever is left: the button, or the dialog, may have gone.
            if (const auto live = scope.lock(); live && *live) container->invalidate(llmWorkspaceRootProvider);
          },
          container, container->liveness(), value),
      [dialog, save] {
        if (save) save->setEnabled(true);
        // Finishing the dialog resumes showLLMWorkspaceDialog, which posts the success message.
        dialog->done(kSavedCode);
      },
      [save, container](std::exception_ptr failure) {
        if (save) save->setEnabled(true);
        // The cause is said: past its deadline the root may have been stored after all.
        workspaceLog().e(QStringLiteral("保存 AI 工作区失败"), core::log::LogError::of(failure));
        auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
        // A folder problem found before the write gets its own wording and returns, so one failed
        // save posts one message. Other failures fall through to the general message below.
        if (const auto local = core::file::localFailureOf(failure)) {
          // The folder's own cause and step; the stored root stays what it was.
          const auto unusable = core::feedback::localFailure(container->read(core::i18n::effectiveI18nProvider), *local);
          core::feedback::postFailure(
              feedback, unusable.told(core::i18n::tr(container, QStringLiteral("llm.feedback.workspace_unusable"),
                                                     QStringLiteral("AI 工作区未更新，这个文件夹不能用作工作区：{error}"),
                                                     {{QStringLiteral("error"), unusable.text}})));
          return;
        }
        core::feedback::postFailure(
            feedback,
            core::feedback::publicFailureTold(
                failure, core::i18n::tr(container, QStringLiteral("llm.feedback.workspace_save_failed_cause"),
                                        QStringLiteral("AI 工作区保存失败：{error}"),
                                        {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}})));
      });
}

}  // namespace

// Each await may outlast the widget, so context is followed through a QPointer and checked again
// after every one. Without a provider scope the press does nothing.
QCoro::Task<> showLLMWorkspaceDialog(QWidget* context) {
  QPointer<QWidget> shown(context);
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return;
  // A press after a failed read is the retry.
  if (const auto held = container->read(llmWorkspaceRootProvider); held.hasError() && !held.isLoading()) {
    // This has to come before the future is read, or the held failure would simply be delivered
    // again. A retry that is already loading is joined, not restarted.
    container->invalidate(llmWorkspaceRootProvider);
  }
  std::optional<QString> root;
  std::exception_ptr failure;
  try {
    root = co_await container->read(llmWorkspaceRootProvider.future());
  } catch (...) {
    // Kept for later, so that the check for a vanished widget comes first on success and failure
    // alike.
    failure = std::current_exception();
  }
  if (!shown) co_return;
  if (failure) {
    // Opened empty, a save would store "" over the root that could not be read.
    workspaceLog().e(QStringLiteral("读取 AI 工作区失败"), core::log::LogError::of(failure));
    core::feedback::postFailure(
        container->read(core::feedback::appFeedbackProvider.notifier()),
        core::feedback::publicFailureTold(failure, core::i18n::tr(container, QStringLiteral("llm.feedback.workspace_load_failed"),
                                                                  QStringLiteral("无法读取 AI 工作区，未打开编辑：{error}"),
                                                                  {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}})));
    co_return;
  }
  const auto services = container->read(workspaceSettingsServicesProvider);
  // A setting that was never stored and one stored as empty both open an empty field.
  const auto built = buildWorkspaceDialog(context, root.value_or(QString()), services);
  QPointer<core::widgets::ResponsiveDialog> dialog(built.dialog);
  // The dialog is the connection's context, so the slot cannot run after it is gone; that keeps
  // the raw pointers in the copied struct valid there.
  QObject::connect(built.save, &QPushButton::clicked, built.dialog, [dialog, built, container] {
    saveWorkspaceRoot(dialog, built.field, built.save, container);
  });
  // open() returns at once, unlike exec(), so the coroutine can set the focus and then wait for
  // the finish code without a nested event loop.
  built.dialog->open();
  built.field->setFocus(Qt::OtherFocusReason);
  const int code = co_await core::widgets::dialogFinished(built.dialog);
  // If the button went away during the save, the root may well be stored, but no success message
  // is posted.
  if (code != kSavedCode || !shown) co_return;
  container->read(core::feedback::appFeedbackProvider.notifier())
      .success(core::i18n::tr(container, QStringLiteral("llm.feedback.workspace_updated"), QStringLiteral("AI 工作区已更新")));
}

}  // namespace features::agent

namespace features::agent {

// The dialog reads this from its scope at each opening, so an override there replaces both the
// picker and the file manager.
const core::state::Provider<WorkspaceSettingsServices> workspaceSettingsServicesProvider(
    [](core::state::Ref&) { return processWorkspaceSettingsServices(); },
    {.name = "workspaceSettingsServicesProvider"});

// A failed load stays as this provider's error until something invalidates it, which is why a
// press after a failure does so explicitly.
const core::state::FutureProvider<std::optional<QString>> llmWorkspaceRootProvider(
    loadLlmWorkspaceRoot, {.name = "llmWorkspaceRootProvider"});

}  // namespace features::agent
