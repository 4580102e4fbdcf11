/*
 * Stands in for the services behind the chat toolbar, so that a test can script their answers and
 * read back what was asked of them. The test fills the public fields of the fake; the callbacks
 * built from it read those fields at call time and append to its records. The harness puts the
 * callbacks into the session's container as overrides, then attaches that container to a shown
 * host widget under which the toolbar and its dialogs are found. A test normally opens a thread,
 * presses buttons by object name, and then looks at the records or the last feedback.
 */
#pragma once

// The chat session fakes with recording toolbar services, a host window in the session's scope,
// and helpers that find and answer the dialogs the toolbar opens.

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"
#include "features/voice/domain/system_tts.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace features::agent::testing {

// The callbacks handed out keep a pointer to this object, so it must stay at its address and
// outlive them. A copy would have its own records, while callbacks made earlier would still write
// to the original.
struct FakeToolbarServices final {
  QList<ToolbarThread> threads;
  QList<ToolbarPermissionProfile> profiles;
  // One accepted change to a thread. The version is the one the caller passed, value is the chosen
  // enum cast to int (0 for a compaction), and text is filled only for a configured permission
  // profile.
  struct Sent {
    QString what;
    QString threadId;
    qint64 version = 0;
    int value = 0;
    QString text;
  };
  QList<Sent> sent;
  QList<std::pair<QString, ChatSettingsUpdate>> settingsSaves;
  // Raises to refuse a save; answers none for a success without a copy.
  std::function<std::optional<ChatProject>(const QString&, const ChatSettingsUpdate&)> saveAnswer;
  // Answers by id; an id without an entry makes the check throw, after it has been noted in
  // reviewerChecks.
  QHash<QString, ReviewerCompatibility> reviewer;
  QStringList reviewerChecks;
  QHash<QString, QString> resolved;
  // Shared by the four thread changes: profile, tool approval, memory mode and compaction. A
  // function that throws refuses the change before it is recorded, so sent holds only changes that
  // went through.
  std::function<void()> mutationFailure;
  QList<QString> forgotten;
  std::function<void()> forgetFailure;
  // What the file picker yields; none for a cancelled pick.
  std::function<std::optional<QByteArray>()> pick;
  std::function<ProjectMemoryImportPreview(const QByteArray&)> preview;
  QList<ProjectMemoryImportPreview> imported;
  // The inbox: all items, filtered and paged by two here.
  QList<InboxItem> inbox;
  // The kind asked for by each listing, in call order; none stands for an unfiltered one. It is
  // noted before inboxHold is awaited, so a test can see a request that is still waiting.
  QList<std::optional<int>> inboxKinds;
  // Awaited before a listing answers, so that a test decides the order in which answers land.
  std::function<QCoro::Task<>(std::optional<int> kind)> inboxHold;
  // Every further inbox page is the first one again, as a node agent that ignores the token it
  // handed out.
  bool inboxRepeats = false;
  QStringList markedRead;
  std::function<void()> markFailure;
  QList<ChatThread> activeThreads;

