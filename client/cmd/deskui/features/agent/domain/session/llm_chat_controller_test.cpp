/*
 * Runs the controller's commands against a session fixture with fake gateways and a fake export
 * service. Each test prepares the fakes, opens project "p1" through openWith, blocks until the
 * command's coroutine ends, and then compares outcomes, file names, the kept error text and the
 * posted feedback. Settings on a fake stay in force until changed, so the order of steps inside a
 * test matters.
 */
#include "features/agent/domain/session/llm_chat_controller.h"

#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ChatSession;

// Stands in for the save dialog: it records what it was offered, then throws or answers with the
// configured outcome. When both failure flags are set, the local file error wins because it is
// tested first.
class FakeExportService final : public ConversationExportService {
 public:
  ConversationSaveOutcome outcome = ConversationSaveOutcome::saved;
  bool fail = false;       // the disk is full
  bool failOther = false;  // not a local failure
  QStringList fileNames;
  QString markdown;
  QCoro::Task<ConversationSaveOutcome> saveMarkdown(QString text, QString, QString suggestedFileName) override {
    // Recorded before any throw, so a failed save counts as an offered file too, and an empty list
    // proves that the service was not called.
    fileNames.append(suggestedFileName);
    markdown = text;
    if (fail) throw core::file::LocalFileError(core::file::LocalFailureCause::diskFull, "/x/chat.md", "no space");
    if (failOther) throw std::runtime_error("broken");
    const ConversationSaveOutcome answer = outcome;
    co_return answer;
  }
};

// Compares the whole document, so a changed blank line or separator fails the test. The 500
// milliseconds in the export time must not appear.
TEST(ConversationExport, DocumentFormatAndTokenLines) {
  auto user = ChatMessage::userTurn("u", "question", QDateTime());
  // The total of 0 is deliberate input: although 1 and 2 tokens are given, no token line may
  // follow this message.
  auto withUsage = ChatMessage::assistantPlaceholder("a", QDateTime())
                       .copyWith({.content = "line 1\nline 2",
                                  .status = MessageStatus::completed,
                                  .usage = UsageInfo{.promptTokens = 1, .completionTokens = 2, .totalTokens = 0}});
  // There is no usage record here, so the two counts are added: 7 + 5 = 12.
  auto counted = ChatMessage::assistantPlaceholder("b", QDateTime())
                     .copyWith({.completionTokens = 5, .content = "short", .promptTokens = 7});
  const QString doc = buildConversationMarkdown(
      "Title", {user, withUsage, counted}, QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 500)),
      ConversationExportTexts{.exportedAt = "At", .userRole = "User", .assistantRole = "Bot", .tokens = "Tokens"});
  EXPECT_EQ(doc, QStringLiteral("# Title\n\n> At: 2025-03-07 14:05:09\n\n"
                                "## 👤 User\n\nquestion\n\n---\n\n"
                                "## 🤖 Bot\n\nline 1\nline 2\n\n---\n\n"
                                "## 🤖 Bot\n\nshort\n\n*Tokens: 12*\n\n---\n\n"));
  // Holds each of the nine replaced characters once. The seven after "c" become seven underscores,
  // which shows that runs are not shortened.
  EXPECT_EQ(exportFileStem(R"(a/b:c*?"<>|\)"), "a_b_c_______");
}

class ChatControllerTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so exporter must stay declared before s, which
  // takes it as an override, and s before scope, which refers to its container.
  ChatControllerTest() : s({conversationExportServiceProvider.overrideWithValue(exporter)}), scope(s.container) {}
  LLMChatController& controller() { return *scope.read(llmChatControllerProvider); }
  // Stores the history as the single page of thread "t1" before the project is selected, so the
  // message list finds it when it loads. The default title contains characters that a file name
  // cannot hold, which makes each file name check cover the replacement as well.
  void openWith(QList<ChatMessage> history, const QString& title = "a/b:c") {
    StoredMessagePage page;
    for (const auto& m : history) page.messages.append(testing::stored(m));
    s.fakes.threads->pages.insert("t1", {page});
    ChatProject project;
    project.id = "p1";
    project.threadId = "t1";
    project.title = title;
    scope.read(currentProjectProvider.notifier()).setProject(project);
    // Listening makes the message list load and follow the project; the subscription is kept in a
    // member so that it lasts beyond this function.
    follow = scope.listen(messageListProvider, [](const auto&) {});
    // Lets the pending loads finish, so that a test starts with the history in place.
    s.settle();
  }
  std::shared_ptr<FakeExportService> exporter = std::make_shared<FakeExportService>();
  ChatSession s;
  core::state::ProviderContainer& scope;

  // Looks texts up by key just as the controller does, so the expectations hold in whichever
  // language is in effect.
  QString text(const char* key, std::optional<QString> error = std::nullopt) {
    core::i18n::I18nArgs args;
    if (error) args.emplace_back(QStringLiteral("error"), *error);
    return core::i18n::tr(scope.read(core::i18n::effectiveI18nProvider), key, std::nullopt, args);
  }
  // Cause and path must match what FakeExportService throws, or the expected text would differ
  // from the reported one.
  QString diskFull() {
    return core::feedback::localFailureText(scope.read(core::i18n::effectiveI18nProvider),
                                            core::file::LocalFailureCause::diskFull, "/x/chat.md");
  }
  // Declared last and so destroyed first, while the container it listens to still exists.
  core::state::ProviderSubscription follow;
};

// An answer that has text but is not completed gives noContent, and the service is not even asked.
TEST_F(ChatControllerTest, ExportNeedsACompletedVisibleAnswer) {
  auto streaming = ChatMessage::assistantPlaceholder("a", QDateTime()).copyWith({.content = "partial"});
  openWith({testing::question("u", "q"), streaming});
  EXPECT_EQ(core::async::blockingWait(controller().exportConversation()), ConversationExportActionOutcome::noContent);
  EXPECT_TRUE(exporter->fileNames.isEmpty());
}

TEST_F(ChatControllerTest, ExportOutcomes) {
  // The third message is an answer of blanks only; it is there to be left out of the file.
  openWith({testing::question("u", "q"), testing::answer("a", "done"), testing::answer("blank", "  ")});
  exporter->outcome = ConversationSaveOutcome::cancelled;
  EXPECT_EQ(core::async::blockingWait(controller().exportConversation()), ConversationExportActionOutcome::cancelled);
  exporter->outcome = ConversationSaveOutcome::saved;
  EXPECT_EQ(core::async::blockingWait(controller().exportConversation()), ConversationExportActionOutcome::saved);
  EXPECT_EQ(exporter->fileNames.last(), "a_b_c.md");
  // One heading for two answers: the blank one is dropped by the snapshot's exportable messages,
  // since the Markdown builder itself filters by role alone.
  EXPECT_EQ(exporter->markdown.count(QStringLiteral("## 🤖")), 1);
  exporter->failOther = true;
  EXPECT_EQ(core::async::blockingWait(controller().exportConversation()), ConversationExportActionOutcome::failed);
  // An exception that is not a file error is reported by the general text, without its own
  // "broken".
  EXPECT_EQ(scope.read(exportErrorProvider), std::optional<QString>(text("llm.export.failed")));
  // A file that could not be written says why.
  exporter->fail = true;
  // failOther is still set here, but the fake tests fail first, so this run takes the file error
  // path.
  EXPECT_EQ(core::async::blockingWait(controller().exportConversation()), ConversationExportActionOutcome::failed);
  EXPECT_EQ(scope.read(exportErrorProvider), std::optional<QString>(text("llm.export.failed_file_system", diskFull())));
  EXPECT_EQ(scope.read(core::feedback::appFeedbackProvider)->message, *scope.read(exportErrorProvider));
  // A full disk's own next step, not the general one.
  ASSERT_TRUE(scope.read(core::feedback::appFeedbackProvider)->errorGuidance);
  EXPECT_EQ(scope.read(core::feedback::appFeedbackProvider)->errorGuidance->localNextStep, core::feedback::LocalNextStep::freeSpace);
}

