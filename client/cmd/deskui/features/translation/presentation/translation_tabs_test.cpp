// The translation tabs as a user drives them, against the fake node agent: texts with a blank box
// between them, a detection taken over as the source language, files of which one stream is cut
// midway, subtitles whose list is cleared while a batch is out, and a subtitle run that the node
// agent's loss cuts short.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/outside_text.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/presentation/pages/tabs/file_translation_card.h"
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"
#include "features/translation/presentation/pages/tabs/text_translation_tabs.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_pickers.h"
#include "testing/find_control.h"
#include "testing/scripted_node_agent.h"
#include "testing/typed_file_pick.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace features::translation {
namespace {

using deskui_testing::findControl;

const QString kFacade = QStringLiteral("/vantrel.facade.translation.TranslationFacadeService/");

// The wire service, counting the batch answers that have come back (a clear must outlive them).
class CountingGateway final : public TranslationFacadeGateway {
 public:
  explicit CountingGateway(std::shared_ptr<TranslationFacadeGateway> inner) : inner_(std::move(inner)) {}
  QCoro::Task<BatchTranslation> translateBatch(QString source, QString target, QStringList texts,
                                               std::optional<QString> requestId) override {
    auto answer = co_await inner_->translateBatch(source, target, texts, requestId);
    ++batchAnswers;
    co_return answer;
  }
  QCoro::Task<LLMTranslation> translateWithLLM(QString providerId, QString requestId, QString source, QString target,
                                               QString text) override {
    co_return co_await inner_->translateWithLLM(providerId, requestId, source, target, text);
  }
  core::async::Stream<FileTranslationEvent> translateFileStream(FileTranslationRequest request) override {
    return inner_->translateFileStream(std::move(request));
  }
  core::async::Stream<FileTranslationEvent> translateFileWithLLM(FileTranslationRequest request, QString providerId) override {
    return inner_->translateFileWithLLM(std::move(request), std::move(providerId));
  }
  QCoro::Task<LanguageDetection> detectLanguage(QString text) override { co_return co_await inner_->detectLanguage(text); }
  QCoro::Task<QList<LanguageInfo>> getSupportedLanguages() override { co_return co_await inner_->getSupportedLanguages(); }

  int batchAnswers = 0;

 private:
  std::shared_ptr<TranslationFacadeGateway> inner_;
};

class TranslationTabsTest : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  void open(const QJsonObject& methods, const std::function<QWidget*()>& build) {
    ASSERT_NO_FATAL_FAILURE(startAgent(methods));
    gateway = std::make_shared<CountingGateway>(std::make_shared<TranslationFacadeGrpcService>(*connector));
    TranslationPickers pickers;
    pickers.pickFiles = [this](QWidget*, const QStringList&, bool) { return picked; };
    pickers.pickFolder = [](QWidget*, const QString&) -> std::optional<QString> { return std::nullopt; };
    pickers.pickSaveFile = [this](QWidget*, const QString&, const QString& suggested) -> std::optional<QString> {
      suggestedNames.append(suggested);
      return saveTo;
    };
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(gateway)),
        translationPickersProvider.overrideWithValue(pickers),
        core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())});
    feedback = container->listen(core::feedback::appFeedbackProvider, [this](const std::optional<core::feedback::AppFeedbackEvent>& event) {
      if (!event) return;
      messages.append(event->message);
      notices.push_back(*event);
    });
    host = std::make_unique<QWidget>();
    core::state::attachScope(*host, *container);
    tab = build();
    tab->setParent(host.get());
    host->resize(1100, 760);
    tab->resize(1100, 760);
    host->show();
    spin();
  }
  void spin() {
    for (int i = 0; i < 4; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  // Runs events until ready holds; fails after a generous limit.
  void waitFor(const std::function<bool()>& ready, const char* what) {
    QElapsedTimer timer;
    timer.start();
    while (!ready() && timer.elapsed() < 10000) {
      core::async::drainEvents();
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    spin();
    ASSERT_TRUE(ready()) << what;
  }
  template <class T = QWidget>
  T* control(const char* name) {
    return findControl<T>(tab, QString::fromLatin1(name));
  }
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }

  QTemporaryDir dir;
  std::shared_ptr<CountingGateway> gateway;
  std::unique_ptr<core::state::ProviderContainer> container;
  core::state::ProviderSubscription feedback;
  std::unique_ptr<QWidget> host;
  QWidget* tab = nullptr;
  QStringList picked;
  std::optional<QString> saveTo;
  QStringList suggestedNames;
  QStringList messages;
  std::vector<core::feedback::AppFeedbackEvent> notices;
};

QJsonArray batchAnswer(const QJsonArray& results) {
  return QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"results", results}}}}};
}

