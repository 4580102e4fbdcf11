// The pages that stream data, each over fakes with its data in place: the user scrolls, puts the
// keyboard focus on a control in sight, and the next piece of data arrives. The same control keeps
// the focus and the list stays where the user scrolled it.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/state/consumer.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_message_list.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_demo.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_fixture.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/presentation/knowledge_base_detail_widget.h"
#include "features/knowledge/bases/testing/fake_kb_file_gateway.h"
#include "features/knowledge/bases/testing/fake_kb_ingest_gateway.h"
#include "features/knowledge/bases/testing/fake_knowledge_base_gateway.h"
#include "features/knowledge/bases/testing/kb_screen_support.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/presentation/pages/peers/lan_peers_page.h"
#include "features/lan/presentation/pages/peers/peer_directory_list.h"
#include "features/lan/testing/fake_lan_gateways.h"
#include "features/plugins/presentation/installed_plugins_tab.h"
#include "features/plugins/testing/plugin_test_scope.h"
#include "features/task_monitor/presentation/task_monitor_page.h"
#include "features/task_monitor/testing/fake_unified_task_gateway.h"
#include "features/task_monitor/testing/task_builders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Several rounds, because handling one event often posts the next: a state change asks for a
// rebuild, the rebuild for a layout. Deferred deletions are sent by hand, since processEvents()
// outside a running event loop leaves them waiting; a replaced widget would then live on and the
// test's QPointers would not notice.
void spin() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The first widget of the kind under root, shown and in sight, that the test accepts.
template <class W>
W* firstInSight(QWidget* root, const std::function<bool(W*)>& accept) {
  for (auto* w : root->findChildren<W*>()) {
    // isVisible() is true as well for a widget scrolled out of its area; only an empty visible
    // region tells that it is clipped away.
    if (w->isVisible() && !w->visibleRegion().isEmpty() && accept(w)) return w;
  }
  return nullptr;
}

// As the user drags the slider.
void dragTo(QScrollBar* bar, int position) {
  // Holding the slider down makes the bar send the pressed, moved and released signals of a real
  // drag, which a plain setValue() would not. The position is kept within the bar's range.
  bar->setSliderDown(true);
  bar->setSliderPosition(position);
  bar->setSliderDown(false);
}

// Passes a missing area on as a null bar, which the test reports with its own check instead of
// crashing here.
QScrollBar* barOf(QAbstractScrollArea* area) { return area != nullptr ? area->verticalScrollBar() : nullptr; }

