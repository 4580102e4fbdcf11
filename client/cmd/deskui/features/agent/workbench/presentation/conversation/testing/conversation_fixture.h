#pragma once

// A chat session on fake gateways with the conversation's own seams replaced: a recording
// approval resolver, a scripted review answer and a recording link opener.

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/theme_context.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_section.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"
#include "features/agent/workbench/presentation/conversation/testing/fake_approval_resolver.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_message_list.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include <QApplication>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace features::agent::conversation::testing {

// Whether a built row's text is still being read (by the reader process) and laid out.
inline bool rowsReading(const ChatTimelineView& timeline) {
  for (int i = 0; i < timeline.rowCount(); ++i) {
    if (ChatMessageBubble* bubble = timeline.bubbleAt(i); bubble != nullptr && bubble->textView()->isReading()) return true;
  }
  return false;
}

struct ConversationSession {
  std::shared_ptr<FakeApprovalResolver> resolver = std::make_shared<FakeApprovalResolver>();
  std::optional<bool> reviewAnswer;
  int reviews = 0;
  QList<QUrl> opened;
  agent::testing::ChatSession chat;

  explicit ConversationSession(std::vector<core::state::Override> extra = {})
      : chat(withSeams(std::move(extra),
                       {runApprovalResolutionGatewayProvider.overrideWithValue(
                            std::static_pointer_cast<RunApprovalResolutionGateway>(resolver)),
                        fileChangesReviewOpenerProvider.overrideWithValue(ReviewDialogOpener(core::async::bindFrame(
                            [](auto* self, QWidget*, FileChangeset) -> QCoro::Task<std::optional<bool>> {
                              ++self->reviews;
                              co_return self->reviewAnswer;
                            },
                            this))),
                        conversationUrlOpenerProvider.overrideWithValue(
                            std::function<void(const QUrl&)>([this](const QUrl& url) { opened.append(url); }))})) {
    chat.fakes.runs->runListAnswers = {{}};
  }

  static std::vector<core::state::Override> withSeams(std::vector<core::state::Override> extra,
                                                      std::vector<core::state::Override> seams) {
    for (auto& o : seams) extra.push_back(std::move(o));
    return extra;
  }

  // The thread's stored messages, loaded when the thread opens.
  void storeThread(const QString& threadId, const QList<ChatMessage>& messages) {
    StoredMessagePage page;
    for (const auto& m : messages) page.messages.append(agent::testing::stored(m));
    chat.fakes.threads->pages.insert(threadId, {page});
  }

  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return chat.container.read(core::feedback::appFeedbackProvider);
  }

  // Lets queued moves, posted callbacks and layout requests run.
  void pump() {
    for (int i = 0; i < 6; ++i) {
      chat.settle();
      QApplication::processEvents();
    }
  }
};

}  // namespace features::agent::conversation::testing