TEST_F(TranslationTabsTest, TextCardsPairWithTheResultsOfTheirOwnTextAndARefusalShowsInTheBand) {
  QJsonArray rules = batchAnswer({QJsonObject{{"translatedText", "你好"}, {"detectedSourceLanguage", "en"}},
                                  QJsonObject{{"translatedText", "世界"}, {"detectedSourceLanguage", "en"}}});
  rules.append(QJsonObject{{"response", QJsonObject{{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}, {"message", "busy"}}}}}});
  ASSERT_NO_FATAL_FAILURE(open({{kFacade + "TranslateBatch", rules}}, [] { return new TextTranslationTab; }));
  auto& notifier = container->read(textTranslationProvider.notifier());
  control<QPushButton>("translation_text_add")->click();
  control<QPushButton>("translation_text_add")->click();
  spin();
  control<QPlainTextEdit>("translation_text_input_0")->setPlainText(QStringLiteral("Hello"));
  control<QPlainTextEdit>("translation_text_input_1")->setPlainText(QStringLiteral("   "));
  control<QPlainTextEdit>("translation_text_input_2")->setPlainText(QStringLiteral("World"));
  spin();
  EXPECT_EQ(container->read(textTranslationProvider).texts.size(), 3);
  auto* translate = control<QPushButton>("translation_text_translate");
  EXPECT_TRUE(translate->text().contains(u'2')) << translate->text().toStdString();

  translate->click();
  waitFor([&] { return !container->read(textTranslationProvider).results.isEmpty(); }, "the batch answer");
  EXPECT_EQ(agent.requests(kFacade + "TranslateBatch").front().value("body").toObject().value("texts").toArray(),
            (QJsonArray{"Hello", "World"}));
  // The blank box between them shows nothing; the third card shows the second result.
  const auto resultOf = [this](int card) {
    auto* box = control<QWidget>(QStringLiteral("translation_text_card_%1").arg(card).toLatin1().constData());
    QStringList shown;
    for (auto* label : box->findChildren<QLabel*>()) {
      if (label->isVisibleTo(box) && !label->text().isEmpty()) shown << label->text();
    }
    return shown;
  };
  EXPECT_TRUE(resultOf(0).contains(QStringLiteral("你好")));
  EXPECT_FALSE(resultOf(1).contains(QStringLiteral("你好")) || resultOf(1).contains(QStringLiteral("世界")));
  EXPECT_TRUE(resultOf(2).contains(QStringLiteral("世界")));
  ASSERT_NE(control<QWidget>("translation_history_1"), nullptr);

  control<QPushButton>("translation_text_copy_all")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("你好\n\n世界"));

  translate->click();
  waitFor([&] { return container->read(textTranslationProvider).errorMessage.has_value(); }, "the refusal");
  auto* band = control<core::widgets::OutsideTextLabel>("translation_text_error");
  EXPECT_TRUE(band->isVisible());
  EXPECT_FALSE(band->text().contains(QStringLiteral("busy")));  // the public text, never the raw one
  EXPECT_EQ(container->read(textTranslationProvider).results, (QStringList{QStringLiteral("你好"), QStringLiteral("世界")}));
  // Editing a text takes the band away again.
  control<QPlainTextEdit>("translation_text_input_0")->setPlainText(QStringLiteral("Hello!"));
  spin();
  EXPECT_FALSE(band->isVisible());
  (void)notifier;
}

TEST_F(TranslationTabsTest, TheTopDetectedLanguageBecomesTheTextSourceAndTypingClearsTheResults) {
  ASSERT_NO_FATAL_FAILURE(open({{kFacade + "DetectLanguage",
         QJsonArray{QJsonObject{{"response", QJsonObject{{"detectedLanguages",
                                                          QJsonArray{QJsonObject{{"languageCode", "ja"}, {"name", "日语"}, {"confidence", 1.25}},
                                                                     QJsonObject{{"languageCode", "zh"}, {"confidence", 0.2}}}}}}}}}},
       [] { return new LanguageDetectTab; }));
  auto* input = control<QPlainTextEdit>("translation_detect_input");
  EXPECT_FALSE(control<QPushButton>("translation_detect_clear")->isVisible());
  input->setPlainText(QStringLiteral("こんにちは、世界"));
  spin();
  EXPECT_TRUE(control<QPushButton>("translation_detect_clear")->isVisible());
  control<QPushButton>("translation_detect_run")->click();
  waitFor([&] { return !container->read(languageDetectProvider).results.isEmpty(); }, "the detection");
  QStringList texts;
  for (auto* label : control<QWidget>("translation_detect_top")->findChildren<QLabel*>()) texts << label->text();
  // The top card shows the confidence as reported; the row's bar is held to 100 %.
  EXPECT_TRUE(texts.contains(QStringLiteral("125.0%"))) << texts.join(u'|').toStdString();
  auto* bar = control<QWidget>("translation_detect_bar_0");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->property("value").toInt(), 1000);

  control<QPushButton>("translation_detect_go_translate")->click();
  spin();
  EXPECT_EQ(container->read(textTranslationProvider).sourceLanguage, QStringLiteral("ja"));

  input->setPlainText(QStringLiteral("x"));
  spin();
  EXPECT_TRUE(container->read(languageDetectProvider).results.isEmpty());
  auto* top = control<QWidget>("translation_detect_top");
  EXPECT_TRUE(top == nullptr || !top->isVisible());
}