// The theme is set on the host, so it reaches the page put inside it without touching the
// process-wide themes.
void lightTheme(QWidget* host) {
  core::theme::ThemeScope::set(host, std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                         core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
}

// One page with its data shown; the test scrolls, focuses, pushes and looks.
class StreamingPage {
 public:
  // The test deletes the pages through this base type.
  virtual ~StreamingPage() = default;
  // Null when the page has no such list, which ends the test.
  virtual QScrollBar* scrollBar() = 0;
  // A control the user can be on, in sight once scrolled.
  virtual QWidget* focusTarget() = 0;
  // Only sends the data; the test lets the page settle afterwards.
  virtual void pushUpdate() = 0;
  // The pushed data is on screen (the update reached the page).
  virtual bool showsUpdate() = 0;
  // Enough for pages that need nothing but events. Pages on a fake clock or with a harness of
  // their own move those along as well.
  virtual void settle() { spin(); }

  QWidget host;

 protected:
  // Gives the host its theme and a fixed size before the page is added, so the page is laid out
  // once at the size where its list has to scroll.
  QVBoxLayout* mount(QSize size) {
    lightTheme(&host);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    host.resize(size);
    return column;
  }
  void show() {
    host.show();
    // Qt gives the keyboard focus only within the active window; without this
    // QApplication::focusWidget() could stay null.
    QApplication::setActiveWindow(&host);
    // show() is called from the body of a derived constructor, where the virtual call already
    // reaches that class's settle() and its members are built.
    settle();
  }
};

// ---- The import progress of a knowledge base, above its files ----

namespace kb = features::knowledge_base;

class ImportProgress final : public StreamingPage {
 public:
  // The overrides use the three fakes, which can be relied on in this list because they are
  // declared above the container.
  ImportProgress()
      : container({kb::knowledgeBaseGatewayProvider.overrideWithValue(std::static_pointer_cast<kb::KnowledgeBaseGateway>(bases)),
                   kb::kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<kb::KBFileGateway>(files)),
                   kb::kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<kb::KBIngestGateway>(ingest))}) {
    kb::KnowledgeBase base;
    base.id = QStringLiteral("a");
    base.name = QStringLiteral("Handbook");
    bases->bases = {base};
    kb::FileListResult listing;
    // The names are padded to two digits, f00 to f39, so that sorting by name keeps the numbers in
    // order. Forty rows are more than the 660 pixels of the host can show.
    for (int i = 0; i < 40; ++i) listing.files.append(kb::testing::fileNamed(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))));
    listing.stats.totalCount = 40;
    files->pages = {listing};
    // The batch this session submitted: its cancel is offered.
    container.read(kb::activeIngestBatchIdProvider(base.id).notifier()).setState(QStringLiteral("batch-1"));
    core::state::attachScope(host, container);
    auto* column = mount({1000, 660});
    column->addWidget(new kb::KnowledgeBaseDetailWidget(base, &host));
    show();
    // The first progress is sent once the page is on screen, so that the cancel button exists
    // before the test looks for it and the later push changes a panel already there.
    ingest->progress.add(progress(40));
    settle();
  }
  QScrollBar* scrollBar() override { return barOf(host.findChild<QScrollArea*>(QStringLiteral("kb_file_scroll"))); }
  // The button belongs to the progress above the files, not to a row, so it is looked up by name
  // wherever the list is scrolled.
  QWidget* focusTarget() override { return host.findChild<QWidget*>(QStringLiteral("knowledge-ingest-cancel")); }
  void pushUpdate() override { ingest->progress.add(progress(60)); }
  bool showsUpdate() override {
    auto* percent = host.findChild<QLabel*>(QStringLiteral("kb_ingest_percent"));
    // The page stood at 40% before, so this text can only come from the push.
    return percent != nullptr && percent->text() == QStringLiteral("60%");
  }
  void settle() override { kb::testing::spinFor(120); }

 private:
  static kb::IngestBatchProgress progress(int percent) {
    kb::IngestBatchProgress p;
    p.pendingCount = 2;
    p.processingCount = 1;
    // 40 gives 2 completed files and 60 gives 3, so the update moves a count along with the
    // percentage, while the active file stays f01.
    p.completedCount = percent / 20;
    p.progressPercent = percent;
    p.activeFiles = {kb::ActiveFileStatus{QStringLiteral("f01"), QStringLiteral("f01.pdf"), kb::IngestStatus::embedding, {}, {},
                                          static_cast<double>(percent)}};
    return p;
  }

  // The fakes have to stay above the container: members are initialised in the order they are
  // declared, and the container's overrides copy these pointers.
  std::shared_ptr<kb::testing::FakeKnowledgeBaseGateway> bases = std::make_shared<kb::testing::FakeKnowledgeBaseGateway>();
  std::shared_ptr<kb::testing::FakeKBFileGateway> files = std::make_shared<kb::testing::FakeKBFileGateway>();
  std::shared_ptr<kb::testing::FakeKBIngestGateway> ingest = std::make_shared<kb::testing::FakeKBIngestGateway>();
  core::state::ProviderContainer container;
};

// ---- The chat: an answer streams while the user reads further up ----

namespace conversation = features::agent::conversation;