  // May be called before the fields are filled, because the bound callbacks look at them only when
  // they run.
  ChatToolbarServices services() {
    ChatToolbarServices s;
    s.listUserThreads = core::async::bindFrame(
        [](auto* self, QString) -> QCoro::Task<QList<ToolbarThread>> { co_return QList<ToolbarThread>(self->threads); },
        this);
    s.listConfiguredPermissionProfiles = core::async::bindFrame(
        [](auto* self) -> QCoro::Task<QList<ToolbarPermissionProfile>> {
          co_return QList<ToolbarPermissionProfile>(self->profiles);
        },
        this);
    s.setPermissionProfile = core::async::bindFrame(
        [](auto* self, QString id, qint64 v, ToolbarPermissionProfileRef ref) -> QCoro::Task<> {
          if (self->mutationFailure) self->mutationFailure();
          self->sent.append({"profile", id, v, static_cast<int>(ref.builtIn), ref.configuredProfileId});
          co_return;
        },
        this);
    s.setToolApprovalPolicy = core::async::bindFrame(
        [](auto* self, QString id, qint64 v, ThreadToolApprovalPolicy p) -> QCoro::Task<> {
          if (self->mutationFailure) self->mutationFailure();
          self->sent.append({"tool_approval", id, v, static_cast<int>(p), {}});
          co_return;
        },
        this);
    s.setMemoryMode = core::async::bindFrame(
        [](auto* self, QString id, qint64 v, ThreadMemoryMode m) -> QCoro::Task<> {
          if (self->mutationFailure) self->mutationFailure();
          self->sent.append({"memory", id, v, static_cast<int>(m), {}});
          co_return;
        },
        this);
    s.compactThread = core::async::bindFrame(
        [](auto* self, QString id, qint64 v) -> QCoro::Task<> {
          if (self->mutationFailure) self->mutationFailure();
          self->sent.append({"compact", id, v, 0, {}});
          co_return;
        },
        this);
    s.updateChatSettings = core::async::bindFrame(
        [](auto* self, QString id, ChatSettingsUpdate update) -> QCoro::Task<std::optional<ChatProject>> {
          // Recorded before saveAnswer can throw, so unlike the thread changes a refused save
          // still shows up in settingsSaves.
          self->settingsSaves.append({id, update});
          if (self->saveAnswer) co_return self->saveAnswer(id, update);
          co_return std::nullopt;
        },
        this);
    s.validateApprovalReviewer = core::async::bindFrame(
        [](auto* self, QString id) -> QCoro::Task<ReviewerCompatibility> {
          self->reviewerChecks.append(id);
          if (!self->reviewer.contains(id)) throw FakeFailure("probe failed");
          co_return self->reviewer.value(id);
        },
        this);
    s.resolveArtifactPath =
        core::async::bindFrame([](auto* self, QString artifactId,
                                  bool) -> QCoro::Task<QString> { co_return self->resolved.value(artifactId); },
                               this);
    s.forgetProjectMemory = core::async::bindFrame(
        [](auto* self, ProjectMemory memory, QString) -> QCoro::Task<> {
          if (self->forgetFailure) self->forgetFailure();
          self->forgotten.append(memory.itemId);
          co_return;
        },
        this);
    s.rebuildProjectMemoryIndex = [](QString) -> QCoro::Task<ProjectMemoryIndexRebuildReport> {
      co_return ProjectMemoryIndexRebuildReport{12, 2};
    };
    s.previewMemoryImport = core::async::bindFrame(
        [](auto* self, QByteArray bytes, QString) -> QCoro::Task<ProjectMemoryImportPreview> {
          if (!self->preview) throw FakeFailure("no preview");
          co_return self->preview(bytes);
        },
        this);
    s.importMemories = core::async::bindFrame(
        [](auto* self, ProjectMemoryImportPreview p, QString) -> QCoro::Task<> {
          self->imported.append(p);
          co_return;
        },
        this);
    s.pickMemoryBundle = core::async::bindFrame(
        [](auto* self, QWidget*) -> QCoro::Task<std::optional<QByteArray>> {
          // An unset pick behaves like a cancelled one.
          co_return self->pick ? self->pick() : std::nullopt;
        },
        this);
    s.listProjectInbox = core::async::bindFrame(
        [](auto* self, QString, std::optional<int> kind, QString token, bool unreadOnly) -> QCoro::Task<InboxPage> {
          self->inboxKinds.append(kind);
          // The inbox is scanned after this wait, so the answer reflects items as they stand when
          // the hold is released, not when the request was made.
          if (self->inboxHold) co_await self->inboxHold(kind);
          QList<InboxItem> shown;
          int unread = 0;
          for (const auto& item : self->inbox) {
            // Counted ahead of the filter, so the unread count covers the whole inbox whatever
            // kind or page was asked for.
            if (!item.read) ++unread;
            if ((kind && item.kind != *kind) || (unreadOnly && item.read)) continue;
            shown.append(item);
          }
          // The token is the index of the first item to show, as text. With five matching items
          // the first page holds 0 and 1 and hands out "2", the next holds 2 and 3 and hands out
          // "4", and the last holds item 4 with no token, since 4 + 2 is not below 5.
          const int from = token.isEmpty() || self->inboxRepeats ? 0 : token.toInt();
          InboxPage page{.items = shown.mid(from, 2), .nextPageToken = {}, .unreadCount = unread};
          if (from + 2 < shown.size()) page.nextPageToken = QString::number(from + 2);
          co_return page;
        },
        this);
    s.markInboxItemRead = core::async::bindFrame(
        [](auto* self, QString itemId, QString) -> QCoro::Task<int> {
          if (self->markFailure) self->markFailure();
          self->markedRead.append(itemId);
          int unread = 0;
          // The whole list is walked to recount what is left unread. An id that matches nothing is
          // still recorded in markedRead and leaves the count as it was.
          for (auto& item : self->inbox) {
            if (item.itemId == itemId) item.read = true;
            if (!item.read) ++unread;
          }
          co_return unread;
        },
        this);
    s.listActiveThreads = core::async::bindFrame(
        [](auto* self, QString) -> QCoro::Task<QList<ChatThread>> { co_return QList<ChatThread>(self->activeThreads); },
        this);
    // An exception_ptr gives no direct access to its exception, so it is rethrown and caught to
    // get the text. Feedback can then be compared with the message a test threw.
    s.publicMessage = [](const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
      }
      return QString();
    };
    return s;
  }
};