TEST_F(TranslationTabsTest, AFileWhoseStreamIsCutMidwayFailsAloneAndADoneOneSavesItsText) {
  const QJsonArray good{QJsonObject{{"message", QJsonObject{{"paragraphText", "第一段"}}}},
                        QJsonObject{{"message", QJsonObject{{"paragraphText", "第二段"}}}},
                        QJsonObject{{"message", QJsonObject{{"isDone", true}}}}};
  const QJsonArray cut{QJsonObject{{"message", QJsonObject{{"paragraphText", "半段"}}}}};
  ASSERT_NO_FATAL_FAILURE(open({{kFacade + "TranslateFileStream",
         QJsonArray{QJsonObject{{"match", QJsonObject{{"request", QJsonObject{{"fileName", "notes.md"}}}}}, {"stream", good}},
                    QJsonObject{{"stream", cut}, {"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "reset"}}}}}}},
       [] { return new FileTranslationTab; }));
  auto* fileTab = static_cast<FileTranslationTab*>(tab);
  // Nothing supported: a message, and the list stays empty.
  fileTab->addPaths({writeFile(QStringLiteral("scan.pdf"), "%PDF")});
  spin();
  EXPECT_TRUE(container->read(fileTranslationProvider).files.isEmpty());
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.last().contains(QStringLiteral("txt, md, markdown")));

  picked = {writeFile(QStringLiteral("notes.md"), "one\n\ntwo\n"), writeFile(QStringLiteral("cut.TXT"), "half\n"),
            writeFile(QStringLiteral("skip.docx"), "x")};
  control<QPushButton>("translation_file_drop_pick")->click();
  spin();
  ASSERT_EQ(container->read(fileTranslationProvider).files.size(), 2);
  EXPECT_FALSE(control<QWidget>("translation_file_drop")->isVisible());  // once files are listed

  control<QPushButton>("translation_files_translate_all")->click();
  waitFor([&] { return !container->read(fileTranslationProvider).isTranslatingAll; }, "both files");
  const auto state = container->read(fileTranslationProvider);
  EXPECT_EQ(state.files.at(0).status, FileTranslateStatus::done);
  EXPECT_EQ(state.files.at(0).translatedContent, std::optional<QString>(QStringLiteral("第一段\n\n第二段")));
  EXPECT_EQ(state.files.at(1).status, FileTranslateStatus::error);
  EXPECT_FALSE(state.files.at(1).translatedContent.has_value());  // the half that came is not kept
  int retries = 0;
  for (auto* retry : deskui_testing::findControls<QToolButton>(tab, QStringLiteral("translation_file_retry"))) retries += retry->isVisible() ? 1 : 0;
  EXPECT_EQ(retries, 1);

  // No output file from the node agent: the page saves the text where the user says.
  saveTo = dir.filePath(QStringLiteral("chosen.md"));
  control<QToolButton>("translation_file_save")->click();
  waitFor([&] { return QFile::exists(*saveTo); }, "the saved text");
  // Proposed beside the file it translates.
  ASSERT_EQ(suggestedNames, QStringList{dir.filePath(QStringLiteral("notes_translated.md"))});
  QFile written(*saveTo);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("第一段\n\n第二段"));

  // Never over the file being translated.
  saveTo = picked.first();
  control<QToolButton>("translation_file_save")->click();
  spin();
  QFile input(picked.first());
  ASSERT_TRUE(input.open(QIODevice::ReadOnly));
  EXPECT_EQ(input.readAll(), QByteArray("one\n\ntwo\n"));
}

TEST_F(TranslationTabsTest, ClearingTheCuesDuringABatchNeverBringsThemBackAndAFullRunExports) {
  QString srt;
  for (int i = 1; i <= 30; ++i) srt += QStringLiteral("%1\n00:00:%2,000 --> 00:00:%3,000\ncue %1\n\n").arg(i).arg(i, 2, 10, QLatin1Char('0')).arg(i + 1, 2, 10, QLatin1Char('0'));
  // The first run's batch is held a while; later batches answer at once from the live handler.
  ASSERT_NO_FATAL_FAILURE(open({{kFacade + "TranslateBatch",
         QJsonArray{QJsonObject{{"times", 1}, {"delayMs", 2500}, {"response", QJsonObject{{"results", QJsonArray{}}}}},
                    QJsonObject{{"live", "translation"}, {"options", QJsonObject{{"paragraphDelayMs", 1}}}}}}},
       [] { return new SubtitleTranslationTab; }));
  auto* subtitleTab = static_cast<SubtitleTranslationTab*>(tab);
  subtitleTab->loadFile(writeFile(QStringLiteral("movie.en.VTT"), srt.toUtf8()));
  spin();
  EXPECT_FALSE(container->read(subtitleTranslationProvider).hasEntries());
  ASSERT_FALSE(messages.isEmpty());

  const QString path = writeFile(QStringLiteral("movie.en.SRT"), srt.toUtf8());
  subtitleTab->loadFile(path);
  waitFor([&] { return container->read(subtitleTranslationProvider).entries.size() == 30; }, "the cues");
  EXPECT_TRUE(control<QListView>("translation_subtitle_list")->isVisible());

  control<QPushButton>("translation_subtitle_run")->click();
  waitFor([&] { return agent.requests(kFacade + "TranslateBatch").size() == 1; }, "the first batch out");
  EXPECT_TRUE(control<QPushButton>("translation_subtitle_cancel")->isVisible());
  control<QPushButton>("translation_subtitle_another")->click();
  spin();
  EXPECT_FALSE(container->read(subtitleTranslationProvider).hasEntries());
  waitFor([&] { return gateway->batchAnswers == 1; }, "the held answer");
  const auto cleared = container->read(subtitleTranslationProvider);
  EXPECT_TRUE(cleared.entries.isEmpty());
  EXPECT_FALSE(cleared.isTranslating);
  EXPECT_EQ(agent.requests(kFacade + "TranslateBatch").size(), 1);
  EXPECT_TRUE(control<QWidget>("translation_srt_drop")->isVisible());

  // Loaded again and translated through: the export carries the translations under their numbers.
  subtitleTab->loadFile(path);
  waitFor([&] { return container->read(subtitleTranslationProvider).entries.size() == 30; }, "the cues again");
  EXPECT_FALSE(control<QPushButton>("translation_subtitle_export")->isVisible());
  control<QPushButton>("translation_subtitle_run")->click();
  waitFor([&] { return container->read(subtitleTranslationProvider).isAllTranslated(); }, "every cue");
  ASSERT_TRUE(control<QPushButton>("translation_subtitle_export")->isVisible());
  saveTo = dir.filePath(QStringLiteral("out.srt"));
  control<QPushButton>("translation_subtitle_export")->click();
  waitFor([&] { return QFile::exists(*saveTo); }, "the exported cues");
  // The save runs off the Qt thread: its word comes after the file, and before the next export.
  waitFor([&] { return !notices.empty() && notices.back().message.startsWith(QStringLiteral("已导出：")); }, "the export's word");
  EXPECT_EQ(suggestedNames.last(), dir.filePath(QStringLiteral("movie.en_translated.srt")));
  QFile out(*saveTo);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QString exported = QString::fromUtf8(out.readAll());
  EXPECT_EQ(exported, container->read(subtitleTranslationProvider).toSrtContent());
  EXPECT_TRUE(exported.startsWith(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n")));
  EXPECT_FALSE(exported.contains(QStringLiteral("\ncue 1\n")));  // translations only

  // Into a folder that takes no file: its cause and the step that fits it, as every tool says.
  const QString locked = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString refusing = ::geteuid() == 0 ? QStringLiteral("/sys/kernel") : locked;  // root writes through bits
  saveTo = QDir(refusing).filePath(QStringLiteral("out.srt"));
  const auto before = notices.size();
  control<QPushButton>("translation_subtitle_export")->click();
  waitFor([&] { return notices.size() > before; }, "the refusal");
  ASSERT_EQ(notices.size(), before + 1);
  EXPECT_TRUE(notices.back().message.contains(QStringLiteral("无法写入文件夹：") + refusing)) << notices.back().message.toStdString();
  ASSERT_TRUE(notices.back().errorGuidance && notices.back().errorGuidance->localNextStep);
  EXPECT_EQ(*notices.back().errorGuidance->localNextStep, core::feedback::LocalNextStep::chooseWritableFolder);
  EXPECT_FALSE(notices.back().diagnosticId);
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A batch answered with one result for two cues: the cue left out is named, nothing is offered for
// export, and the rest is translated on its own; a long cue is read whole in a row of its height.
TEST_F(TranslationTabsTest, ACueLeftWithoutATranslationIsNamedAndALongCueIsReadWhole) {
  ASSERT_NO_FATAL_FAILURE(open({{kFacade + "TranslateBatch",
         QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"results", QJsonArray{QJsonObject{{"translatedText", "一"}}}}}}},
                    QJsonObject{{"live", "translation"}, {"options", QJsonObject{{"paragraphDelayMs", 1}}}}}}},
       [] { return new SubtitleTranslationTab; }));
  auto* subtitleTab = static_cast<SubtitleTranslationTab*>(tab);
  QString longCue;
  for (int i = 1; i <= 12; ++i) longCue += QStringLiteral("line %1 of a cue that goes on\n").arg(i);
  subtitleTab->loadFile(writeFile(QStringLiteral("two.srt"),
                                  (QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n") + longCue +
                                   QStringLiteral("\n2\n00:00:03,000 --> 00:00:04,000\nshort\n"))
                                      .toUtf8()));
  waitFor([&] { return container->read(subtitleTranslationProvider).entries.size() == 2; }, "the cues");
  auto* list = control<QListView>("translation_subtitle_list");
  waitFor([&] { return list->visualRect(list->model()->index(1, 0)).height() > 0; }, "the rows laid out");
  const QFontMetrics metrics(list->font());
  EXPECT_GE(list->visualRect(list->model()->index(0, 0)).height(), 12 * metrics.lineSpacing());
  EXPECT_LT(list->visualRect(list->model()->index(1, 0)).height(), 8 * metrics.lineSpacing());

  control<QPushButton>("translation_subtitle_run")->click();
  waitFor([&] { return !container->read(subtitleTranslationProvider).isTranslating; }, "the short answer");
  const auto shortRun = container->read(subtitleTranslationProvider);
  EXPECT_EQ(shortRun.untranslatedIndexes(), QList<qint64>{2});
  auto* band = control<core::widgets::OutsideTextLabel>("translation_subtitle_error");
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->text(), QStringLiteral("1 条字幕没有收到译文（字幕 2），可以只翻译这些字幕"));
  EXPECT_FALSE(control<QPushButton>("translation_subtitle_export")->isVisible());
  auto* rest = control<QPushButton>("translation_subtitle_rest");
  ASSERT_TRUE(rest->isVisible());
  EXPECT_EQ(rest->text(), QStringLiteral("翻译剩余 1 条"));

  rest->click();
  waitFor([&] { return container->read(subtitleTranslationProvider).isAllTranslated(); }, "the rest");
  const auto sent = agent.requests(kFacade + "TranslateBatch");
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent.at(1).value("body").toObject().value("texts").toArray(), QJsonArray{"short"});
  EXPECT_EQ(container->read(subtitleTranslationProvider).entries.at(0).translatedText, QStringLiteral("一"));
  EXPECT_TRUE(control<QPushButton>("translation_subtitle_export")->isVisible());
  EXPECT_FALSE(rest->isVisible());
  EXPECT_FALSE(band->isVisible());
}