class Chat final : public StreamingPage {
 public:
  Chat() {
    QList<features::agent::ChatMessage> messages;
    for (int i = 0; i < 40; ++i) {
      const QString id = QStringLiteral("m%1").arg(i);
      // Even numbers are questions and odd ones answers: m0 asks, m1 answers, up to m39.
      messages.append(i % 2 ? features::agent::testing::answer(id, QStringLiteral("Answer %1 with a few words of text.").arg(i))
                            : features::agent::testing::question(id, QStringLiteral("Question %1").arg(i)));
    }
    // Stored before the thread is opened further down, which is when the chat shows it.
    session.storeThread(QStringLiteral("t1"), messages);
    core::state::attachScope(host, session.chat.container);
    auto* column = mount({900, 660});
    list = new conversation::ChatMessageList(&host);
    column->addWidget(list);
    show();
    session.chat.open(QStringLiteral("p1"), QStringLiteral("t1"));
    settle();
    (void)session.chat.list().sendMessage(QStringLiteral("Next question"));
    settle();
    // The answer has begun before the test scrolls, so the later push lengthens a message that is
    // there already instead of bringing a new one.
    session.chat.fakes.runs->nextRun.push(features::agent::testing::eventOf(features::agent::StreamPhase::llmDelta,
                                                                            QStringLiteral("The answer starts")));
    settle();
  }
  // The answer is still open when the test is done. A destructor's body runs before the members
  // are destroyed, so the stream ends while the session still exists.
  ~Chat() override { session.chat.fakes.runs->nextRun.end(); }
  QScrollBar* scrollBar() override { return list->timeline()->verticalScrollBar(); }
  QWidget* focusTarget() override {
    // The buttons for copying a message repeat from row to row; the first one in sight after the
    // scroll is taken.
    return firstInSight<QAbstractButton>(list->timeline(), [](QAbstractButton* b) {
      return b->accessibleName() == QString::fromUtf8("复制");
    });
  }
  void pushUpdate() override {
    session.chat.fakes.runs->nextRun.push(
        features::agent::testing::eventOf(features::agent::StreamPhase::llmDelta, QStringLiteral(" and goes on")));
  }
  bool showsUpdate() override {
    const auto shown = session.chat.messages();
    // The last message then reads "The answer starts and goes on". This looks at the chat's state,
    // not at the drawn bubble.
    return !shown.isEmpty() && shown.last().content.endsWith(QStringLiteral("goes on"));
  }
  // Also until every bubble's text is read: a read that comes in late re-measures its row, and one
  // above the viewport moves the bar to keep the reader's place, which is no effect of an update.
  void settle() override {
    // The limit runs on real time, since the chat's own clock moves by 100 ms a round however long
    // that takes. After 20 s the loop gives up, so a read that never ends cannot hang the test.
    QElapsedTimer waited;
    waited.start();
    do {
      session.chat.advance(100ms);
      session.pump();
    } while (conversation::testing::rowsReading(*list->timeline()) && waited.elapsed() < 20000);
  }

 private:
  conversation::testing::ConversationSession session;
  conversation::ChatMessageList* list = nullptr;
};

// ---- The run workspace during a live run: its context window and timing change on every refresh ----

namespace rw = features::agent::run_workspace;

class RunWorkspaceLive final : public StreamingPage {
 public:
  // toggle: the header the keyboard is on.
  explicit RunWorkspaceLive(QString toggle) : toggle_(std::move(toggle)) {
    // The demo run is in place before the panel is built, and it has to bring a context window and
    // a timing, because pushUpdate() writes into both without asking.
    rw::testing::fillDemoRun(*harness.data, harness.session.clock.now());
    core::state::attachScope(host, harness.session.container);
    auto* column = mount({480, 560});
    panel = new rw::RunWorkspacePanel(&host);
    column->addWidget(panel);
    show();
    harness.follow();
  }
  QScrollBar* scrollBar() override {
    return barOf(panel->findChild<QScrollArea*>(QStringLiteral("llm-run-workspace-content")));
  }
  QWidget* focusTarget() override {
    auto* target = panel->findChild<QWidget*>(toggle_);
    // Remembers the header's name as it was before the update. showsUpdate() compares with it, so
    // this has to be called before pushUpdate(); with nothing remembered the answer there is
    // false.
    if (target != nullptr) shownBefore = target->accessibleName();
    return target;
  }
  // The next refresh of the run: more of the window used, more time spent.
  void pushUpdate() override {
    auto& workspace = harness.data->workspace;
    // One refresh changes the context window and the timing together, so the same push serves both
    // headers this page is built for.
    workspace.contextWindow->estimatedHistoryTokens += 4096;
    workspace.run->executionTiming->totalDurationMs += 1000;
    workspace.run->executionTiming->toolBlockingMs += 1000;
    harness.reload();
  }
  bool showsUpdate() override {
    // Looks the header up again by name, so the answer concerns the data alone: a header built
    // anew would pass here, and the test's own pointer tells whether the old one survived.
    auto* target = panel->findChild<QWidget*>(toggle_);
    return target != nullptr && !shownBefore.isEmpty() && target->accessibleName() != shownBefore;
  }
  void settle() override {
    // The harness goes first, as the widget events spin() handles come from what it delivers.
    harness.settle();
    spin();
  }

