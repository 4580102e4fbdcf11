/*
 * Reads conversation, project and run state from providers, hands it to a gateway, service or
 * store, and writes the outcome back into providers. Each failing command stores its exception
 * inside the catch block and reports it afterwards through reportError, which fills
 * exportErrorProvider and posts the feedback. Both exports share one path: check the state, build
 * the document, offer it to the export service under a name from exportFileStem. After an await,
 * text and reportError still go through the controller itself, so it has to live until a running
 * task ends.
 */
#include "features/agent/domain/session/llm_chat_controller.h"

#include "core/async/clock.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_fields_store.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"

#include <QUuid>


namespace features::agent {

// Puts the title, the export time and then one block per message into a single string, each block
// closed by a "---" rule. Title and message content go in unescaped, so Markdown inside an answer
// stays Markdown in the file. An empty message list still gives the title and the time line.
QString buildConversationMarkdown(const QString& title, const QList<ChatMessage>& messages,
                                  const QDateTime& exportedAt, const ConversationExportTexts& texts) {
  QString out;
  out += QStringLiteral("# ") + title + QStringLiteral("\n\n");
  out += QStringLiteral("> ") + texts.exportedAt + QStringLiteral(": ") +
         exportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("\n\n");
  for (const ChatMessage& message : messages) {
    // Messages of other roles leave no trace, not even a separator.
    if (message.role != MessageRole::user && message.role != MessageRole::assistant) continue;
    out += message.role == MessageRole::user ? QStringLiteral("## 👤 ") + texts.userRole
                                             : QStringLiteral("## 🤖 ") + texts.assistantRole;
    out += QStringLiteral("\n\n");
    out += message.content + QStringLiteral("\n");
    // A usage record wins over the separate counts even when its total is 0. With usage {1, 2,
    // total 0} the result is 0; without usage, 7 prompt and 5 completion tokens give 12, and a
    // missing count adds 0.
    const int tokens = message.usage ? message.usage->totalTokens
                                     : message.promptTokens.value_or(0) + message.completionTokens.value_or(0);
    // A total of 0 means no count is known or worth showing, so the token line is left out.
    if (tokens >= 1) {
      out += QStringLiteral("\n*") + texts.tokens + QStringLiteral(": ") + QString::number(tokens) +
             QStringLiteral("*\n");
    }
    out += QStringLiteral("\n---\n\n");
  }
  return out;
}

QString exportFileStem(const QString& title) {
  QString stem = title;
  for (const QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) stem.replace(c, u'_');
  return stem;
}

// Looks the key up in the table that is current at the time of the call. The error argument is
// passed on just when withError is true; otherwise the error string is ignored.
QString LLMChatController::text(const QString& key, const QString& error, bool withError) {
  core::i18n::I18nArgs args;
  if (withError) args.emplace_back(QStringLiteral("error"), error);
  return core::i18n::tr(ref_.read(core::i18n::effectiveI18nProvider), key, std::nullopt, args);
}

// A file that could not be written, with its plain cause in the user's language and the cause's
// own next step (another folder, free space).
core::feedback::CaughtFailure LLMChatController::localFailureMessage(const core::file::LocalFileError& error) {
  const auto table = ref_.read(core::i18n::effectiveI18nProvider);
  // The failure keeps what it knows of the cause, while told gives it the export sentence with the
  // cause's text set into it. That way the message and the suggested next step come from the same
  // error.
  return core::feedback::localFailure(table, error)
      .told(text(QStringLiteral("llm.export.failed_file_system"), core::feedback::localFailureText(table, error), true));
}

// The error state keeps the last text; the feedback is what the user sees of it.
void LLMChatController::reportError(const QString& message, bool feedback, core::feedback::AppFeedbackFailureOrigin origin) {
  // The state is written whether or not feedback is asked for; the origin matters just for the
  // posted feedback.
  ref_.read(exportErrorProvider.notifier()).set(message);
  if (feedback) ref_.read(core::feedback::appFeedbackProvider.notifier()).error(origin, message);
}

void LLMChatController::reportError(const core::feedback::CaughtFailure& failure, bool feedback) {
  // The state takes the plain text, but postFailure gets the whole failure, so guidance such as
  // freeing disk space reaches the user too.
  ref_.read(exportErrorProvider.notifier()).set(failure.text);
  if (feedback) core::feedback::postFailure(ref_.read(core::feedback::appFeedbackProvider.notifier()), failure);
}

// Creates the project with the first provider in the list. The arguments are taken by value
// because the coroutine's frame must own them across the await.
QCoro::Task<> LLMChatController::createNewSession(QString title, QString workspacePath) {
  auto ref = ref_;
  const auto providers = ref.read(llmProviderListProvider);
  // Loading, failed and empty lists are treated alike: the list is invalidated so that it can load
  // anew, and the command ends without a project or an error text. It does not resume by itself;
  // the caller has to ask again.
  if (!providers.hasValue() || providers.hasError() || providers.requireValue().isEmpty()) {
    ref.invalidate(llmProviderListProvider);
    co_return;
  }
  const QString providerId = providers.requireValue().first().providerId;
  const auto failures = ref.read(chatSessionGatewaysProvider).failures;
  std::exception_ptr failure;
  try {
    co_await ref.read(projectListProvider.notifier()).createProject(providerId, title, workspacePath);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    reportError(core::feedback::publicFailureTold(
                    failure, text(QStringLiteral("llm.project.create_failed"), failures->publicMessage(failure), true)),
                true);
  }
}

QCoro::Task<> LLMChatController::handleMenuAction(QString action) {
  if (action == QLatin1String("clear")) {
    // clearThread dereferences the project without a check of its own, so this test must stay
    // ahead of it. Nothing suspends between the two reads.
    if (currentProjectValue(ref_.read(currentProjectProvider))) co_await clearThread();
  } else if (action == QLatin1String("export")) {
    (void)co_await exportConversation();
  }
}

// Asks the gateway for the thread tree first, since clearing needs the thread's version, and then
// clears the thread the project points to. Precondition: a current project exists.
QCoro::Task<> LLMChatController::clearThread() {
  auto ref = ref_;
  const auto project = currentProjectValue(ref.read(currentProjectProvider));
  const auto gateways = ref.read(chatSessionGatewaysProvider);
  std::exception_ptr failure;
  try {
    const QList<ChatThread> tree = co_await gateways.threads->listThreadTree(project->id);
    const auto thread = std::find_if(tree.begin(), tree.end(),
                                     [&](const ChatThread& t) { return t.threadId == project->threadId; });
    // A thread that is not in the tree ends the command quietly, and the messages shown stay as
    // they are.
    if (thread == tree.end()) co_return;
    // The version comes from the tree just fetched, and every call carries a newly made id.
    const bool cleared = co_await gateways.threads->clearThreadMessages(
        thread->version, QUuid::createUuid().toString(QUuid::WithoutBraces), thread->threadId);
    // The shown list is emptied after the gateway has confirmed the clear. On false or an
    // exception the messages remain on screen.
    if (cleared) ref.read(messageListProvider.notifier()).clearMessages();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    reportError(core::feedback::publicFailureTold(
                    failure, text(QStringLiteral("llm.chat.clear_failed"), gateways.failures->publicMessage(failure), true)),
                true);
  }
}

// Exports the snapshot taken at the start, so messages that arrive while the save dialog is open
// do not change the file.
QCoro::Task<ConversationExportActionOutcome> LLMChatController::exportConversation() {
  auto ref = ref_;
  const auto snapshot = ref.read(currentMessageSnapshotProvider);
  const auto project = currentProjectValue(ref.read(currentProjectProvider));
  // The id comparison keeps one project's messages from being saved under another project's title
  // while the two providers disagree. Past this point both snapshot and project can be
  // dereferenced.
  if (!snapshot || !snapshot->hasCompletedAssistantAnswer() || !project || project->id != snapshot->projectId) {
    co_return ConversationExportActionOutcome::noContent;
  }
  const QString title = project->title.isEmpty() ? text(QStringLiteral("llm.export.default_title")) : project->title;
  const ConversationExportTexts texts{.exportedAt = text(QStringLiteral("llm.export.exported_at")),
                                      .userRole = text(QStringLiteral("llm.export.role.user")),
                                      .assistantRole = text(QStringLiteral("llm.export.role.assistant")),
                                      .tokens = text(QStringLiteral("llm.export.tokens"))};
  const QString markdown = buildConversationMarkdown(title, snapshot->exportableMessages(),
                                                     core::async::clock().now().toLocalTime(), texts);
  // The cleaned title is used for the file name alone; the heading inside the document keeps the
  // title as written.
  const QString fileName = exportFileStem(title) + QStringLiteral(".md");
  auto service = ref.read(conversationExportServiceProvider);
  bool failed = false;
  std::optional<core::feedback::CaughtFailure> localFailure;
  try {
    const ConversationSaveOutcome saved =
        co_await service->saveMarkdown(markdown, text(QStringLiteral("llm.export")), fileName);
    // Cancelling is no failure: no feedback is posted, and an earlier error text stays in place.
    if (saved == ConversationSaveOutcome::cancelled) co_return ConversationExportActionOutcome::cancelled;
    const auto milestones = ref.read(chatMilestonesProvider);
    // The hook is optional, hence the test before it is called and awaited.
    if (milestones.resultSaved) co_await milestones.resultSaved();
    ref.read(exportErrorProvider.notifier()).clear();
    ref.read(core::feedback::appFeedbackProvider.notifier()).success(text(QStringLiteral("llm.export.succeeded")));
  } catch (const core::file::LocalFileError& error) {
    // This handler has to stand before the catch-all, as handlers are tried in order; otherwise
    // the cause of the file error would be lost.
    localFailure = localFailureMessage(error);
  } catch (...) {
    failed = true;
  }
  if (localFailure) {
    reportError(*localFailure, true);
    co_return ConversationExportActionOutcome::failed;
  }
  if (failed) {
    // Other exceptions get the general text without a cause.
    reportError(text(QStringLiteral("llm.export.failed")), true, core::feedback::AppFeedbackFailureOrigin::service);
    co_return ConversationExportActionOutcome::failed;
  }
  co_return ConversationExportActionOutcome::saved;
}

// Builds a report from the message list and whatever run data is at hand. The list has to be
// loaded and a project current; otherwise the command ends silently.
QCoro::Task<> LLMChatController::exportDiagnostic(DiagnosticExportOptions options) {
  auto ref = ref_;
  const auto list = ref.read(messageListProvider);
  const auto project = currentProjectValue(ref.read(currentProjectProvider));
  if (!list.hasValue() || list.hasError() || !project) co_return;
  // With no section chosen there is nothing to report, so the save dialog is not opened.
  if (!options.visibleMessages && !options.executionState && !options.internalTrace) co_return;
  const auto failures = ref.read(chatSessionGatewaysProvider).failures;
  std::optional<core::feedback::CaughtFailure> failed;
  try {
    // A provider in error counts as having no value, so missing run, cost or metrics data does not
    // stop the export.
    auto valueOf = [](const auto& value) { return value.hasError() ? std::nullopt : value.valueOrNone(); };
    const std::optional<RunWorkspace> workspace = valueOf(ref.read(currentRunWorkspaceProvider));
    const std::optional<RunCostSummary> cost = valueOf(ref.read(currentRunCostSummaryProvider));
    const std::optional<RunRuntimeMetricsSummary> metrics = valueOf(ref.read(currentProjectRuntimeMetricsProvider));
    std::optional<RunExecutionTiming> timing;
    if (workspace && workspace->run) timing = workspace->run->executionTiming;
    const QString report =
        buildDiagnosticExport(cost, timing, list.requireValue(), options, project->id, project->title, metrics);
    auto service = ref.read(conversationExportServiceProvider);
    const ConversationSaveOutcome saved = co_await service->saveMarkdown(
        report, text(QStringLiteral("llm.diagnostic_export.title")),
        exportFileStem(project->title) + QStringLiteral("_diagnostic.md"));
    // A cancelled save leaves the last error text alone. Unlike the conversation export, a
    // successful one posts no message.
    if (saved == ConversationSaveOutcome::saved) ref.read(exportErrorProvider.notifier()).clear();
  } catch (const core::file::LocalFileError& error) {
    failed = localFailureMessage(error);
  } catch (...) {
    const auto error = std::current_exception();
    failed = core::feedback::publicFailureTold(
        error, text(QStringLiteral("llm.export.failed"), failures->publicMessage(error), true));
  }
  if (failed) reportError(*failed, true);
}

// Changes the provider through the project's field store, then reconciles the project list with
// what the store was answered. Depending on the result it ends silently, warns or reports an
// error.
QCoro::Task<> LLMChatController::switchProvider(QString projectId, QString providerId) {
  auto ref = ref_;
  const auto gateways = ref.read(chatSessionGatewaysProvider);
  auto& store = ref.read(chatProjectFieldsStoreProvider(projectId).notifier());
  // On the project as shown, when the store holds none yet.
  if (const auto shown = currentProjectValue(ref.read(currentProjectProvider)); shown && shown->id == projectId) {
    // The seed comes from the current project just when its id matches; another project's fields
    // must not end up in this store.
    store.seed(fieldsOf(*shown));
  }
  // The lambda holds its own copy of providerId, so it does not depend on this frame's variable.
  auto task = store.change([providerId](ChatProjectFields& fields) { fields.providerId = providerId; });
  const auto change = co_await std::move(task);
  // The record no longer exists, so there is neither a project to update nor a message to show.
  if (change.refusal == core::state::RecordRefusal::gone) co_return;
  const bool keptOther = change.refusal == core::state::RecordRefusal::keptOther;
  if (change.saved() || keptOther) {
    // Stored as asked, or as the node agent kept it: the project it answered shows.
    if (const auto answered = ref.read(chatProjectFieldsStoreProvider(projectId).notifier()).answered();
        answered && answered->id == projectId) {
      // This runs before the check for a newer switch, so an older switch's answer also reaches
      // the list.
      ref.read(projectListProvider.notifier()).upsertProject(*answered);
    }
  }
  // A later switch speaks for this one.
  if (change.saved() || !change.newest) co_return;
  // Another value was kept, which is a warning and not an error: exportErrorProvider is left
  // untouched.
  if (keptOther) {
    ref.read(core::feedback::appFeedbackProvider.notifier())
        .warning(text(QStringLiteral("llm.provider.switch_kept_other"), QString(), false));
    co_return;
  }
  const std::exception_ptr failure = change.error;
  reportError(core::feedback::publicFailureTold(
                  failure, text(QStringLiteral("llm.provider.switch_failed"), gateways.failures->publicMessage(failure), true)),
              true);
}

}  // namespace features::agent

namespace features::agent {

// Both exports read the service through this provider at call time, so a container can override it
// with another one, as a test does with a fake.
const core::state::Provider<std::shared_ptr<ConversationExportService>> conversationExportServiceProvider(
    [](core::state::Ref&) { return processConversationExportService(); },
    {.name = "conversationExportServiceProvider"});

const core::state::NotifierProvider<ExportErrorNotifier> exportErrorProvider({.name = "exportErrorProvider"});

// The controller keeps the Ref it is given here and does all its reads through it.
const core::state::Provider<std::shared_ptr<LLMChatController>> llmChatControllerProvider(
    [](core::state::Ref& ref) { return std::make_shared<LLMChatController>(ref); },
    {.name = "llmChatControllerProvider"});

}  // namespace features::agent