// The node agent gone from under a subtitle run: the tab says so, and once the node agent is back
// the same cues go out again on request.
TEST_F(TranslationTabsTest, ASubtitleRunCutShortByTheNodeAgentsLossIsOfferedAgainOnceItIsBack) {
  const QJsonArray live{QJsonObject{{"live", "translation"}, {"options", QJsonObject{{"paragraphDelayMs", 1}}}}};
  ASSERT_NO_FATAL_FAILURE(open({{kFacade + "TranslateBatch",
         QJsonArray{QJsonObject{{"times", 1}, {"delayMs", 60000}, {"response", QJsonObject{{"results", QJsonArray{}}}}}}}},
       [] { return new SubtitleTranslationTab; }));
  QString srt;
  for (int i = 1; i <= 3; ++i) srt += QStringLiteral("%1\n00:00:0%1,000 --> 00:00:0%2,000\ncue %1\n\n").arg(i).arg(i + 1);
  static_cast<SubtitleTranslationTab*>(tab)->loadFile(writeFile(QStringLiteral("talk.srt"), srt.toUtf8()));
  waitFor([&] { return container->read(subtitleTranslationProvider).entries.size() == 3; }, "the cues");
  control<QPushButton>("translation_subtitle_run")->click();
  waitFor([&] { return agent.requests(kFacade + "TranslateBatch").size() == 1; }, "the batch out");
  const auto cut = agent.requests(kFacade + "TranslateBatch").front().value("body").toObject().value("texts").toArray();
  agent.stop();
  waitFor([&] { return !container->read(subtitleTranslationProvider).isTranslating; }, "the loss");
  auto* band = control<core::widgets::OutsideTextLabel>("translation_subtitle_error");
  EXPECT_TRUE(band->isVisible());
  EXPECT_TRUE(band->text().contains(QStringLiteral("中断"))) << band->text().toStdString();
  const auto failures = notices.size();

  const QJsonObject scenario{{"machineId", "m"},
                             {"health", QJsonObject{{"status", "SERVICE_STATUS_SERVING"}}},
                             {"methods", QJsonObject{{kFacade + "TranslateBatch", live}}}};
  ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
  ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
  waitFor([&] { return notices.size() > failures; }, "the offer");
  ASSERT_EQ(notices.size(), failures + 1);
  const auto offer = notices.back();
  EXPECT_EQ(offer.severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_TRUE(offer.message.contains(QStringLiteral("中断"))) << offer.message.toStdString();
  ASSERT_TRUE(offer.hasAction());
  (*offer.onAction)();
  waitFor([&] { return container->read(subtitleTranslationProvider).isAllTranslated(); }, "every cue");
  const auto sent = agent.requests(kFacade + "TranslateBatch");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().value("body").toObject().value("texts").toArray(), cut);
  EXPECT_EQ(cut, (QJsonArray{"cue 1", "cue 2", "cue 3"}));
  EXPECT_FALSE(band->isVisible());
}

