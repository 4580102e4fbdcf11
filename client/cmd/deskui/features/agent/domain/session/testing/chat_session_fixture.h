/*
 * Builds a chat session for tests: a provider container whose gateways are fakes, run on a clock
 * that moves only when the test says so. A test sets up the fakes, calls open to select a thread
 * and follow its message list, then pushes events or advances time and reads messages(). Nothing
 * runs in the background, so settle or advance has to follow an action before its results are
 * read. The space and the profile identity are providers of their own, which lets a test change
 * them in the middle of a session.
 */
#pragma once

// A provider container wired to fake chat gateways on the fake clock.

#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/testing/fake_chat_gateways.h"

#include <QCoreApplication>

#include <chrono>

namespace features::agent::testing {

// The session's active space provider watches this one, so setting a new value here acts like a
// switch of space in a running session.
inline const core::state::StateProvider<ChatActiveSpace> testSpaceProvider(
    [](core::state::Ref&) { return ChatActiveSpace{QStringLiteral("space-1"), 3}; }, {.name = "testSpaceProvider"});
inline const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> testScopeProvider(
    [](core::state::Ref&) {
      return std::optional<core::services::ProfileIdentityScope>(core::services::ProfileIdentityScope{QStringLiteral("profile"), 1});
    },
    {.name = "testScopeProvider"});

// Without bytes the message id serves as the encoded form. Two versions of a message then have
// equal encodings, so a test that needs them to differ passes its own bytes.
inline StoredChatMessage stored(const ChatMessage& message, const QByteArray& bytes = {}) {
  return StoredChatMessage{.id = message.id, .encoded = bytes.isEmpty() ? message.id.toUtf8() : bytes, .mapped = message};
}

inline ChatMessage answer(const QString& id, const QString& content) {
  auto m = ChatMessage::assistantPlaceholder(id, QDateTime());
  return m.copyWith({.content = content, .isStreaming = false, .status = MessageStatus::completed});
}

inline ChatMessage question(const QString& id, const QString& content) {
  return ChatMessage::userTurn(id, content, QDateTime());
}

inline StreamEvent eventOf(StreamPhase phase, const QString& delta = {}) {
  StreamEvent e;
  e.phase = phase;
  e.contentDelta = delta;
  return e;
}

struct ChatSession {
  // The order of the members matters: the container is built last of these four, under the fake
  // clock and from the fakes, and is destroyed before them.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  FakeChatGateways fakes;
  core::state::ProviderContainer container;
  int publications = 0;
  core::state::ProviderSubscription follow;

  explicit ChatSession(std::vector<core::state::Override> extra = {}) : container(overrides(fakes, std::move(extra))) {}

  static std::vector<core::state::Override> overrides(const FakeChatGateways& fakes,
                                                      std::vector<core::state::Override> extra) {
    // The first override of a provider wins: the caller's come first.
    std::vector<core::state::Override> all = std::move(extra);
    std::vector<core::state::Override> defaults{
        chatSessionGatewaysProvider.overrideWithValue(fakes.gateways()),
        chatActiveSpaceProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testSpaceProvider); }),
        chatNodeAgentConnectedProvider.overrideWithValue(true),
        chatMilestonesProvider.overrideWithValue(ChatMilestones{.aiAnswerSucceeded = core::async::bindFrame(
                                                                    [](auto marks) -> QCoro::Task<> {
                                                                      // The counter comes in as a parameter, which the
                                                                      // coroutine frame keeps alive. A lambda capture
                                                                      // would be lost with the lambda object while the
                                                                      // coroutine might still run.
                                                                      ++*marks;
                                                                      co_return;
                                                                    },
                                                                    fakes.aiAnswerMarks),
                                                                .resultSaved = core::async::bindFrame(
                                                                    [](auto marks) -> QCoro::Task<> {
                                                                      ++*marks;
                                                                      co_return;
                                                                    },
                                                                    fakes.resultSavedMarks)}),
        llmProviderListProvider.overrideWithValue(QList<ProviderDetail>{}),
        core::services::profileIdentityScopeProvider.overrideWith(
            [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })};
    for (auto& o : defaults) all.push_back(std::move(o));
    return all;
  }

  // Turns the loop and the fake clock's zero-delay timers until nothing is left to do now.
  void settle() {
    // Timers come first in each round, then the events they may have posted. Such work can start
    // further timers without delay, hence the repetition, with eight rounds as the bound.
    for (int i = 0; i < 8; ++i) {
      clock.advance(std::chrono::milliseconds(0));
      QCoreApplication::processEvents();
    }
  }
  void advance(std::chrono::milliseconds by) {
    clock.advance(by);
    settle();
  }

  MessageListNotifier& list() { return container.read(messageListProvider.notifier()); }
  // A provider without a value reads as an empty list, so an empty result alone does not tell a
  // pending load from an empty thread.
  QList<ChatMessage> messages() { return container.read(messageListProvider).valueOrNone().value_or(QList<ChatMessage>{}); }

  // Shows the thread, follows the message list and waits for its load.
  void open(const QString& projectId, const QString& threadId, ProjectKind kind = ProjectKind::standard) {
    ChatProject project;
    project.id = projectId;
    project.threadId = threadId;
    project.kind = kind;
    // The project is set before the list is first listened to, so that the first load is already
    // for this thread.
    container.read(currentProjectProvider.notifier()).setProject(project);
    // Opening a second thread reuses the subscription. A second listener would count each
    // publication twice; publications thus runs on across threads.
    if (!follow.isActive()) {
      follow = container.listen(messageListProvider, [this](const core::state::AsyncValue<QList<ChatMessage>>&) {
        ++publications;
      });
    }
    // A load held by a closed Gate is still pending after this; release the gate and settle again.
    settle();
  }
};

}  // namespace features::agent::testing