 private:
  // The object name of the header that takes the focus; the test builds this page once for each of
  // two headers.
  QString toggle_;
  QString shownBefore;
  rw::testing::RunWorkspaceHarness harness;
  rw::RunWorkspacePanel* panel = nullptr;
};

// ---- The task monitor's running tasks ----

namespace tm = features::task_monitor;

class TaskMonitor final : public StreamingPage {
 public:
  TaskMonitor()
      : container({tm::unifiedTaskGatewayProvider.overrideWithValue(std::shared_ptr<tm::UnifiedTaskGateway>(gateway)),
                   tm::taskRandomSourceProvider.overrideWithValue(
                       std::shared_ptr<tm::TaskRandomSource>(std::make_shared<tm::testing::FixedRandom>(0.0))),
                   features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1"))}) {
    core::state::attachScope(host, container);
    // Listening comes before the tasks are sent, so that there is somebody to receive them. The
    // callback is empty because only the subscription matters; it is kept in a member to last as
    // long as the page.
    follow = container.listen(tm::unifiedTaskMapProvider, [](const tm::TaskMap&) {});
    core::async::drainEvents();
    // Thirty tasks, t0 to t29, each with a number of its own, to overfill the host's 660 pixels.
    for (int i = 0; i < 30; ++i) {
      gateway->latest().add(tm::testing::eventOf(tm::testing::task(QStringLiteral("t%1").arg(i), tm::MonitorTaskStatus::processing,
                                                                   tm::TaskCategory::other, i)));
    }
    auto* column = mount({1000, 660});
    column->addWidget(new tm::TaskMonitorPage(std::nullopt, 0, &host));
    show();
  }
  QScrollBar* scrollBar() override {
    // The list of the open tab: the area that holds the rows.
    auto* tile = host.findChild<QWidget*>(QStringLiteral("task_tile_t0"));
    // Climbs from a row known to exist to the nearest scroll area around it, which finds the right
    // list even if the page has other areas. Without the t0 row the loop does not run and the
    // answer is null.
    for (QWidget* at = tile; at != nullptr; at = at->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(at)) return area->verticalScrollBar();
    }
    return nullptr;
  }
  QWidget* focusTarget() override {
    // Each row has its own cancel button, so the start of the name is compared and whichever row
    // is in sight serves.
    return firstInSight<QAbstractButton>(&host, [](QAbstractButton* b) { return b->objectName().startsWith("task_cancel_"); });
  }
  void pushUpdate() override {
    // t3 keeps its id, state and number, so only its progress differs: an existing row changes
    // while another arrives.
    auto moved = tm::testing::task(QStringLiteral("t3"), tm::MonitorTaskStatus::processing, tm::TaskCategory::other, 3);
    moved.progress = 64;
    gateway->latest().add(tm::testing::eventOf(moved));
    // 99 lies beyond the 0 to 29 in use. The tile of this task is what showsUpdate() waits for.
    gateway->latest().add(
        tm::testing::eventOf(tm::testing::task(QStringLiteral("new"), tm::MonitorTaskStatus::processing, tm::TaskCategory::other, 99)));
  }
  bool showsUpdate() override { return host.findChild<QWidget*>(QStringLiteral("task_tile_new")) != nullptr; }
  void settle() override {
    // Four steps of 100 ms instead of one of 400: a timer started by the events of one step can
    // run out in a later one.
    for (int i = 0; i < 4; ++i) {
      clock.advance(core::async::Duration(100));
      spin();
    }
  }