// Holds each file's answer until the test lets it through.
class HeldFileFacade final : public TranslationFacadeGateway {
 public:
  QCoro::Task<BatchTranslation> translateBatch(QString, QString, QStringList, std::optional<QString>) override { co_return {}; }
  QCoro::Task<LLMTranslation> translateWithLLM(QString, QString, QString, QString, QString) override { co_return {}; }
  core::async::Stream<FileTranslationEvent> translateFileStream(FileTranslationRequest request) override {
    return core::async::Stream<FileTranslationEvent>([this, name = request.fileName](core::async::StreamHandlers<FileTranslationEvent> h) {
      auto open = std::make_shared<bool>(true);
      held.append([h, open, name, outputDir = outputDir] {
        if (!*open || !h.onData) return;
        FileTranslationEvent paragraph;
        paragraph.paragraphText = QStringLiteral("译文 ") + name;
        h.onData(paragraph);
        FileTranslationEvent done;
        done.isDone = true;
        if (!outputDir.isEmpty()) done.outputPath = outputDir + name;
        h.onData(done);
      });
      return core::async::Subscription([open] { *open = false; });
    });
  }
  core::async::Stream<FileTranslationEvent> translateFileWithLLM(FileTranslationRequest request, QString) override {
    return translateFileStream(std::move(request));
  }
  QCoro::Task<LanguageDetection> detectLanguage(QString) override { co_return {}; }
  QCoro::Task<QList<LanguageInfo>> getSupportedLanguages() override { co_return {}; }
  QList<std::function<void()>> held;
  // Set, the node agent says it wrote each file there (the card grows a line for the path).
  QString outputDir;
};

