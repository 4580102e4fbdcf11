// Renders the translation page offscreen from the demo run's own answers (the fake node agent
// serving scenarios/demo.d/translation.json), in Chinese and English, light and dark, to PNG files
// under the build tree (translation_renders/): the text tab with results and history, the LLM
// engine with a refusal, the narrow text tab, the file tab with a file in each state and its output
// settings, the saved-file dialog, the subtitle tab empty, translating, translated, partly translated
// and with unreadable timings, and the language detection tab. Every render passes the accessibility walk.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_page.h"
#include "features/translation/presentation/translation_pickers.h"
#include "testing/find_control.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace features::translation {
namespace {

using core::connection::testing::FakeNodeAgentProcess;
using deskui_testing::RenderLook;

// Method names are appended to this prefix to form the keys of the scenario's methods.
const QString kTranslationFacade = QStringLiteral("/vantrel.facade.translation.TranslationFacadeService/");

// The demo's answers, quicker paragraphs, a file the node agent reports as written, and one
// subtitle batch held.
QString translationRenderScenario() {
  // Qt's JSON objects are values, so each toObject() or toArray() gives a copy. Every level
  // changed below has to be inserted back into its parent, or the edit is lost.
  auto scenario = QJsonDocument::fromJson(deskui_testing::demoScenarioWith(QStringLiteral(TRANSLATION_DEMO_FRAGMENT)).toUtf8())
                      .object();
  auto methods = scenario.value(QStringLiteral("methods")).toObject();
  auto stream = methods.value(kTranslationFacade + QStringLiteral("TranslateFileStream")).toArray();
  // The demo's first stream entry is kept, with its paragraph delay set to 120 ms. The new array
  // further down holds this entry and the one for report.md, and replaces the demo's whole list.
  QJsonObject quick = stream.at(0).toObject();
  auto options = quick.value(QStringLiteral("options")).toObject();
  options.insert(QStringLiteral("paragraphDelayMs"), 120);
  quick.insert(QStringLiteral("options"), options);
  // Two messages make up the stream: one translated paragraph, then the end with the path of the
  // written file.
  const QJsonArray written{QJsonObject{{"message", QJsonObject{{"paragraphText", "Quarterly report, translated"}}}},
                           QJsonObject{{"message", QJsonObject{{"isDone", true}, {"outputPath", "/home/demo/Documents/translated/report.md"}}}}};
  // The entry for report.md stands ahead of the general one, so that the special answer is met
  // first.
  methods.insert(kTranslationFacade + QStringLiteral("TranslateFileStream"),
                 QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"fileName", "report.md"}}}}}, {"stream", written}},
                            quick});
  // The interview's second batch (cues 21 to 40) is held, so that its run can be shown midway.
  QJsonArray second;
  // These lines must match the text that srtOf() writes for cues 21 to 40 word for word, since the
  // request is matched by its texts. The long second cue falls in the first batch and does not
  // matter here.
  for (int i = 21; i <= 40; ++i) second.append(QStringLiteral("Line %1 of the interview.").arg(i));
  auto batch = methods.value(kTranslationFacade + QStringLiteral("TranslateBatch")).toArray();
  // 600000 ms is ten minutes, far longer than a render needs, so the run stands still after its
  // first batch.
  batch.prepend(QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"texts", second}}}}},
                            {"delayMs", 600000},
                            {"response", QJsonObject{}}});
  // The short file's batch comes back with only its first two cues translated.
  const QJsonArray partial{QStringLiteral("Welcome back."), QStringLiteral("Today we look at the release."),
                           QStringLiteral("First, the new sync engine."), QStringLiteral("Then, the questions.")};
  // Four texts are asked for and two results come back, which leaves cues 3 and 4 without a
  // translation.
  batch.prepend(QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"texts", partial}}}}},
                            {"response", QJsonObject{{"results", QJsonArray{QJsonObject{{"translatedText", "[..] Welcome back."}},
                                                                            QJsonObject{{"translatedText", "[..] Today we look at the release."}}}}}}});
  methods.insert(kTranslationFacade + QStringLiteral("TranslateBatch"), batch);
  // The last step of writing back: without it the scenario would still hold the demo's own
  // methods.
  scenario.insert(QStringLiteral("methods"), methods);
  return QString::fromUtf8(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
}