TEST_F(ChatControllerTest, DiagnosticExportIsOfferedUnderTheProjectTitle) {
  openWith({testing::question("u", "q"), testing::answer("a", "done")});
  // Default options choose no section, so the command returns before it reaches the service.
  core::async::blockingWait(controller().exportDiagnostic(DiagnosticExportOptions{}));
  EXPECT_TRUE(exporter->fileNames.isEmpty());
  core::async::blockingWait(controller().exportDiagnostic(DiagnosticExportOptions{.visibleMessages = true}));
  // A count of one confirms that the call with default options added nothing.
  ASSERT_EQ(exporter->fileNames.size(), 1);
  EXPECT_EQ(exporter->fileNames[0], "a_b_c_diagnostic.md");
  exporter->fail = true;
  core::async::blockingWait(controller().exportDiagnostic(DiagnosticExportOptions{.visibleMessages = true}));
  EXPECT_EQ(scope.read(exportErrorProvider), std::optional<QString>(text("llm.export.failed_file_system", diskFull())));
  // What the user sees of it.
  const auto shown = scope.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(shown->message, *scope.read(exportErrorProvider));
  ASSERT_TRUE(shown->errorGuidance);
  EXPECT_EQ(shown->errorGuidance->localNextStep, core::feedback::LocalNextStep::freeSpace);
}

// Covers a refused switch followed by an accepted one on the same project, so it also shows that a
// refusal does not block the next attempt.
TEST_F(ChatControllerTest, RefusedProviderSwitchKeepsTheProviderAndReportsIt) {
  openWith({});
  // An empty page lets the project list load; the current project is then put in by hand, so that
  // the switch has an entry to update.
  s.fakes.projects->pages = {ProjectPage{}};
  (void)core::async::blockingWait(scope.read(projectListProvider.future()));
  scope.read(projectListProvider.notifier()).upsertProject(*currentProjectValue(scope.read(currentProjectProvider)));
  s.fakes.projects->updateProvider = [](QString, QString) -> ChatProject { throw testing::FakeFailure("refused"); };
  core::async::blockingWait(controller().switchProvider("p1", "other"));
  // The text carries the gateway's public message and not the "refused" the exception was made
  // with.
  EXPECT_EQ(scope.read(exportErrorProvider),
            std::optional<QString>(text("llm.provider.switch_failed", QStringLiteral("public failure"))));
  ASSERT_TRUE(scope.read(core::feedback::appFeedbackProvider).has_value());
  EXPECT_EQ(scope.read(core::feedback::appFeedbackProvider)->message, *scope.read(exportErrorProvider));
  EXPECT_TRUE(currentProjectValue(scope.read(currentProjectProvider))->providerId.isEmpty());

  // The answer holds just an id and a provider and has no thread id, which is what the last check
  // of this test relies on.
  s.fakes.projects->updateProvider = [](QString id, QString provider) {
    ChatProject fresh;
    fresh.id = id;
    fresh.providerId = provider;
    return fresh;
  };
  core::async::blockingWait(controller().switchProvider("p1", "other"));
  const auto current = currentProjectValue(scope.read(currentProjectProvider));
  EXPECT_EQ(current->providerId, "other");
  // The current project keeps its thread although the answer named none, so the switch must not
  // replace the project wholesale with the answer.
  EXPECT_EQ(current->threadId, "t1");
}

TEST_F(ChatControllerTest, AFailedClearIsShownAndKeepsTheMessages) {
  // The tree has to contain "t1", the project's thread; without it clearThread would return before
  // the failing call and nothing would be reported.
  s.fakes.threads->userThreads.insert("p1", {ChatThread{.threadId = "t1", .projectId = "p1", .isUserThread = true}});
  openWith({testing::question("u", "q"), testing::answer("a", "done")});
  s.fakes.threads->clearFailure = [] { throw testing::FakeFailure("busy"); };
  core::async::blockingWait(controller().handleMenuAction("clear"));
  const auto shown = scope.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(shown->message, text("llm.chat.clear_failed", QStringLiteral("public failure")));
  // Question and answer are both still shown, because the list is emptied after a confirmed clear
  // and not before the call.
  EXPECT_EQ(scope.read(messageListProvider).requireValue().size(), 2);
}

// This test sets up no provider list, so createNewSession takes its early return. It must end
// without hanging, and the count of created threads stays at zero.
TEST_F(ChatControllerTest, NewSessionWaitsForAProviderList) {
  openWith({});
  s.fakes.projects->created = ChatProject{};
  core::async::blockingWait(controller().createNewSession("T", "/w"));
  EXPECT_EQ(s.fakes.threads->createdThreads, 0);
}

}  // namespace
}  // namespace features::agent