 private:
  core::async::FakeClock clock;
  // Above the container, so that the container is built and destroyed while the fake clock is in
  // force.
  core::async::ScopedClockOverride useClock{clock};
  std::shared_ptr<tm::testing::FakeUnifiedTaskGateway> gateway = std::make_shared<tm::testing::FakeUnifiedTaskGateway>();
  core::state::ProviderContainer container;
  // Declared last and so destroyed first, while the container it listens to still exists.
  core::state::ProviderSubscription follow;
};

// ---- The installed plugins and their live run status ----

namespace pm = features::plugin_manager;

// The private base brings the gateway and the container; being a base, it is ready before the
// constructor's body fills the gateway.
class PluginStatus final : public StreamingPage, private pm::testing::PluginTestScope {
 public:
  PluginStatus() {
    // One ASR plugin, whose status will change, and nine TTS plugins to fill the list and hold the
    // focus.
    QList<pm::ListedInstalledPlugin> listed{
        {pm::testing::installedPlugin("asr", pm::WorkerType::WORKER_TYPE_ASR, pm::PluginRunStatus::stopped), true}};
    for (int i = 0; i < 9; ++i) {
      listed.append({pm::testing::installedPlugin(QStringLiteral("tts%1").arg(i), pm::WorkerType::WORKER_TYPE_TTS,
                                                  pm::PluginRunStatus::stopped),
                     true});
    }
    gateway->installed = listed;
    core::state::attachScope(host, container);
    auto* column = mount({560, 420});
    tab = new pm::InstalledPluginsTab({}, {}, &host);
    column->addWidget(tab);
    show();
  }
  QScrollBar* scrollBar() override { return barOf(tab->findChild<QScrollArea*>()); }
  QWidget* focusTarget() override {
    // Only TTS cards are accepted: the start control of the ASR card may rightly change when its
    // plugin connects, so it could not stand for a control the update should leave alone.
    return firstInSight<QAbstractButton>(tab, [](QAbstractButton* b) { return b->objectName().startsWith("plugin_control_start_tts"); });
  }
  // The first event of a worker type also reloads the installed list.
  void pushUpdate() override {
    // A failed ASSERT leaves only this function. The test goes on and then also reports that the
    // update did not show.
    ASSERT_FALSE(gateway->watches.empty());
    gateway->watches.back()->add(pm::PluginStatusChange{pm::WorkerType::WORKER_TYPE_ASR, pm::PluginRunStatus::connected, true});
  }
  bool showsUpdate() override {
    // Searches by plugin id and asks the tab for its cards anew, since the reload may have changed
    // them. A missing card counts as not updated.
    for (auto* card : tab->cards()) {
      if (card->plugin().info.pluginId == QStringLiteral("asr")) return card->effectiveStatus() == pm::PluginRunStatus::connected;
    }
    return false;
  }
  void settle() override {
    for (int i = 0; i < 4; ++i) {
      // The base has to be named: a plain settle() would call this method again without end.
      PluginTestScope::settle();
      QApplication::processEvents();
    }
  }

 private:
  pm::InstalledPluginsTab* tab = nullptr;
};

// ---- The LAN peers ----

namespace lan = features::lan_sharing;

// Answers with an enabled channel that has a password. Changes are accepted but not kept, so
// getConfig() gives the same answer afterwards.
class ChannelOn final : public features::lan::LanGlobalConfigGateway {
 public:
  QCoro::Task<features::lan::LanGlobalConfig> getConfig() override {
    features::lan::LanGlobalConfig config;
    config.enabled = true;
    config.hasPassword = true;
    co_return config;
  }
  QCoro::Task<void> updateSwitch(QString, bool) override { co_return; }
  QCoro::Task<void> setPassword(QString) override { co_return; }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }
};