// The name and alias are read as UTF-8, the id as Latin-1. An empty alias is allowed.
agent::ProviderDetail renderProvider(const char* id, const char* name, const char* alias) {
  agent::ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  p.name = QString::fromUtf8(name);
  p.alias = QString::fromUtf8(alias);
  return p;
}

// Shares one fake node agent, one connector, one service and one temporary folder among the tests
// of the suite, as starting them is the slow part. Each screen gets a provider container of its
// own, so no translation state passes from one render to the next.
class TranslationRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Comes before a connector is made, so that this suite's connector starts from a reset
    // endpoint.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new FakeNodeAgentProcess;
    // A failed start returns from here at once, and the members below stay null.
    ASSERT_TRUE(agent->start(translationRenderScenario()));
    // The connector finds the agent through the files in its data folder, so the agent has to be
    // running first.
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    // The service is made only after the connector has finished initializing.
    core::async::blockingWait(connector->initialize());
    service = std::make_shared<TranslationFacadeGrpcService>(*connector);
    files = new QTemporaryDir;
  }
  static void TearDownTestSuite() {
    // Taken down in the reverse order of use: the service is built on the connector, and the
    // connector talks to the agent.
    service.reset();
    delete connector;
    delete agent;
    delete files;
  }
  // open() changes the default locale of the whole process, so it is put back after each test.
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // Writes a file into the shared folder and returns its path. The stream is closed when the
  // function ends, so the bytes are on disk before the caller uses the path. A name used twice
  // overwrites the earlier file.
  static QString file(const QString& name, const QByteArray& bytes) {
    const QString path = files->filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    return path;
  }

  // The members are destroyed from the last to the first, so the host and its page are gone before
  // the container that they read from. The host owns the page.
  struct Screen {
    std::unique_ptr<core::state::ProviderContainer> scope;
    std::unique_ptr<deskui_testing::RenderPanel> host;
    TranslationPage* page = nullptr;
  };

  // A translation page in a look, on the tab given, over its own state.
  static Screen open(const RenderLook& look, int tab, QSize size = {1180, 820}) {
    Screen screen;
    TranslationPickers pickers;
    // All three pickers answer as if the user had cancelled, so no native dialog can open and
    // block an offscreen run.
    pickers.pickFiles = [](QWidget*, const QStringList&, bool) { return QStringList(); };
    pickers.pickFolder = [](QWidget*, const QString&) -> std::optional<QString> { return std::nullopt; };
    pickers.pickSaveFile = [](QWidget*, const QString&, const QString&) -> std::optional<QString> { return std::nullopt; };
    // The service is the real one, speaking to the fake agent, and the connector is the
    // initialized one. The supported languages are not overridden, so they still have to be loaded
    // after the page opens.
    screen.scope = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(service)),
        translationPickersProvider.overrideWithValue(pickers),
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector),
        agent::llmProviderListProvider.overrideWithValue(QList<agent::ProviderDetail>{
            renderProvider("prov-deepseek", "DeepSeek", "DeepSeek V3"), renderProvider("prov-qwen", "Qwen", "")}),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
    });
    // Set before the widgets are made, so that whatever they format with the default locale
    // follows the look.
    QLocale::setDefault(look.locale);
    screen.host = std::make_unique<deskui_testing::RenderPanel>(deskui_testing::RenderFill::contentPanel);
    // The theme is on the host before the page is built, because the page reads its colours while
    // it is being built.
    core::theme::ThemeScope::set(screen.host.get(), look.theme);
    // The widths used in this suite run from 560 to 1180, all below 1200, so the tab strip is
    // rendered in its scrolling form.
    screen.host->resize(size);
    auto* column = new QVBoxLayout(screen.host.get());
    column->setContentsMargins(0, 0, 0, 0);
    // Attached before the page is created beneath the host, as in the running of any page: its
    // providers come from this scope.
    core::state::attachScope(*screen.host, *screen.scope);
    screen.page = new TranslationPage(screen.host.get());
    column->addWidget(screen.page);
    screen.host->show();
    screen.page->showTab(tab);
    // Waits until the languages have arrived; a render taken sooner could show the selectors
    // without them.
    deskui_testing::settle([&] { return screen.scope->read(supportedLanguagesProvider).hasValue(); });
    return screen;
  }

  static void save(Screen& screen, const RenderLook& look, const QString& name, QWidget* dialog = nullptr) {
    // Lets pending layout and painting finish before the picture is taken.
    deskui_testing::runEvents(10, 20);
    // The file is named after the state and the look. The accessibility walk built into
    // saveRender() is switched off, because the call below does it with allowance for the data
    // shown.
    deskui_testing::saveRender(*screen.host, dialog, QStringLiteral(TRANSLATION_RENDER_DIR), name + QLatin1Char('_') + look.suffix,
                               look.rules, {.colours = 40, .grid = 5, .textKeys = true, .accessibility = false});
    // The demo's answers here are all English or marked; the core's failure texts are left out.
    const QStringList problems =
        deskui_testing::accessibilityProblemsBeyondData(dialog != nullptr ? dialog : screen.host.get(), look.rules, {});
    // With a dialog open the walk covers the dialog alone, otherwise the whole host. The name and
    // look are printed so that a failure can be traced to its picture.
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << " " << look.suffix.toStdString() << "\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
  }

  // These are static because SetUpTestSuite() and TearDownTestSuite() run without an instance of
  // the fixture.
  static inline FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline std::shared_ptr<TranslationFacadeGrpcService> service;
  static inline QTemporaryDir* files = nullptr;
};

