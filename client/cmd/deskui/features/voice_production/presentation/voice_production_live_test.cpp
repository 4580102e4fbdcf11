// The chapter editor on the wire: the real wrappers against the fake node agent serving the demo's
// voice production answers, so that a quick insert and a batch assignment are read back from the
// node agent's own lines, and a synthesis brings audio that the chapter can play.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/voice_production/data/services/voice_production_editor_service.h"
#include "features/voice_production/data/services/voice_production_grpc_service.h"
#include "features/voice_production/data/services/voice_production_project_service.h"
#include "features/voice_production/data/services/voice_production_synthesis_service.h"
#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/editor/quick_insert_bar.h"
#include "features/voice_production/presentation/widgets/role_autocomplete.h"
#include "testing/render_gallery.h"
#include "testing/scripted_node_agent.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace features::voice_production {
namespace {

// Notes the paths it is given and reports no end of a file, so a chapter started with it stays on
// its first line.
class SilentPlayer final : public ChapterAudioPlayer {
 public:
  explicit SilentPlayer(QStringList* played) : played_(played) {}
  void play(const QString& path) override { played_->append(path); }
  void stop() override {}

 private:
  // Belongs to the test, which declares it before the container that makes the player.
  QStringList* played_;
};

// Adds nothing to its base; it names the suite, while startAgent and the connector come from the
// base.
class VoiceProductionLive : public deskui_testing::ScriptedNodeAgentTest {};

// Walks one chapter through insert, assignment, synthesis and playback. The steps build on each
// other: the assignment uses the fourth line made by the insert, and the playback needs the audio
// of all four.
TEST_F(VoiceProductionLive, TheEditorsChangesComeBackFromTheNodeAgent) {
  const auto fragment = QJsonDocument::fromJson(
      QByteArray::fromStdString(deskui_testing::demoFragmentScenario(QStringLiteral(VOICE_PRODUCTION_DEMO_FRAGMENT)).toStdString()));
  // A copy of the fragment's object, so the entry replaced below changes the methods of this test
  // alone.
  auto methods = fragment.object().value(QStringLiteral("methods")).toObject();
  // The demo synthesises a line at a time; here it goes fast.
  const QString synthesize = QStringLiteral("/vantrel.facade.voice_production.VoiceProductionSynthesisService/SynthesizeAll");
  // Inserting under a key that exists replaces its value: the demo's answer for this method gives
  // way to a live one, and the other methods stay as they are.
  methods.insert(synthesize, QJsonArray{QJsonObject{{QStringLiteral("live"), QStringLiteral("voice_production")},
                                                    {QStringLiteral("options"), QJsonObject{{QStringLiteral("synthesisLineMs"), 5}}}}});
  // A fatal assertion inside startAgent would return from that function alone; the wrapper ends
  // this test as well, before the connector is used.
  ASSERT_NO_FATAL_FAILURE(startAgent(methods));
  // The three services, the gateway built on them and the list of played paths are declared before
  // the container, which holds a pointer or a reference to them and so has to go first.
  VoiceProductionProjectService projects(*connector);
  VoiceProductionEditorService editor(*connector);
  VoiceProductionSynthesisService synthesis(*connector);
  VoiceProductionGrpcService gateway(projects, editor, synthesis);
  QStringList played;
  core::state::ProviderContainer container(
      {voiceProductionGatewayProvider.overrideWithValue(static_cast<VoiceProductionGateway*>(&gateway)),
       ttsWorkerRunningProvider.overrideWithValue(false), core::connection::isConnectedProvider.overrideWithValue(true),
       identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
       chapterAudioPlayerFactoryProvider.overrideWithValue(std::function<std::unique_ptr<ChapterAudioPlayer>()>(
           [&played] { return std::make_unique<SilentPlayer>(&played); }))});
  core::async::blockingWait(container.read(projectListProvider.notifier()).load());
  // The demo's own projects, read through the real services: this tells early whether the wire
  // works at all.
  ASSERT_EQ(container.read(projectListProvider).projects.size(), 5);

  QWidget host;
  host.resize(1000, 700);
  auto* column = new QVBoxLayout(&host);
  // The container is attached before the page is made as a child of the host, so that the page
  // finds it through its parent.
  core::state::attachScope(host, container);
  auto* page = new ChapterEditorPage(QStringLiteral("vp-demo-hlm"), QStringLiteral("hlm-2"), QStringLiteral("第二回"), &host);
  column->addWidget(page);
  host.show();
  // Reads the list anew at each call; the conditions below would otherwise wait on an old copy.
  const auto lines = [&] { return container.read(lineListProvider).lines; };
  deskui_testing::settle([&] { return lines().size() == 3; });
  // Repeats the condition as an assertion, since settle may stop waiting without it being met. The
  // same pair follows each step below.
  ASSERT_EQ(lines().size(), 3);

  page->setQuickInsertShown(true);
  // The bar is looked up only after it has been made; the pointer is null while quick insert is
  // not shown.
  deskui_testing::settle([&] { return page->quickInsertBar() != nullptr; });
  ASSERT_NE(page->quickInsertBar(), nullptr);
  page->quickInsertBar()->role->setText(QStringLiteral("袭人"));
  // The blanks around the text are on purpose: the line read back must come without them.
  core::async::blockingWait(page->quickInsertBar()->submit(QStringLiteral("  二爷回来了。 ")));
  deskui_testing::settle([&] { return lines().size() == 4; });
  ASSERT_EQ(lines().size(), 4);
  EXPECT_EQ(lines().last().role, QStringLiteral("袭人"));
  EXPECT_EQ(lines().last().text, QStringLiteral("二爷回来了。"));
  // The chapter held three lines, so a line put after the last one has sequence 4.
  EXPECT_EQ(lines().last().sequence, 4);

  // Picks the first line and the one just inserted, leaving two in between that the assignment
  // must not touch.
  page->setSelected(lines().at(0).id, true);
  page->setSelected(lines().at(3).id, true);
  core::async::blockingWait(page->batchAssign(QStringLiteral("贾母")));
  deskui_testing::settle([&] { return lines().at(0).role == QStringLiteral("贾母"); });
  EXPECT_EQ(lines().at(0).role, QStringLiteral("贾母"));
  EXPECT_EQ(lines().at(3).role, QStringLiteral("贾母"));
  // A line that was not selected keeps the role it had.
  EXPECT_EQ(lines().at(1).role, QStringLiteral("贾宝玉"));

  // Synthesis writes the audio; the chapter then plays its lines in order, from real files.
  (void)core::async::blockingWait(gateway.synthesizeAll(QStringLiteral("vp-demo-hlm"), QString()));
  // Done once every line has its audio: the demo's chapter may hold some already, and the project's
  // status may not have turned to synthesizing yet when first asked.
  const auto allVoiced = [&] {
    // One copy for both iterators: calling lines() twice would take the begin and the end from two
    // different temporary lists.
    const auto all = lines();
    // The size is part of the condition because all_of is true for an empty list.
    return all.size() == 4 && std::all_of(all.begin(), all.end(), [](const auto& line) { return line.hasAudio(); });
  };
  // Gives the synthesis at most 20 seconds; the assertion after the loop tells which way it ended.
  QElapsedTimer waited;
  waited.start();
  while (!allVoiced() && waited.elapsed() < 20000) {
    // The lines in the container change when the chapter is read again, so each turn asks for them
    // before looking.
    page->reload();
    deskui_testing::runEvents(5, 20);
    // The events have been run just before, because this sleep blocks the thread and nothing is
    // handled during it.
    QThread::msleep(20);
  }
  ASSERT_TRUE(allVoiced());
  ASSERT_TRUE(page->playButton()->isEnabled());
  page->toggleChapterPlay();
  deskui_testing::settle([&] { return !played.isEmpty(); });
  // One path although four lines are queued: the silent player does not report the end of the
  // first file.
  ASSERT_EQ(played.size(), 1);
  // The node agent named a real file on disk, not just a path in an answer.
  EXPECT_TRUE(QFileInfo(played.first()).isFile()) << played.first().toStdString();
  EXPECT_EQ(container.read(chapterAudioProvider).playlist.size(), 4);
}

}  // namespace
}  // namespace features::voice_production