// Gives the same policy for whatever space is asked, and hands a changed policy back without
// storing it.
class OpenPolicy final : public lan::SpacePolicyGateway {
 public:
  QCoro::Task<lan::SpaceCapabilityPolicy> getPolicy(QString spaceId) override {
    // The flags are filled in by position, so a change in the order of the struct's fields changes
    // what this says without a compile error.
    co_return lan::SpaceCapabilityPolicy{spaceId, true, true, true, false, true, false};
  }
  QCoro::Task<lan::SpaceCapabilityPolicy> setPolicy(lan::SpaceCapabilityPolicy policy) override { co_return policy; }
};

class LanPeers final : public StreamingPage {
 public:
  LanPeers()
      : container({features::lan::lanGlobalConfigServiceProvider.overrideWithValue(
                       std::shared_ptr<features::lan::LanGlobalConfigGateway>(std::make_shared<ChannelOn>())),
                   lan::lanNodesServiceProvider.overrideWithValue(lan::testing::shared<lan::LanNodesGateway>(nodes)),
                   lan::spacePolicyServiceProvider.overrideWithValue(
                       std::shared_ptr<lan::SpacePolicyGateway>(std::make_shared<OpenPolicy>())),
                   lan::p2pMonitorServiceProvider.overrideWithValue(lan::testing::shared<lan::P2PMonitorGateway>(monitor)),
                   features::auth::isLoggedInProvider.overrideWithValue(true),
                   features::identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public"))}) {
    for (int i = 0; i < 30; ++i) peers.append(lan::testing::testPeer(QStringLiteral("p%1").arg(i), QStringLiteral("Peer %1").arg(i)));
    nodes.listing.ready = peers;
    // The answer is made from the peers list as it stands when the query runs, so changes made by
    // pushUpdate() are in the next one. The query's own conditions are ignored: the full list and
    // its size come back. The object is passed as a parameter, not captured, so it lives in the
    // coroutine's frame.
    nodes.queryAnswer = core::async::bindFrame(
        [](auto* self, const lan::LanPeerQuery&) -> QCoro::Task<lan::LanPeerQueryResult> {
          lan::LanPeerQueryResult result;
          for (const auto& peer : self->peers) result.items.append(lan::LanPeerListItem{peer});
          result.totalCount = static_cast<int>(self->peers.size());
          co_return result;
        },
        this);
    // The scope goes on the host before the page is built inside it, so the page finds the
    // overridden providers.
    core::state::attachScope(host, container);
    auto* column = mount({1040, 750});
    page = new lan::LanPeersPage(&host);
    column->addWidget(page);
    show();
    // last() needs a stream, and there is one only if the page has started to watch; hence the
    // check.
    if (!nodes.streams.sources.empty()) nodes.streams.last().add(lan::LanPeerEvent{lan::LanPeerEventType::snapshot, peers});
    settle();
  }
  QScrollBar* scrollBar() override { return barOf(page->findChild<QScrollArea*>(QStringLiteral("lan_peer_directory_body"))); }
  QWidget* focusTarget() override {
    return firstInSight<QWidget>(page->directory(), [](QWidget* w) {
      // The focus policy is asked too, because a widget that takes no focus would fail the test
      // before any update was sent.
      return w->objectName() == QStringLiteral("lan_peer_info") && w->focusPolicy() != Qt::NoFocus;
    });
  }
  void pushUpdate() override {
    auto newcomer = lan::testing::testPeer(QStringLiteral("p-new"), QStringLiteral("Newcomer"));
    // Put in the middle, not at the end: p10 and those after it move down one place, which is the
    // case where a list could lose its scroll position or its focus.
    peers.insert(10, newcomer);
    // Index 3 lies before the insertion, so this is still p3. The event below names only the
    // newcomer; this change can reach the page only through a new query.
    peers[3].online = false;
    nodes.streams.last().add(lan::LanPeerEvent{lan::LanPeerEventType::online, {newcomer}});
  }
  bool showsUpdate() override {
    auto* status = page->findChild<QLabel*>(QStringLiteral("lan_status_text"));
    // 30 peers and the newcomer make 31.
    return status != nullptr && status->text().contains(QStringLiteral("31"));
  }
  void settle() override {
    for (int i = 0; i < 4; ++i) {
      // A step of zero releases only what is due already, so no time passes for the page while it
      // settles.
      clock.advance(core::async::Duration(0));
      spin();
    }
  }

 private:
  core::async::FakeClock clock;
  // As in the task monitor, the override stands above the container so that it is lifted after the
  // container is gone.
  core::async::ScopedClockOverride useClock{clock};
  lan::testing::FakeLanNodesGateway nodes;
  lan::testing::FakeP2PMonitorGateway monitor;
  QList<lan::LanPeerInfo> peers;
  core::state::ProviderContainer container;
  lan::LanPeersPage* page = nullptr;
};

// Gives every page class a function of one and the same type, so the table can hold plain function
// pointers and a page is built only when its turn comes.
template <class Page>
std::unique_ptr<StreamingPage> make() {
  return std::make_unique<Page>();
}

TEST(StreamingPages, TheFocusedControlAndTheScrollSurviveADataUpdate) {
  // The two entries whose constructor takes an argument use lambdas without captures, which
  // convert to the same function pointer type.
  const struct {
    const char* name;
    std::unique_ptr<StreamingPage> (*build)();
  } pages[] = {
      {"import progress", make<ImportProgress>}, {"chat", make<Chat>}, {"task monitor", make<TaskMonitor>},
      {"plugin status", make<PluginStatus>},     {"LAN peers", make<LanPeers>},
      {"run workspace, context window",
       [] { return std::unique_ptr<StreamingPage>(new RunWorkspaceLive(QStringLiteral("llm_run_context_window"))); }},
      {"run workspace, timing",
       [] { return std::unique_ptr<StreamingPage>(new RunWorkspaceLive(QStringLiteral("llm_run_execution_timing"))); }},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    // Lives for one round of the loop: the page and any clock override it holds are gone before
    // the next one is built.
    auto page = p.build();
    // A QPointer turns null when its widget is deleted, which tells a list that was built anew
    // from one that merely moved.
    QPointer<QScrollBar> bar = page->scrollBar();
    ASSERT_NE(bar, nullptr);
    // A failed ASSERT ends the whole test, pages still to come included; the EXPECT checks further
    // down let them run.
    ASSERT_GT(bar->maximum(), 0) << "the list does not scroll";
    // The middle leaves room both ways: at the top, a list thrown back to 0 would look unmoved,
    // and at the bottom, so would one that follows new data. A maximum of 800 gives 400.
    dragTo(bar, bar->maximum() / 2);
    page->settle();
    // Read back after settling rather than taken as half the maximum, since the list may adjust
    // it. It is taken before the focus is set, so focusing must not move the list either.
    const int position = bar->value();
    // Asked after the scroll, because several pages choose the first control in sight.
    QPointer<QWidget> target = page->focusTarget();
    ASSERT_NE(target, nullptr);
    target->setFocus(Qt::TabFocusReason);
    page->settle();
    ASSERT_EQ(QApplication::focusWidget(), target.data());

    page->pushUpdate();
    page->settle();
    // Comes first because the checks below would pass just as well if nothing had arrived.
    EXPECT_TRUE(page->showsUpdate()) << "the update did not reach the page";
    // Needed beside the next check: with the control deleted and no focus anywhere, both sides
    // there would be null and equal.
    EXPECT_FALSE(target.isNull()) << "the focused control was deleted";
    EXPECT_EQ(QApplication::focusWidget(), target.data());
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_FALSE(bar.isNull()) << "the scrolled list was deleted";
    EXPECT_EQ(bar->value(), position);
  }
}

}  // namespace
