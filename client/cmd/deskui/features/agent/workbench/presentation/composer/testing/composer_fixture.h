/*
 * Fakes the composer's surroundings for tests and wires them into a chat session. The harness
 * hands its fakes to the session as provider overrides, so the code under test calls them while
 * the test reads what they recorded. Switches on the fakes choose the answers, and gates hold a
 * call open in the middle, so a test can look at the state while work is pending. The overrides
 * point back into the harness, which therefore has to stay at one address for as long as the
 * session lives.
 */
#pragma once

// A composer state on the fake chat session: fake node-agent services for the composer, a
// recording guidance submitter and the skill gateway fake.

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/composer/chat_input_state.h"
#include "features/agent/workbench/presentation/composer/composer_services.h"

#include <memory>

namespace features::agent::testing {

struct FakeComposerServices final {
  // Read when the check runs, not when services() is called, so a test can flip it after the
  // session exists.
  bool sameMachine = true;
  QList<PendingChatAttachment> uploaded;
  Gate uploadGate;
  std::function<void()> uploadFailure;  // throws when set, once the gate lets the upload end

  ComposerServices services() {
    return ComposerServices{
        .isSameMachine =
            core::async::bindFrame([](auto* self) -> QCoro::Task<bool> { co_return self->sameMachine; }, this),
        .localAttachment =
            [](const PendingChatAttachment& a, ComposerAttachmentKind) {
              // The prefix tells which way an attachment went: name "a.png" with path "/tmp/a.png"
              // gives "local:/tmp/a.png" here, but "uploaded:a.png" from the upload.
              return ChatAttachment{.name = a.name, .encoded = ("local:" + a.path).toUtf8()};
            },
        .upload = core::async::bindFrame(
            [](auto* self, PendingChatAttachment a, ComposerAttachmentKind, QString) -> QCoro::Task<ChatAttachment> {
              // Recorded before the gate, so a test can see that the upload began while it is
              // still held, and also when it fails later.
              self->uploaded.append(a);
              co_await self->uploadGate.pass();
              if (self->uploadFailure) self->uploadFailure();
              co_return ChatAttachment{.name = a.name, .encoded = ("uploaded:" + a.name).toUtf8()};
            },
            this),
        .isInvalidRequest = [](const std::exception_ptr&) { return false; },
        .leftDataUnchanged = [](const std::exception_ptr&) { return false; }};
  }
};

struct GuidanceCall final {
  QString runId;
  QString content;
  RunGuidanceRuntimeMode mode;
  // Kept optional, so a call without attachments stays distinct from one with an empty list.
  std::optional<QList<ChatAttachment>> attachments;
};

// Stores a project's skills and tool ids, or refuses them; each save waits at its gate. A read
// answers what was stored last. Set, keeps* is what the node agent keeps whatever is asked.
class FakeSkillSelection final : public ProjectSelectionGateway {
 public:
  bool refuse = false;
  std::optional<QStringList> keepsSkills;
  std::optional<QStringList> keepsToolIds;
  QStringList saved;
  QList<QPair<QString, QStringList>> toolIdUpdates;
  std::function<void()> updateFailure;
  Gate toolIdGate;
  ProjectSelection stored;
  // Copies: co_return of a member moves it out.
  QCoro::Task<ProjectSelection> readSelection(QString) override {
    auto copy = stored;
    co_return copy;
  }
  Gate skillGate;
  QCoro::Task<ProjectSelection> saveSelectedSkills(QString, QStringList ids) override {
    // The gate comes before the check of refuse, so a test may decide on the refusal while the
    // save waits. A refused save leaves both saved and stored as they were.
    co_await skillGate.pass();
    if (refuse) throw std::runtime_error("refused");
    saved = ids;
    // Asked for {a, b} with keepsSkills set to {a}, saved holds {a, b} and stored holds {a}. An
    // empty list that is set counts as an answer too and leaves no skills.
    stored.skillIds = keepsSkills.value_or(ids);
    auto copy = stored;
    co_return copy;
  }
  QCoro::Task<ProjectSelection> saveSelectedToolIds(QString projectId, QStringList ids) override {
    // Noted before the gate, unlike saved above, so held and failed updates are listed as well.
    toolIdUpdates.append({projectId, ids});
    co_await toolIdGate.pass();
    // Has to throw to make the save fail; stored then keeps its earlier tool ids. If it returns,
    // the save goes on.
    if (updateFailure) updateFailure();
    stored.toolIds = keepsToolIds.value_or(ids);
    auto copy = stored;
    co_return copy;
  }
};

struct ComposerHarness {
  FakeComposerServices services;
  FakeSkillGateway skills;
  FakeSkillSelection selection;
  QList<GuidanceCall> guidance;
  // Declared last because its constructor runs withDefaults, which uses the fakes above. It is
  // also destroyed first, before the objects its overrides point to.
  ChatSession session;

  explicit ComposerHarness(std::vector<core::state::Override> extra = {})
      : session(withDefaults(std::move(extra))) {}

  std::vector<core::state::Override> withDefaults(std::vector<core::state::Override> extra) {
    std::vector<core::state::Override> all{
        composerServicesProvider.overrideWithValue(services.services()),
        skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&skills)),
        projectSelectionGatewayProvider.overrideWithValue(static_cast<ProjectSelectionGateway*>(&selection)),
        runGuidanceSubmitterProvider.overrideWithValue(RunGuidanceSubmitter(core::async::bindFrame(
            [](auto* self, QString runId, QString content, RunGuidanceRuntimeMode mode,
               std::optional<QList<ChatAttachment>> attachments) -> QCoro::Task<RunGuidanceRuntime> {
              self->guidance.append({runId, content, mode, attachments});
              co_return RunGuidanceRuntime{};
            },
            this)))};
    // Extra overrides follow the defaults, in the order given.
    for (auto& o : extra) all.push_back(std::move(o));
    return all;
  }

  // Opens project p1 with thread t1, loaded and empty.
  void openThread() {
    // The empty page is put in place before open, so that loading the thread finds an answer.
    session.fakes.threads->pages.insert("t1", {StoredMessagePage{}});
    session.open("p1", "t1");
  }
  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return session.container.read(core::feedback::appFeedbackProvider);
  }
};

}  // namespace features::agent::testing