// Read-aloud that is available and off.
class QuietTTS final : public voice::SystemTTSGateway {
 public:
  // Every call answers the same fresh state; what configure or control is given is not kept.
  QCoro::Task<voice::SystemTTSState> inspect() override { co_return state(); }
  QCoro::Task<voice::SystemTTSState> configure(voice::SystemTTSConfiguration) override { co_return state(); }
  QCoro::Task<voice::SystemTTSState> control(voice::SystemTTSControlAction) override { co_return state(); }
  core::async::Stream<voice::SystemTTSModelDownloadProgress> downloadModel(QString) override {
    return core::async::BroadcastStream<voice::SystemTTSModelDownloadProgress>().stream();
  }
  core::async::Stream<voice::SystemTTSPlaybackEvent> watchPlayback(const core::connection::StreamKey&, QString,
                                                                   voice::SystemTTSPlaybackTarget) override {
    return core::async::BroadcastStream<voice::SystemTTSPlaybackEvent>().stream();
  }

 private:
  static voice::SystemTTSState state() {
    voice::SystemTTSState s;
    s.available = true;
    return s;
  }
};

struct ToolbarHarness {
  // The member order matters: the session's overrides point into services, so services is built
  // first and destroyed last, and the host goes before the container it is attached to.
  FakeToolbarServices services;
  ChatSession session;
  QWidget host;

  explicit ToolbarHarness(std::vector<core::state::Override> extra = {})
      : session(withServices(services, std::move(extra))) {
    core::state::attachScope(host, session.container);
    host.resize(1000, 700);
    host.show();
  }

  static std::vector<core::state::Override> withServices(FakeToolbarServices& s, std::vector<core::state::Override> extra) {
    extra.insert(extra.begin(), chatToolbarServicesProvider.overrideWithValue(s.services()));
    // Converted to a pointer to the interface, so that the override holds the gateway type and not
    // the concrete fake.
    extra.push_back(voice::systemTTSGatewayProvider.overrideWithValue(
        std::shared_ptr<voice::SystemTTSGateway>(std::make_shared<QuietTTS>())));
    extra.push_back(
        voice::systemTTSPlaybackTargetProvider.overrideWithValue(std::optional<voice::SystemTTSPlaybackTarget>()));
    return extra;
  }

  // Opens p1 on thread t1 (version 7), loaded and empty, listed for the menu.
  void openThread(ChatProject base = {}, QList<ChatMessage> messages = {}) {
    // The stored page and both thread lists are filled before the session opens, so that loading
    // finds them.
    StoredMessagePage page;
    for (const auto& m : messages) page.messages.append(stored(m));
    session.fakes.threads->pages.insert("t1", {page});
    session.fakes.threads->userThreads.insert("p1", {ChatThread{.threadId = "t1", .projectId = "p1", .isUserThread = true, .version = 7}});
    // The same version as in the session's own list above; a change made through the menu on this
    // thread should therefore be recorded with version 7.
    services.threads = {ToolbarThread{.threadId = "t1", .version = 7}};
    session.open("p1", "t1");
    // Overwrites whatever ids the caller set, so base serves only to supply the project's other
    // fields.
    base.id = "p1";
    base.threadId = "t1";
    session.container.read(currentProjectProvider.notifier()).setProject(base);
    spin();
  }

  // Settling the session and handling Qt events can each give the other new work, so they
  // alternate for a fixed six rounds. Work that needs a longer chain takes another call.
  void spin() {
    for (int i = 0; i < 6; ++i) {
      session.settle();
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  // The dialog shown over the host, newest first; null when none is shown.
  core::widgets::ResponsiveDialog* dialog(const QString& objectName = {}) {
    // Only descendants of the host are searched, so a dialog must be parented somewhere beneath
    // it. Hidden ones are skipped, as a closed dialog may still exist as a child.
    const auto dialogs = host.findChildren<core::widgets::ResponsiveDialog*>();
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it) {
      if ((*it)->isVisible() && (objectName.isEmpty() || (*it)->objectName() == objectName)) return *it;
    }
    return nullptr;
  }
  // Clicks the first match that a user could click and reports false if there is none, so the
  // result is worth checking. It returns right after spinning because the click may have destroyed
  // the other buttons in the list.
  bool press(const QString& objectName) {
    for (auto* button : host.findChildren<QAbstractButton*>(objectName)) {
      if (button->isVisible() && button->isEnabled()) {
        button->click();
        spin();
        return true;
      }
    }
    return false;
  }

  // Reads the current value without clearing it, so an event from an earlier step can be what
  // comes back.
  std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return session.container.read(core::feedback::appFeedbackProvider);
  }
};

}  // namespace features::agent::testing
