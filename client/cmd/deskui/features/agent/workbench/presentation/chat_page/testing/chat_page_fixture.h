/*
 * Lets a test run the real chat page in a host widget against fakes it can steer. The harness
 * makes its fakes first, then the session from overrides that point at them, and builds a page
 * only in open(). Test and overrides share the same objects, so a changed field is seen by the
 * next call that reads it. Seed projects and providers before open(), which settles the page, and
 * call settle() after an action before checking the result.
 */
#pragma once

// The chat page on the fake chat session: the run state holders of the run workspace harness, the
// composer's fake services, a project gateway that records what it is asked and can fail its
// listing, a connection status and a recovery the test drives, and a host window in scope.

#include "core/async/frame.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/agent/workbench/presentation/llm_chat_page.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_fixture.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace features::agent::testing {

// Connected to a node agent that said whose account it holds.
extern const core::state::StateProvider<bool> testNodeAgentConnectedProvider;

struct CreatedProject final {
  QString providerId;
  QString title;
  QString workspacePath;
};

// Records the creations and lets the listing fail; the rest goes to the session's fake.
class RecordingProjects final : public ChatProjectGateway {
 public:
  // The inner fake is shared, not copied, so pages seeded on the session's fake are the ones this
  // listing returns.
  explicit RecordingProjects(std::shared_ptr<FakeChatProjectGateway> inner) : inner_(std::move(inner)) {}
  std::optional<QString> listFailure;  // thrown as a runtime_error with this text
  QList<CreatedProject> created;

  // As a coroutine this keeps the exception in its task, so the caller meets it on awaiting and
  // not at the call. A listFailure holding an empty string still counts as set; reset the optional
  // to let listings through again.
  QCoro::Task<ProjectPage> listProjects(QString token) override {
    if (listFailure) throw std::runtime_error(listFailure->toStdString());
    co_return co_await inner_->listProjects(token);
  }
  QCoro::Task<ChatProject> getProject(QString id) override { co_return co_await inner_->getProject(id); }
  // Answers by itself without telling the inner fake, so a later listing does not contain the new
  // project unless the test seeds it. The id uses the count after the append: the first creation
  // is created-1, the second created-2.
  QCoro::Task<ChatProject> createProject(QString providerId, QString title, QString path) override {
    created.append({providerId, title, path});
    ChatProject project;
    project.id = QStringLiteral("created-%1").arg(created.size());
    project.title = title;
    project.workspace.path = path;
    co_return project;
  }
  QCoro::Task<ChatProject> updateProjectTitle(QString id, QString title) override {
    co_return co_await inner_->updateProjectTitle(id, title);
  }
  QCoro::Task<ChatProject> updateProjectProvider(QString id, QString provider) override {
    co_return co_await inner_->updateProjectProvider(id, provider);
  }
  QCoro::Task<ProjectPurgeReport> deleteProject(QString id, QString request, ProjectWorkspaceDisposition d) override {
    co_return co_await inner_->deleteProject(id, request, d);
  }
  QCoro::Task<ChatProject> resolveVoiceInteractionProject(QString space, QString provider, QString request) override {
    co_return co_await inner_->resolveVoiceInteractionProject(space, provider, request);
  }

 private:
  std::shared_ptr<FakeChatProjectGateway> inner_;
};

// Held by shared pointer so that the provider bodies and the test read and write the same values.
struct ChatPageData final {
  QList<ProviderDetail> providers;
  int recoveries = 0;
  bool recoveryFails = false;
};

inline ChatProject projectNamed(const QString& id, const QString& title, const QString& path = {}) {
  ChatProject project;
  project.id = id;
  project.title = title;
  project.workspace.path = path;
  project.isDefaultTitle = false;
  return project;
}

