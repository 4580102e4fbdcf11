/*
 * Sets up a fake session, a window that carries its provider container, and a list that records
 * feedback events, so sidebar actions can run without a real service. A test fills the projects
 * with load, starts an action on the window and calls spin to let coroutines and Qt events
 * proceed. It can then look up the open dialog or read the recorded messages. The destructor
 * closes dialogs that are still open, so coroutines waiting on them can end before the session
 * goes away.
 */
#pragma once

// The task sidebar on the fake chat session: projects and their tasks on the fake gateways, a
// fake lifecycle gateway, the app's feedback recorded, and a window to put widgets in.

#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/domain/session/thread_branch_controller.h"
#include "features/agent/domain/session/thread_query_providers.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_gateway.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <deque>

namespace features::agent::testing {

// The defaults describe a task that passes isProjectTreeTask when its id is not empty: a user
// thread, active and without a parent. Tests change a single field to break one condition.
inline ChatThread task(const QString& projectId, const QString& id, const QString& title, qint64 version = 3) {
  ChatThread t;
  t.threadId = id;
  t.projectId = projectId;
  t.isUserThread = true;
  t.title = title;
  t.version = version;
  t.lifecycle = ThreadLifecycle::active;
  return t;
}

// Git is off, so a test must enable it before a branch or a change count can appear in the
// subtitle.
inline ChatProject sidebarProject(const QString& id, const QString& title, const QString& path = {}) {
  ChatProject p;
  p.id = id;
  p.title = title;
  p.workspace.path = path;
  p.workspace.gitEnabled = false;
  p.isDefaultTitle = false;
  return p;
}

// Records each call before it waits at the gate, so a test can see that a request was made while
// its answer is still held back.
class FakeThreadLifecycleGateway final : public ThreadLifecycleGateway {
 public:
  // Keyed by the integer value of the filter. A filter without an entry answers with an empty
  // list, and the project id is not considered.
  QHash<int, QList<ChatThread>> byFilter;
  Gate listGate;
  bool listFails = false;
  struct Purge {
    qint64 version;
    QString requestId;
    ThreadPurgeScope scope;
    QString threadId;
  };
  QList<Purge> purges;
  ThreadPurgeStatus purgeStatus = ThreadPurgeStatus::completed;
  Gate purgeGate;
  QList<ThreadLifecycleFilter> lists;

  QCoro::Task<QList<ChatThread>> listProjectThreads(QString, ThreadLifecycleFilter filter) override {
    lists.append(filter);
    co_await listGate.pass();
    // Checked after the gate, so a test can still choose failure while the call is waiting. The
    // answer is also read after it.
    if (listFails) throw FakeFailure("list");
    const auto answer = byFilter.value(static_cast<int>(filter));
    co_return answer;
  }
  QCoro::Task<ThreadPurgeStatus> purgeThread(qint64 version, QString requestId, ThreadPurgeScope scope,
                                             QString threadId) override {
    purges.append({version, requestId, scope, threadId});
    co_await purgeGate.pass();
    const auto status = purgeStatus;
    co_return status;
  }
};

// The member order matters: lifecycle must exist before session, whose override uses it. In
// destruction the window goes first, then the subscription, and after that the event list it
// writes to and the session it listens on.
struct SidebarHarness {
  std::shared_ptr<FakeThreadLifecycleGateway> lifecycle = std::make_shared<FakeThreadLifecycleGateway>();
  ChatSession session{{threadLifecycleGatewayProvider.overrideWithValue(
      std::static_pointer_cast<ThreadLifecycleGateway>(lifecycle))}};
  QList<core::feedback::AppFeedbackEvent> feedback;
  core::state::ProviderSubscription feedbackFollow;
  QWidget window;

  // The listener skips empty events and captures this, so the harness must stay at one address
  // while subscribed.
  SidebarHarness() {
    feedbackFollow = session.container.listen(core::feedback::appFeedbackProvider,
                                              [this](const std::optional<core::feedback::AppFeedbackEvent>& event) {
                                                if (event) feedback.append(*event);
                                              });
    // Lets findScope reach the session's container from the window, which the sidebar actions need
    // to do anything at all.
    core::state::attachScope(window, session.container);
    window.resize(360, 720);
  }
  // Rejecting a dialog resumes the coroutine that waits for it, and spin then lets it finish while
  // the window and the session still exist.
  ~SidebarHarness() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    }
    spin();
  }

  // Projects in list order, each with its tasks.
  void load(const QList<std::pair<ChatProject, QList<ChatThread>>>& projects, const QString& currentId = {}) {
    ProjectPage page;
    for (const auto& [project, tasks] : projects) {
      page.projects.append(ProjectSnapshot{project, project.id.toUtf8()});
      session.fakes.threads->userThreads.insert(project.id, tasks);
    }
    session.fakes.projects->pages = {page};
    (void)session.container.read(projectListProvider);
    spin();
    // An id that is not in the loaded list leaves the current project as it was.
    if (!currentId.isEmpty()) {
      // The list is read into a local: a range over the temporary would outlive it.
      const auto listed = session.container.read(projectListProvider);
      for (const auto& p : *listed.valueOrNone()) {
        if (p.id == currentId) session.container.read(currentProjectProvider.notifier()).setProject(p);
      }
    }
    spin();
  }

  // Runs several rounds because work finished in one round can queue more for the next. The number
  // is fixed, so a longer chain of steps needs another call.
  void spin() {
    for (int i = 0; i < 6; ++i) {
      session.settle();
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  // The open dialog with that object name, null when none.
  static QDialog* dialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      // An empty name matches the first visible dialog, whatever it is called.
      if (d && d->isVisible() && (name.isEmpty() || d->objectName() == name)) return d;
    }
    return nullptr;
  }

  // Keeps the order in which the events arrived, so a test can compare a whole sequence of
  // messages.
  [[nodiscard]] QStringList messages(core::feedback::AppFeedbackSeverity severity) const {
    QStringList out;
    for (const auto& e : feedback) {
      if (e.severity == severity) out.append(e.message);
    }
    return out;
  }
};

}  // namespace features::agent::testing