// Writes an SRT file with the given number of cues, each lasting a second and a half and starting
// two seconds after the one before.
QString srtOf(int cues) {
  QString srt;
  for (int i = 1; i <= cues; ++i) {
    // The second cue runs over several lines: its row is as tall as its text.
    const QString text = i == 2 ? QStringLiteral("Line 2 of the interview, where the guest answers at length:\n"
                                                 "first about the early years of the project,\n"
                                                 "then about the team that built it,\n"
                                                 "and last about what comes next.")
                                : QStringLiteral("Line %1 of the interview.").arg(i);
    // Cue i starts at second 2i. Cue 29 runs from 00:00:58,000 to 00:00:59,500, and cue 30 from
    // 00:01:00,000 to 00:01:01,500. The end second 2i + 1 is odd, so it never crosses into the
    // next minute, and one minute value serves both times.
    srt += QStringLiteral("%1\n00:%2:%3,000 --> 00:%2:%4,500\n%5\n\n")
               .arg(i)
               .arg(i / 30, 2, 10, QLatin1Char('0'))
               .arg(i * 2 % 60, 2, 10, QLatin1Char('0'))
               .arg((i * 2 + 1) % 60, 2, 10, QLatin1Char('0'))
               .arg(text);
  }
  return srt;
}

// The files are written once and read again for every look. Each block below opens a screen of its
// own and drops it at the closing brace, so a state set up in one block cannot show in another.
TEST_F(TranslationRender, EveryTabInEveryState) {
  const QString notes = file(QStringLiteral("notes.md"), "# Release notes\n\nThe sync engine is faster.\n\nKnown issues are listed below.\n");
  const QString report = file(QStringLiteral("report.md"), "Quarterly report\n");
  const QString broken = file(QStringLiteral("broken-export.txt"), "First part.\n\nSecond part.\n");
  QByteArray longText;
  // 400 paragraphs at 120 ms each come to 48 seconds, so the handbook is still being translated
  // when its picture is taken.
  for (int i = 0; i < 400; ++i) longText += "Paragraph " + QByteArray::number(i) + " of the handbook.\n\n";
  const QString handbook = file(QStringLiteral("handbook.txt"), longText);
  const QString table = file(QStringLiteral("glossary.csv"), "term,meaning\n");
  // Sixty cues reach past the held batch of cues 21 to 40, which leaves the run visibly
  // unfinished.
  const QString interview = file(QStringLiteral("interview.srt"), srtOf(60).toUtf8());
  // Six cues stay well short of the held batch, so this file can be translated to its end.
  const QString trailer = file(QStringLiteral("trailer.srt"), srtOf(6).toUtf8());
  const QString junk = file(QStringLiteral("notes.srt"), "not a subtitle\n");
  const QString briefing = file(QStringLiteral("briefing.srt"),
                                "1\n00:00:01,000 --> 00:00:03,000\nWelcome back.\n\n"
                                "2\n00:00:03,500 --> 00:00:06,000\nToday we look at the release.\n\n"
                                "3\n00:00:06,500 --> 00:00:09,000\nFirst, the new sync engine.\n\n"
                                "4\n00:00:09,500 --> 00:00:12,000\nThen, the questions.\n\n");
  // The second cue ends at 4 seconds though it starts at 9, and the third has words where its
  // times belong; the first is sound, for contrast.
  const QString badTimes = file(QStringLiteral("bad-times.srt"),
                                "1\n00:00:01,000 --> 00:00:03,000\nWelcome back.\n\n"
                                "2\n00:00:09,000 --> 00:00:04,000\nToday we look at the release.\n\n"
                                "3\nsoon --> later\nFirst, the new sync engine.\n\n");

  for (const auto& look : deskui_testing::renderLooks()) {
    // An English reader translates into German: the demo marks its answers, and none is Chinese.
    const QString target = look.tag == QLatin1String("en_US") ? QStringLiteral("de") : QStringLiteral("zh");
    {
      auto screen = open(look, 0);
      auto& text = screen.scope->read(textTranslationProvider.notifier());
      text.setTargetLanguage(target);
      // Row 0 exists from the start; addText() makes the next one, which is why row 1 is filled
      // only after it.
      text.updateText(0, QStringLiteral("Hello, world"));
      text.addText();
      text.updateText(1, QStringLiteral("The meeting starts at nine."));
      core::async::blockingWait(text.translate());
      // A third text joins after the first run, so the second translate() starts with two results
      // already in place.
      text.addText();
      text.updateText(2, QStringLiteral("Thank you"));
      core::async::blockingWait(text.translate());
      save(screen, look, QStringLiteral("text_results"));
    }
    {
      auto screen = open(look, 0);
      // The mode and the provider are set through their state rather than by clicks, as the picker
      // has a test of its own.
      screen.scope->read(translationModeProvider.notifier()).setState(TranslationMode::llm);
      // The id has to be one of those that open() puts in the provider list.
      screen.scope->read(llmTranslationConfigProvider.notifier()).setState(LLMTranslationConfig{QStringLiteral("prov-deepseek")});
      auto& text = screen.scope->read(textTranslationProvider.notifier());
      text.setTargetLanguage(target);
      text.updateText(0, QStringLiteral("This broken paragraph cannot be translated."));
      core::async::blockingWait(text.translate());
      // Makes sure that the refusal took place; without this check the picture could be saved with
      // an ordinary result.
      EXPECT_TRUE(screen.scope->read(textTranslationProvider).errorMessage.has_value());
      save(screen, look, QStringLiteral("text_llm_refused"));
    }
    {
      // At 560 px the page falls below the limit of 600, so this picture also shows the connection
      // chip as an icon.
      auto screen = open(look, 0, {560, 900});
      auto& text = screen.scope->read(textTranslationProvider.notifier());
      text.setTargetLanguage(target);
      text.updateText(0, QStringLiteral("Good morning"));
      core::async::blockingWait(text.translate());
      save(screen, look, QStringLiteral("text_narrow"));
    }
    {
      auto screen = open(look, 1);
      // Nothing is added, so this is the file tab as a user first meets it.
      save(screen, look, QStringLiteral("file_empty"));
    }
    {
      auto screen = open(look, 1, {1180, 900});
      auto& filesState = screen.scope->read(fileTranslationProvider.notifier());
      filesState.setTargetLanguage(target);
      // Each entry gives the extension, the name and the path. The order matters: the wait below
      // looks for the handbook at index 3.
      filesState.addFiles({{QStringLiteral("md"), QStringLiteral("notes.md"), notes},
                           {QStringLiteral("md"), QStringLiteral("report.md"), report},
                           {QStringLiteral("txt"), QStringLiteral("broken-export.txt"), broken},
                           {QStringLiteral("txt"), QStringLiteral("handbook.txt"), handbook},
                           {QStringLiteral("csv"), QStringLiteral("glossary.csv"), table}});
      (void)filesState.translateAll();
      // The run is not awaited, since the picture needs it midway. Waiting for the handbook's
      // status catches the list while work is still going on.
      deskui_testing::settle([&] {
        const auto s = screen.scope->read(fileTranslationProvider);
        return s.files.at(3).status == FileTranslateStatus::translating;
      });
      // Opens the output settings and a file's details, so that one picture covers them too.
      deskui_testing::findControl<QToolButton>(screen.page, QStringLiteral("translation_output_config_toggle"))->click();
      deskui_testing::findControl<QToolButton>(screen.page, QStringLiteral("translation_file_expand"))->click();
      save(screen, look, QStringLiteral("file_states"));
      // The dialog is opened directly with a path that need not exist, the same one the scenario
      // reports for report.md.
      auto* dialog = showTranslationFileSavedDialog(screen.page, QStringLiteral("/home/demo/Documents/translated/report.md"));
      save(screen, look, QStringLiteral("file_saved_dialog"), dialog);
      dialog->close();
      // The handbook is still running, so the list is cleared while the screen is alive, and a few
      // rounds of events let the stopped work wind down before the container goes.
      filesState.clearAll();
      deskui_testing::runEvents(5);
    }
    {
      auto screen = open(look, 2);
      save(screen, look, QStringLiteral("subtitle_empty"));
    }
    {
      auto screen = open(look, 2);
      auto& subtitles = screen.scope->read(subtitleTranslationProvider.notifier());
      subtitles.setTargetLanguage(target);
      core::async::blockingWait(subtitles.loadSrtFile(interview, QStringLiteral("interview.srt")));
      (void)subtitles.translateAll();
      // The first batch brings the count to 20 and the second is held, so the number rests there
      // and an exact comparison cannot miss it.
      deskui_testing::settle([&] { return screen.scope->read(subtitleTranslationProvider).translatedCount == 20; });
      save(screen, look, QStringLiteral("subtitle_translating"));
      // The held batch is still outstanding, so the state is cleared before its container is
      // destroyed.
      subtitles.clear();
    }
    {
      auto screen = open(look, 2);
      auto& subtitles = screen.scope->read(subtitleTranslationProvider.notifier());
      subtitles.setTargetLanguage(target);
      core::async::blockingWait(subtitles.loadSrtFile(trailer, QStringLiteral("trailer.srt")));
      // The translation is finished first, so that the failed load that follows has translated
      // cues to keep.
      core::async::blockingWait(subtitles.translateAll());
      // A file with nothing to read keeps the cues and says why.
      core::async::blockingWait(subtitles.loadSrtFile(junk, QStringLiteral("notes.srt")));
      save(screen, look, QStringLiteral("subtitle_translated"));
    }
    {
      // A batch that came back short: the cues without a translation are named, and offered again.
      auto screen = open(look, 2);
      auto& subtitles = screen.scope->read(subtitleTranslationProvider.notifier());
      subtitles.setTargetLanguage(target);
      core::async::blockingWait(subtitles.loadSrtFile(briefing, QStringLiteral("briefing.srt")));
      core::async::blockingWait(subtitles.translateAll());
      // Confirms the short answer was taken as partial before the picture is saved under that
      // name.
      EXPECT_TRUE(screen.scope->read(subtitleTranslationProvider).isPartlyTranslated());
      save(screen, look, QStringLiteral("subtitle_partly_translated"));
    }
    {
      // Cues whose times cannot be read are kept as written, and the band says which.
      auto screen = open(look, 2);
      auto& subtitles = screen.scope->read(subtitleTranslationProvider.notifier());
      subtitles.setTargetLanguage(target);
      // No translation is started here: the picture is about what loading alone reports.
      core::async::blockingWait(subtitles.loadSrtFile(badTimes, QStringLiteral("bad-times.srt")));
      save(screen, look, QStringLiteral("subtitle_bad_timings"));
    }
    {
      auto screen = open(look, 3);
      auto& detect = screen.scope->read(languageDetectProvider.notifier());
      // The sample is written in hiragana without a single ideograph, so nothing in it could be
      // taken for Chinese.
      detect.setInputText(QStringLiteral("こんにちは、おげんきですか。あしたもよろしくおねがいします。"));
      core::async::blockingWait(detect.detect());
      save(screen, look, QStringLiteral("detect_results"));
    }
  }
}