// Member order matters: session is built by calling overrides(), which already uses the fakes and
// page, so those must be declared above it.
struct ChatPageHarness {
  std::shared_ptr<run_workspace::testing::RunWorkspaceData> data = std::make_shared<run_workspace::testing::RunWorkspaceData>();
  std::shared_ptr<run_workspace::testing::FakeResolver> resolver = std::make_shared<run_workspace::testing::FakeResolver>();
  std::shared_ptr<run_workspace::testing::FakeSubAgents> subAgents =
      std::make_shared<run_workspace::testing::FakeSubAgents>();
  std::shared_ptr<run_workspace::testing::FakeMemoryReview> memory =
      std::make_shared<run_workspace::testing::FakeMemoryReview>();
  run_workspace::testing::FakeConnectors connectors;
  FakeComposerServices composer;
  FakeSkillGateway skills;
  std::shared_ptr<ChatPageData> page = std::make_shared<ChatPageData>();
  std::shared_ptr<RecordingProjects> projects;
  ChatSession session;
  // Declared after session, so the host and the page it owns are destroyed while the session still
  // exists.
  QWidget host;
  LLMChatPage* view = nullptr;

  explicit ChatPageHarness(std::vector<core::state::Override> extra = {}) : session(overrides(std::move(extra))) {
    // The scope goes on the host before open() puts a page beneath it.
    core::state::attachScope(host, session.container);
    (new QVBoxLayout(&host))->setContentsMargins(0, 0, 0, 0);
  }

  std::vector<core::state::Override> overrides(std::vector<core::state::Override> extra) {
    using core::state::Ref;
    auto all = std::move(extra);
    auto p = page;
    // Runs when the provider is first read, not while the list is built: session does not exist
    // yet at that point. Until then projects is null, so a test that wants to set listFailure
    // earlier must assign its own RecordingProjects, which this keeps.
    all.push_back(chatSessionGatewaysProvider.overrideWith([this](Ref&) {
      auto gateways = session.fakes.gateways();
      if (!projects) projects = std::make_shared<RecordingProjects>(session.fakes.projects);
      gateways.projects = projects;
      return gateways;
    }));
    // The state is passed as a parameter because a coroutine lambda's captures live in the
    // closure, not in the coroutine frame.
    all.push_back(llmProviderListProvider.overrideWith(core::async::bindFrame(
        [](auto p, Ref&) -> QCoro::Task<QList<ProviderDetail>> {
          auto copy = p->providers;
          co_return copy;
        },
        p)));
    all.push_back(chatNodeAgentConnectedProvider.overrideWith(
        [](Ref& ref) { return ref.watch(testNodeAgentConnectedProvider); }));
    all.push_back(conversationRecoveryProvider.overrideWithValue(ConversationRecovery(core::async::bindFrame(
        [](auto p) -> QCoro::Task<> {
          // Counted before the failure check, so a failed recovery counts too: one call with
          // recoveryFails set leaves recoveries at 1.
          ++p->recoveries;
          if (p->recoveryFails) throw std::runtime_error("recovery failed");
          co_return;
        },
        p))));
    all.push_back(composerServicesProvider.overrideWithValue(composer.services()));
    all.push_back(skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&skills)));
    for (auto& o : run_workspace::testing::RunWorkspaceHarness::overrides(data, resolver, subAgents, memory, &connectors)) {
      all.push_back(std::move(o));
    }
    return all;
  }

  // Replaces what was seeded before with a single page; an empty list gives one empty page, not an
  // absence of pages.
  void seedProjects(const QList<ChatProject>& list) {
    ProjectPage pageOfProjects;
    for (const auto& project : list) pageOfProjects.projects.append(ProjectSnapshot{.project = project});
    session.fakes.projects->pages = {pageOfProjects};
  }

  // The host owns the page, so view is a borrowed pointer and must not be deleted by the test.
  LLMChatPage& open(int width, int height, std::optional<QString> prompt = std::nullopt, ChatPageParts parts = {}) {
    view = new LLMChatPage(std::move(parts), std::move(prompt), QStringLiteral("page-1"), &host);
    host.layout()->addWidget(view);
    host.resize(width, height);
    host.show();
    settle();
    return *view;
  }
  void resize(int width, int height) {
    host.resize(width, height);
    settle();
  }
  // Events handled in one round can start session work that needs another, so the two are
  // alternated for a fixed four rounds.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      session.settle();
      QApplication::processEvents();
    }
  }
  // Searches the whole tree under the host by object name and type, and gives null when nothing
  // matches.
  template <class W = QWidget>
  W* find(const QString& name) {
    return host.findChild<W*>(name);
  }
};

}  // namespace features::agent::testing