// Every name typed into the picker of files to translate is answered, also one whose row its list
// left unselected.
TEST(TranslationPickersTest, TheNativePickerOfSeveralFilesAnswersEveryNameTypedIntoIt) {
  deskui_testing::TypedFilePick pick({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
  pick.answerNextDialog({QStringLiteral("b.txt")});
  EXPECT_EQ(nativeTranslationPickers().pickFiles(nullptr, translationFileExtensions(), true), pick.paths());
}

// A file tab shown in a window over the facade, with the loop's turns that settle it.
struct ShownFileTab final {
  explicit ShownFileTab(std::shared_ptr<TranslationFacadeGateway> facade)
      : container({translationFacadeServiceProvider.overrideWithValue(std::move(facade))}) {
    core::state::attachScope(host, container);
    tab = new FileTranslationTab(&host);
    host.resize(900, 600);
    tab->resize(900, 600);
    host.show();
  }
  static void spin() {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  core::state::ProviderContainer container;
  QWidget host;
  FileTranslationTab* tab = nullptr;
};

// The output folder's button doubles "&" so that it shows; a screen reader hears the folder as it
// reads, with one "&".
TEST(FileTranslationOutput, TheFolderIsHeardAsItReads) {
  ShownFileTab shown(std::make_shared<HeldFileFacade>());
  auto& container = shown.container;
  auto* tab = shown.tab;
  const auto spin = &ShownFileTab::spin;
  findControl<QToolButton>(tab, QStringLiteral("translation_output_config_toggle"))->click();
  auto config = container.read(fileTranslationProvider).outputConfig;
  config.outputDir = QStringLiteral("/home/u/R&D");
  container.read(fileTranslationProvider.notifier()).setOutputConfig(config);
  spin();
  auto* dir = findControl<QPushButton>(tab, QStringLiteral("translation_output_directory"));
  ASSERT_NE(dir, nullptr);
  ASSERT_TRUE(dir->isVisibleTo(tab));
  EXPECT_EQ(dir->text(), QStringLiteral("/home/u/R&&D"));
  QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(dir);
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("输出目录: /home/u/R&D"));
}

TEST(FileTranslationList, StreamedStatusesKeepTheFocusedButtonTheScrollAndTheOpenText) {
  auto facade = std::make_shared<HeldFileFacade>();
  ShownFileTab window(facade);
  auto& container = window.container;
  auto* tab = window.tab;
  QApplication::setActiveWindow(&window.host);
  const auto spin = &ShownFileTab::spin;
  auto& files = container.read(fileTranslationProvider.notifier());
  QList<FileToTranslate> picked;
  for (int i = 0; i < 30; ++i) picked.append({QStringLiteral("md"), QStringLiteral("part-%1.md").arg(i), QStringLiteral("/tmp/part-%1.md").arg(i)});
  files.addFiles(picked);
  spin();
  const auto ids = [&] {
    QStringList out;
    for (const auto& f : container.read(fileTranslationProvider).files) out.append(f.id);
    return out;
  }();
  auto* list = findControl<QScrollArea>(tab, QStringLiteral("translation_file_list"));
  ASSERT_NE(list, nullptr);
  const auto cards = list->widget()->findChildren<QWidget*>(QStringLiteral("translation_file_card"));
  ASSERT_EQ(cards.size(), 30);
  QWidget* card20 = cards[20];
  auto* remove20 = card20->findChild<QToolButton*>(QStringLiteral("translation_file_remove"));
  remove20->setFocus();
  list->ensureWidgetVisible(card20);
  spin();
  const int scroll = list->verticalScrollBar()->value();
  ASSERT_GT(scroll, 0);

  // Every file is translated in turn; the first one's text is opened meanwhile.
  auto running = files.translateAll();
  spin();
  ASSERT_EQ(facade->held.size(), 1);
  facade->held.takeFirst()();
  spin();
  auto* first = cards[0];
  first->findChild<QToolButton*>(QStringLiteral("translation_file_expand"))->click();
  spin();
  QWidget* openText = first->findChild<QWidget*>(QStringLiteral("translation_file_content"));
  ASSERT_NE(openText, nullptr);
  ASSERT_TRUE(openText->isVisibleTo(first));
  remove20->setFocus();
  list->verticalScrollBar()->setValue(scroll);
  while (!facade->held.isEmpty()) {
    facade->held.takeFirst()();
    spin();
    EXPECT_EQ(QApplication::focusWidget(), remove20);
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  }
  EXPECT_EQ(container.read(fileTranslationProvider).doneCount(), 30);
  EXPECT_EQ(list->widget()->findChildren<QWidget*>(QStringLiteral("translation_file_card")), cards);
  EXPECT_TRUE(openText->isVisibleTo(first));
  // Another file going leaves the focus where it is.
  files.removeFile(ids[3]);
  spin();
  EXPECT_EQ(QApplication::focusWidget(), remove20);
  int shown = 0;
  for (auto* card : list->widget()->findChildren<QWidget*>(QStringLiteral("translation_file_card"))) shown += card->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, 29);
}

// What reaches a card and everything in it: paints, re-layouts, resizes and moves.
class CardTouches final : public QObject {
 public:
  explicit CardTouches(QWidget* card) {
    card->installEventFilter(this);
    for (auto* child : card->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  int paints = 0;
  int layouts = 0;
  int moves = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
        ++paints;
        break;
      case QEvent::LayoutRequest:
      case QEvent::Resize:
        ++layouts;
        break;
      case QEvent::Move:
        ++moves;
        break;
      default:
        break;
    }
    return false;
  }
};

// One file going through translating to done, its card growing a line: the cards before it are
// neither repainted nor laid out again, nor moved; the cards after it are moved at most.
TEST(FileTranslationList, OneFilesStatusesLeaveTheOtherCardsAsTheyAre) {
  struct Case {
    const char* name;
    int changed;
  };
  for (const Case& c : {Case{"out of sight, the last", 29}, Case{"in sight, the third", 2}}) {
    SCOPED_TRACE(c.name);
    auto facade = std::make_shared<HeldFileFacade>();
    // The node agent's files are there, as App checks before it shows one.
    QTemporaryDir written;
    facade->outputDir = written.path() + u'/';
    for (int i = 0; i < 30; ++i) {
      QFile file(written.filePath(QStringLiteral("part-%1.md").arg(i)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ShownFileTab shown(facade);
    auto& container = shown.container;
    auto* tab = shown.tab;
    const auto spin = &ShownFileTab::spin;
    auto& files = container.read(fileTranslationProvider.notifier());
    QList<FileToTranslate> picked;
    for (int i = 0; i < 30; ++i) picked.append({QStringLiteral("md"), QStringLiteral("part-%1.md").arg(i), QStringLiteral("/tmp/part-%1.md").arg(i)});
    files.addFiles(picked);
    spin();
    auto* list = findControl<QScrollArea>(tab, QStringLiteral("translation_file_list"));
    ASSERT_NE(list, nullptr);
    const auto cards = list->widget()->findChildren<QWidget*>(QStringLiteral("translation_file_card"));
    ASSERT_EQ(cards.size(), 30);
    const int heightBefore = cards[c.changed]->height();
    std::vector<std::unique_ptr<CardTouches>> touches;
    for (auto* card : cards) touches.push_back(std::make_unique<CardTouches>(card));

    auto running = files.retranslateFile(container.read(fileTranslationProvider).files[c.changed].id);
    spin();
    ASSERT_EQ(facade->held.size(), 1);
    facade->held.takeFirst()();
    for (int turn = 0; turn < 500 && container.read(fileTranslationProvider).files[c.changed].status != FileTranslateStatus::done; ++turn) {
      spin();
      QThread::msleep(2);
    }
    spin();
    ASSERT_EQ(container.read(fileTranslationProvider).files[c.changed].status, FileTranslateStatus::done);
    ASSERT_GT(cards[c.changed]->height(), heightBefore);
    EXPECT_EQ(list->widget()->findChildren<QWidget*>(QStringLiteral("translation_file_card")), cards);
    for (int i = 0; i < 30; ++i) {
      if (i == c.changed) continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(touches[i]->layouts, 0);
      if (i < c.changed) {
        EXPECT_EQ(touches[i]->paints, 0);
        EXPECT_EQ(touches[i]->moves, 0);
      }
    }
  }
}

// The list lays its cards out by their one height: a card in any state is as tall at every width.
TEST(FileTranslationList, ACardIsAsTallAtEveryWidthInEveryState) {
  FileTranslateItem idle;
  idle.id = QStringLiteral("a");
  idle.name = QStringLiteral("a rather long name of a chapter of the book that is being translated now.md");
  FileTranslateItem translating = idle;
  translating.status = FileTranslateStatus::translating;
  FileTranslateItem done = idle;
  done.status = FileTranslateStatus::done;
  done.translatedContent = QStringLiteral("第一段译文。\n第二段译文，比第一段长得多，长到在窄的卡片里要折好几行才放得下。");
  FileTranslateItem written = done;
  written.outputPath = QStringLiteral("/home/someone/Documents/translations/a rather long name of a chapter_translated.md");
  FileTranslateItem failed = idle;
  failed.status = FileTranslateStatus::error;
  failed.errorMessage = QStringLiteral("the node agent could not read the file because it is locked by another program for now");
  struct Case {
    const char* name;
    FileTranslateItem item;
    bool expanded;
  };
  const Case cases[] = {{"idle", idle, false},           {"translating", translating, false}, {"done", done, false},
                        {"done, text open", done, true}, {"written", written, false},         {"failed", failed, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileTranslationCard card({});
    card.present(c.item, c.expanded, TranslationTable());
    const int height = card.sizeHint().height();
    for (const int width : {220, 420, 900}) EXPECT_EQ(card.layout()->totalHeightForWidth(width), height) << width;
  }
}

// A translated book opens on its card a piece a turn: all of it arrives, copies as it was
// translated, and the view lays out only the lines in sight, again after the window narrows.
TEST(FileTranslationList, ALongTranslationOpensInPiecesAndARelayoutTakesOnlyWhatShows) {
  QString book;
  for (int i = 0; book.size() < 600000; ++i) {
    book += QStringLiteral("第 %1 段译文，讲述这一章里发生的事情。The paragraph goes on in English too.\r\n").arg(i);
    if (i % 50 == 0) book += QString(9000, QChar(u'长')) + QStringLiteral("\n");  // a line far longer than a block
  }
  FileTranslateItem done;
  done.id = QStringLiteral("book");
  done.name = QStringLiteral("book.md");
  done.status = FileTranslateStatus::done;
  done.translatedContent = book;
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  auto* card = new FileTranslationCard({}, &host);
  column->addWidget(card);
  column->addStretch(1);
  host.resize(900, 700);
  card->present(done, false, TranslationTable());
  host.show();
  QApplication::processEvents();

  card->present(done, true, TranslationTable());
  auto* view = card->findChild<core::widgets::OutsideTextView*>(QStringLiteral("translation_file_content"));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisibleTo(card));
  EXPECT_FALSE(view->isComplete());
  EXPECT_LE(view->document()->characterCount(),
            core::widgets::OutsideTextView::kPieceChars + core::widgets::OutsideTextView::kBlockChars + 1);
  for (int turn = 0; turn < 1000 && !view->isComplete(); ++turn) QApplication::processEvents();
  ASSERT_TRUE(view->isComplete());
  EXPECT_EQ(view->textBetween(0, view->document()->characterCount() - 1), book);
  view->selectAll();
  view->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), book);

  const auto laidOut = [view] {
    int laid = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
      if (block.layout() != nullptr && block.layout()->lineCount() > 0) ++laid;
    }
    return laid;
  };
  const int blocks = view->document()->blockCount();
  ASSERT_GT(blocks, 2000);
  QApplication::processEvents();
  EXPECT_LT(laidOut(), 40) << "of " << blocks;
  host.resize(560, 700);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_LT(laidOut(), 40) << "of " << blocks;
  const QTextLayout* first = view->document()->firstBlock().layout();
  ASSERT_GT(first->lineCount(), 0);
  EXPECT_LE(first->lineAt(0).width(), view->viewport()->width());
  // A change of the file's state keeps what the view holds.
  FileTranslateItem written = done;
  written.outputPath = QStringLiteral("/tmp/book_translated.md");
  card->present(written, true, TranslationTable());
  EXPECT_TRUE(view->isComplete());
  EXPECT_EQ(view->document()->blockCount(), blocks);
}

}  // namespace
}  // namespace features::translation