// Every tab in the content area App leaves it at a 1280×850 and a 1000×660 window (sidebar open):
// nothing cut off.
TEST_F(TranslationRender, EveryTabInTheContentAreaOfBothWindowSizes) {
  // The names begin with "sized_" because the folder is shared with the other test, and an equal
  // name would overwrite its file.
  const QString notes = file(QStringLiteral("sized_notes.md"), "# Release notes\n\nThe sync engine is faster.\n");
  const QString trailer = file(QStringLiteral("sized_trailer.srt"), srtOf(6).toUtf8());
  // Both sizes are the window less 240 px of width and 84 px of height: 1280×850 leaves 1040×766,
  // and 1000×660 leaves 760×576. The tag names the window, not the content area.
  const struct {
    QSize size;
    const char* tag;
  } sizes[] = {{{1040, 766}, "w1280"}, {{760, 576}, "w1000"}};
  for (const auto& look : deskui_testing::renderLooks()) {
    const QString target = look.tag == QLatin1String("en_US") ? QStringLiteral("de") : QStringLiteral("zh");
    for (const auto& at : sizes) {
      // The tag goes between the state and the look, so the text tab at the larger size is saved
      // as "text_w1280" followed by the look's suffix.
      const QString tag = QLatin1Char('_') + QLatin1String(at.tag);
      {
        auto screen = open(look, 0, at.size);
        auto& text = screen.scope->read(textTranslationProvider.notifier());
        text.setTargetLanguage(target);
        text.updateText(0, QStringLiteral("Hello, world"));
        core::async::blockingWait(text.translate());
        save(screen, look, QStringLiteral("text") + tag);
      }
      {
        auto screen = open(look, 1, at.size);
        auto& filesState = screen.scope->read(fileTranslationProvider.notifier());
        filesState.setTargetLanguage(target);
        filesState.addFiles({{QStringLiteral("md"), QStringLiteral("sized_notes.md"), notes}});
        // With one short file the run can be awaited to its end, unlike the list in the test
        // above.
        core::async::blockingWait(filesState.translateAll());
        // The output settings are opened to make the tab as tall as it gets here, which is the
        // harder case for the smaller size.
        deskui_testing::findControl<QToolButton>(screen.page, QStringLiteral("translation_output_config_toggle"))->click();
        save(screen, look, QStringLiteral("file") + tag);
        filesState.clearAll();
        deskui_testing::runEvents(5);
      }
      {
        auto screen = open(look, 2, at.size);
        auto& subtitles = screen.scope->read(subtitleTranslationProvider.notifier());
        subtitles.setTargetLanguage(target);
        core::async::blockingWait(subtitles.loadSrtFile(trailer, QStringLiteral("sized_trailer.srt")));
        // Six cues fit before the held batch, so this wait comes to an end.
        core::async::blockingWait(subtitles.translateAll());
        save(screen, look, QStringLiteral("subtitle") + tag);
        subtitles.clear();
      }
      {
        auto screen = open(look, 3, at.size);
        auto& detect = screen.scope->read(languageDetectProvider.notifier());
        // One Latin-script sentence serves every look, since this picture is about the layout at
        // each size.
        detect.setInputText(QStringLiteral("Bonjour tout le monde"));
        core::async::blockingWait(detect.detect());
        save(screen, look, QStringLiteral("detect") + tag);
      }
    }
  }
}

}  // namespace
}  // namespace features::translation
