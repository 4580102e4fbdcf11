// Renders the task monitor (active tab with its group cards and sections, the finished tab, the
// task graph) offscreen from demo tasks, in Simplified Chinese and English, light and dark, to
// PNG files under the build tree (task_monitor_renders/), and checks what a screen reader meets.

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/responsive_dialog.h"
#include "features/task_monitor/presentation/task_graph_dialog.h"
#include "features/task_monitor/presentation/task_monitor_page.h"
#include "features/task_monitor/testing/task_map_fixture.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

namespace features::task_monitor {
namespace {

using testing::eventOf;
using testing::task;
using S = MonitorTaskStatus;
using C = TaskCategory;

using Panel = deskui_testing::RenderPanel;

// The tasks are dated back from the real clock, read once so that their ages fit together. Ids and
// file names are the same in both languages; only the titles that go through pick() differ.
QList<TaskEventInfo> demoEvents(bool english) {
  const auto pick = [english](const char* zh, const char* en) { return english ? QString::fromUtf8(en) : QString::fromUtf8(zh); };
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  QList<TaskEventInfo> out;
  // The age is in seconds before now, so a smaller one means a later task: 300 is five minutes
  // ago. A parent id places the task in that parent's group.
  auto named = [&](const QString& id, S status, C category, const QString& name, double progress, int age,
                   std::optional<QString> parent = {}) {
    auto t = task(id, status, category, now - age, std::move(parent));
    t.displayName = name;
    t.progress = progress;
    t.spaceId = "space-team";
    return t;
  };
  // Chosen so that the group has something to show: 38 of 96 chunks embedded.
  const KnowledgeBaseDetail kb{.chunkCount = 64, .embeddedCount = 38, .totalChunkCount = 96,
                               .knowledgeBaseName = pick("产品手册", "Product handbook")};
  out << eventOf(named("kb-import", S::processing, C::knowledgeBase, pick("导入 产品手册", "Import Product handbook"), 46, 300), kb);
  out << eventOf(named("split-1", S::completed, C::fileSplitting, "release-notes.pdf", 100, 290, "kb-import"));
  out << eventOf(named("embed-1", S::processing, C::embedding, "release-notes.pdf", 62, 280, "kb-import"));
  out << eventOf(named("ocr-1", S::queued, C::ocr, "scan-2026-03.png", 0, 270, "kb-import"));
  out << eventOf(named("file-1", S::processing, C::fileProcessing, "contract-v4.docx", 35, 200));
  auto retry = named("meet-1", S::retrying, C::meetingTranscription, pick("周会录音 03-12", "Weekly meeting 03-12"), 10, 180);
  retry.retryCount = 2;
  // Lies ahead of the real clock, so the row has a retry time to show; that time differs from run
  // to run, and so does the picture.
  retry.nextRetryAt = QDateTime::currentDateTime().addSecs(90);
  out << eventOf(retry);
  // Both downloads share this peer, while the upload below has a peer id without a name.
  const LanTransferDetail peer{.speedBytesPerSecond = 3400000, .peerId = QStringLiteral("peer-mac"),
                               .peerName = QStringLiteral("MacBook Pro")};
  out << eventOf(named("dl-1", S::processing, C::lanDownload, "dataset-part1.zip", 72, 120), peer);
  out << eventOf(named("dl-2", S::pending, C::lanDownload, "dataset-part2.zip", 0, 110), peer);
  out << eventOf(named("up-1", S::processing, C::lanUpload, "quarterly-slides.pptx", 18, 100),
                 LanTransferDetail{.speedBytesPerSecond = 820000, .peerId = QStringLiteral("peer-nas")});
  auto failed = named("ocr-9", S::failed, C::ocr, "invoice-scan.pdf", 40, 900);
  failed.documentFailureReason = DocumentFailureReason::encryptedFile;
  out << eventOf(failed);
  out << eventOf(named("done-1", S::completed, C::knowledgeBase, pick("导入 会议纪要", "Import Meeting notes"), 100, 1800));
  out << eventOf(named("done-2", S::cancelled, C::lanUpload, "home-backup.tar", 55, 2400));
  auto exhausted = named("done-3", S::retryExhausted, C::lanDownload, "team-video.mp4", 12, 3000);
  exhausted.errorType = TaskErrorType::transientNetwork;
  out << eventOf(exhausted);
  return out;
}

// Uses the ids of the demo tasks, with the import as root, two tasks in layer 1 and the embedding
// in layer 2.
TaskGraphInfo demoGraph(bool english) {
  TaskGraphInfo g;
  auto node = [](const QString& id, const QString& name, S status, C category, int layer, bool root = false) {
    TaskGraphNodeInfo n;
    n.task = task(id, status, category);
    n.task.displayName = name;
    n.layer = layer;
    n.isRoot = root;
    return n;
  };
  g.nodes = {node("kb-import", english ? QStringLiteral("Import Product handbook") : QString::fromUtf8("导入 产品手册"), S::processing, C::knowledgeBase, 0, true),
             node("split-1", "release-notes.pdf", S::completed, C::fileSplitting, 1),
             node("ocr-1", "scan-2026-03.png", S::queued, C::ocr, 1),
             node("embed-1", "release-notes.pdf", S::processing, C::embedding, 2)};
  // Index 3 is "embed-1", so the order of the list above matters. It depends on the finished split
  // and is marked as blocked by the queued "ocr-1".
  g.nodes[3].task.dependencyIds = {"split-1"};
  g.nodes[3].blockedDependencyIds = {"ocr-1"};
  g.edges = {{"kb-import", "split-1", TaskGraphEdgeType::parentChild},
             {"kb-import", "ocr-1", TaskGraphEdgeType::parentChild},
             {"split-1", "embed-1", TaskGraphEdgeType::dependency}};
  return g;
}

// Adds nothing to the fixture: scope, theme and host are built in the test, because they change
// from picture to picture.
class TaskMonitorRender : public testing::TaskMapFixture {};

TEST_F(TaskMonitorRender, PageTabsAndGraphInBothLanguagesAndThemes) {
  // Held in the fixture, so the map stays in use while pages come and go between the pictures.
  sub_ = container.listen(unifiedTaskMapProvider, [](const TaskMap&) {});
  core::async::drainEvents();
  QString loaded;
  for (const auto& look : deskui_testing::renderLooks()) {
    const bool english = look.language == core::i18n::LANGUAGE_EN_US;
    // The demo tasks and graph in the look's language, once for both its themes.
    if (look.tag != loaded) {
      loaded = look.tag;
      // Empties the map first, so that no title in the previous language is left among the new
      // ones.
      container.read(unifiedTaskMapProvider.notifier()).refresh();
      for (const auto& e : demoEvents(english)) send(e);
      advance(100);
      gateway->graph = demoGraph(english);
      // A graph is kept per root and space, and both stay the same here. Without dropping it, the
      // second language would show the first one's graph.
      container.invalidateFamily(taskGraphProvider.id());
    }
    // The default locale holds for the whole process, so it is set for each look and put back
    // after the loop.
    QLocale::setDefault(look.locale);
    // Shot 0 is the active tab, 1 the finished tab, and 2 the graph opened over the active tab.
    for (const int shot : {0, 1, 2}) {
      // Only the texts are replaced; tasks come from the shared container. Declared before the
      // host, the scope is destroyed after it and outlives the page.
      core::state::ProviderContainer scope(
          container,
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))});
      Panel host;
      core::theme::ThemeScope::set(&host, look.theme);
      core::state::attachScope(host, scope);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* page = new TaskMonitorPage(std::nullopt, shot == 1 ? 1 : 0);
      column->addWidget(page);
      host.resize(1100, 820);
      host.show();
      // Lets data, layout and painting settle without moving the test clock. The 10 limits each
      // pass over the Qt events to ten milliseconds.
      const auto spin = [this] {
        for (int i = 0; i < 6; ++i) {
          clock.advance(core::async::Duration(0));
          core::async::drainEvents();
          QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
      };
      spin();
      QWidget* dialog = nullptr;
      if (shot == 2) {
        dialog = showTaskGraphDialog(page, "kb-import", "space-team");
        spin();
      }
      const char* names[] = {"active", "finished", "graph"};
      // The dialog is null for the first two shots. The file name joins shot and look, as in
      // "task_monitor_graph_" followed by the look's suffix.
      deskui_testing::saveRender(host, dialog, QStringLiteral(TASK_MONITOR_RENDER_DIR),
                                 QStringLiteral("task_monitor_%1_%2").arg(QLatin1String(names[shot]), look.suffix),
                                 look.rules);
      if (dialog) {
        // The dialog belongs to this shot's page, so it is closed, and the closing handled, before
        // the host goes out of scope.
        dialog->close();
      }
      spin();
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::task_monitor
