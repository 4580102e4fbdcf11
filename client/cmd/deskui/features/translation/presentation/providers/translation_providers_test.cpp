/*
 * Drives the translation state holders through a real provider container, with a scripted gateway
 * in place of the translation service, so each test can fix what comes back and count what was
 * sent. A test changes a holder, runs its coroutine to the end with blockingWait, then reads the
 * state and the gateway's recorded calls. To act in the middle of a run, a test starts it without
 * waiting, drains events until a hook holds the batch, and releases the hook later. The gateway's
 * failure switches are call numbers counted from one over the life of the fixture, so a test has
 * to know how many batches went out before. The last test also brings up a fake node agent,
 * because an offer to run again depends on a real reconnect.
 */
#include "features/translation/presentation/providers/translation_providers.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace features::translation {
namespace {

// Answers every batch with "<text>@<target>"; hooks let a test refuse, fail or hold a call.
class ScriptedTranslationGateway final : public TranslationFacadeGateway {
 public:
  // Records the call before it can fail, so a thrown or refused batch still counts in batches and
  // moves the call number on. The hook runs next, then the two throwing switches, then the
  // refusal, and only then a normal answer, possibly shortened.
  QCoro::Task<BatchTranslation> translateBatch(QString source, QString target, QStringList texts,
                                               std::optional<QString> requestId) override {
    batches.append(texts);
    requestIds.append(requestId.value_or(QString()));
    // Taken before the hook can suspend, so a call made meanwhile cannot change which number this
    // one answers to.
    const int call = batches.size();
    if (beforeBatch) co_await beforeBatch(call);
    if (failBatch == call) throw core::services::StateError(QStringLiteral("transport"));
    if (lostBatch == call) throw core::services::GrpcStatusError(14, "connection lost");
    BatchTranslation answer;
    // A refusal is an ordinary answer carrying an error text, unlike the two cases above, which
    // throw. The holders handle the two by different paths, and the tests expect different
    // messages for them.
    if (refuseBatch == call) {
      answer.errorMessage = QStringLiteral("refused");
      co_return answer;
    }
    // Results are dropped from the end: 20 texts with shortBy 3 give 17, and 2 texts with shortBy
    // 2 give an empty but successful answer. The floor at 0 covers a batch smaller than shortBy,
    // such as 2 cues with shortBy 3.
    const qsizetype n = shortBy > 0 ? std::max<qsizetype>(0, texts.size() - shortBy) : texts.size();
    // A detected language is filled in only when the source was "auto"; with a fixed source it
    // stays empty.
    for (qsizetype i = 0; i < n; ++i) answer.results.append({texts.at(i) + u'@' + target, source == u"auto" ? QStringLiteral("en") : QString()});
    co_return answer;
  }
  QCoro::Task<LLMTranslation> translateWithLLM(QString providerId, QString, QString, QString target,
                                               QString text) override {
    llmTexts.append(providerId + u':' + text);
    LLMTranslation answer;
    // The text is already recorded here, so the refused text is in llmTexts too and the first call
    // is number 1. A value of 0 therefore matches no call.
    if (refuseLlm == llmTexts.size()) {
      answer.errorMessage = QStringLiteral("llm refused");
    } else {
      answer.translatedText = text + u'@' + target;
    }
    co_return answer;
  }
  // Both file routes end up here, so fileRequests counts requests from the plugin and the LLM
  // route together.
  core::async::Stream<FileTranslationEvent> translateFileStream(FileTranslationRequest request) override {
    fileRequests.append(request);
    // Compared after the append, so with lostFilesUpTo at 2 the first and second requests are lost
    // and the third goes through.
    const bool lost = fileRequests.size() <= lostFilesUpTo;
    // The outcome and the output path are captured by value when the request is made. Changing the
    // switches afterwards does not alter a stream already handed out.
    return core::async::Stream<FileTranslationEvent>([lost, written = fileOutputPath](core::async::StreamHandlers<FileTranslationEvent> h) {
      if (lost) {
        // The stream ends with an error and without a done message, which is how a connection lost
        // in mid-file looks to the holder.
        if (h.onError) h.onError(std::make_exception_ptr(core::services::GrpcStatusError(14, "connection lost")));
        return core::async::Subscription([] {});
      }
      // One paragraph, then the closing message. Both are delivered before the subscription is
      // returned, so a listener gets its data while it does not yet hold the subscription.
      FileTranslationEvent text;
      text.paragraphText = QStringLiteral("paragraph");
      if (h.onData) h.onData(text);
      FileTranslationEvent done;
      done.isDone = true;
      done.outputPath = written;
      if (h.onData) h.onData(done);
      return core::async::Subscription([] {});
    });
  }
  // The provider id is dropped, so a test cannot tell from the recorded request which route a file
  // took.
  core::async::Stream<FileTranslationEvent> translateFileWithLLM(FileTranslationRequest request, QString) override {
    return translateFileStream(std::move(request));
  }
  QCoro::Task<LanguageDetection> detectLanguage(QString text) override {
    detected.append(text);
    // A const value cannot be moved from, so the scripted detection is still whole for the next
    // call.
    co_return std::as_const(detection);
  }
  QCoro::Task<QList<LanguageInfo>> getSupportedLanguages() override { co_return defaultTranslationLanguages(); }

  // Doubles as the call counter for the batch switches. Nothing empties it within a test, so
  // numbers go on counting across several runs.
  QList<QStringList> batches;
  // Lines up with batches by index; a call without an id leaves an empty string in its place.
  QStringList requestIds;
  QStringList llmTexts;
  QList<FileTranslationRequest> fileRequests;
  QStringList detected;
  LanguageDetection detection;
  std::function<QCoro::Task<void>(int)> beforeBatch;
  // The number of the one batch that throws. Calls start at 1, so 0 switches it off; lostBatch and
  // refuseBatch work the same way.
  int failBatch = 0;
  int lostBatch = 0;
  // File requests up to this number end as the node agent's loss.
  qsizetype lostFilesUpTo = 0;
  // The file the final message of a file's stream names.
  QString fileOutputPath;
  int refuseBatch = 0;
  int refuseLlm = 0;
  // Unlike the numbered switches, this shortens each batch that gets through, until it is set back
  // to 0.
  qsizetype shortBy = 0;
};

// Each test gets a fresh fixture, so call counts and state start from nothing. The order of the
// members matters: the connector is built from the agent's data directory, and the container holds
// a plain pointer to the connector. Members are destroyed in reverse order, so the container goes
// before the connector it points to.
class TranslationStateTest : public ::testing::Test {
 protected:
  TextTranslationNotifier& text() { return container.read(textTranslationProvider.notifier()); }
  SubtitleTranslationNotifier& subtitles() { return container.read(subtitleTranslationProvider.notifier()); }

  // Loads a generated file through the holder's own parser, replacing the cues of an earlier call.
  // The asserts in here return from this helper only, so a test carries on after a failed load,
  // though it is marked as failed.
  void loadCues(int count) {
    QString srt;
    for (int i = 1; i <= count; ++i) {
      // Each cue is its number, a timing line, the text "cue N" and a blank line. The timing is
      // the same for all of them, since the tests that use this helper look only at texts and
      // counts.
      srt += QString::number(i) + QStringLiteral("\n00:00:01,000 --> 00:00:02,000\ncue ") + QString::number(i) +
             QStringLiteral("\n\n");
    }
    const QString path = dir.filePath(QStringLiteral("cues.srt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(srt.toUtf8());
    // Closed before loading, so that the buffered text is on disk when the holder reads the file.
    file.close();
    core::async::blockingWait(subtitles().loadSrtFile(path, QStringLiteral("cues.srt")));
    ASSERT_EQ(container.read(subtitleTranslationProvider).entries.size(), count);
  }

  std::shared_ptr<ScriptedTranslationGateway> gateway = std::make_shared<ScriptedTranslationGateway>();
  // Not started, so never connected, unless a test brings it up.
  core::connection::testing::FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector =
      std::make_unique<core::connection::NodeAgentConnector>(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::state::ProviderContainer container{
      {translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(gateway)),
       core::connection::nodeAgentConnectorProvider.overrideWithValue(connector.get())}};
  QTemporaryDir dir;
};

TEST_F(TranslationStateTest, BlankBoxesAreSkippedAndResultsPairWithTheRest) {
  // Box 0 exists from the start, so only the further boxes need addText().
  text().updateText(0, QStringLiteral("one"));
  text().addText();
  text().updateText(1, QStringLiteral("   "));
  text().addText();
  text().updateText(2, QStringLiteral(" two"));
  core::async::blockingWait(text().translate());
  const auto s = container.read(textTranslationProvider);
  // Only the wholly blank box is left out. The others go as typed: " two" keeps its leading space,
  // here and in its result.
  EXPECT_EQ(gateway->batches, (QList<QStringList>{{QStringLiteral("one"), QStringLiteral(" two")}}));
  EXPECT_FALSE(gateway->requestIds.first().isEmpty());
  EXPECT_EQ(s.results, (QStringList{QStringLiteral("one@zh"), QStringLiteral(" two@zh")}));
  // The source language was not set and the gateway reports "en" only for "auto", so this also
  // shows that "auto" is the starting source.
  EXPECT_EQ(s.detectedLanguages, (QStringList{QStringLiteral("en"), QStringLiteral("en")}));
  EXPECT_FALSE(s.isTranslating);
  ASSERT_EQ(s.history.size(), 2);
  EXPECT_EQ(s.history.at(0).sourceText, QStringLiteral("one"));
  EXPECT_EQ(s.history.at(0).sourceLanguage, QStringLiteral("en"));

  // Only blanks: nothing at all happens, not even to the error.
  core::state::ProviderContainer other{
      {translationFacadeServiceProvider.overrideWithValue(std::shared_ptr<TranslationFacadeGateway>(gateway))}};
  auto& blank = other.read(textTranslationProvider.notifier());
  blank.updateText(0, QStringLiteral("  "));
  const auto before = other.read(textTranslationProvider);
  core::async::blockingWait(blank.translate());
  // Compares the whole state, so a change to the flags, the error or the history would show as
  // well. The gateway is shared with the first container, hence one batch and not none.
  EXPECT_EQ(other.read(textTranslationProvider), before);
  EXPECT_EQ(gateway->batches.size(), 1);
}

TEST_F(TranslationStateTest, FailuresKeepThePreviousResultsAndShowTheirText) {
  text().updateText(0, QStringLiteral("a"));
  core::async::blockingWait(text().translate());
  // The run above was call 1, so this refuses the second. The throw further down is set for the
  // third, and the calls after that get through.
  gateway->refuseBatch = 2;
  core::async::blockingWait(text().translate());
  auto s = container.read(textTranslationProvider);
  EXPECT_EQ(s.errorMessage, std::optional<QString>(QStringLiteral("refused")));
  // A refusal leaves the earlier translation in view and adds no history record.
  EXPECT_EQ(s.results, QStringList{QStringLiteral("a@zh")});
  EXPECT_EQ(s.history.size(), 1);

  gateway->failBatch = 3;
  core::async::blockingWait(text().translate());
  s = container.read(textTranslationProvider);
  ASSERT_TRUE(s.errorMessage.has_value());
  EXPECT_TRUE(s.errorMessage->startsWith(QStringLiteral("翻译失败: "))) << s.errorMessage->toStdString();
  EXPECT_FALSE(s.isTranslating);

  // A short answer, or a success with nothing in it: as many results and records as came, and the
  // texts left without a translation are named.
  gateway->shortBy = 1;
  text().addText();
  // Two texts now go out and one result comes back, so the history grows by one record, from 1 to
  // 2.
  text().updateText(1, QStringLiteral("b"));
  core::async::blockingWait(text().translate());
  s = container.read(textTranslationProvider);
  EXPECT_EQ(s.results.size(), 1);
  EXPECT_EQ(s.history.size(), 2);
  EXPECT_EQ(s.errorMessage,
            std::optional<QString>(QStringLiteral("本地服务只送来 1/2 条译文，第 2 条原文没有译文，可以再翻译一次")));
  gateway->shortBy = 2;
  core::async::blockingWait(text().translate());
  s = container.read(textTranslationProvider);
  // An empty success does replace the results, where a refusal or a thrown failure keeps the old
  // ones.
  EXPECT_TRUE(s.results.isEmpty());
  EXPECT_EQ(s.errorMessage,
            std::optional<QString>(QStringLiteral("本地服务只送来 0/2 条译文，第 1、2 条原文没有译文，可以再翻译一次")));
  gateway->shortBy = 0;
  core::async::blockingWait(text().translate());
  EXPECT_FALSE(container.read(textTranslationProvider).errorMessage.has_value());
}

TEST_F(TranslationStateTest, LlmRouteSendsOneTextAtATimeAndStopsAtARefusal) {
  container.read(translationModeProvider.notifier()).setState(TranslationMode::llm);
  text().updateText(0, QStringLiteral("x"));
  // No provider chosen: the plugin translates.
  core::async::blockingWait(text().translate());
  EXPECT_EQ(gateway->batches.size(), 1);
  EXPECT_TRUE(gateway->llmTexts.isEmpty());

  container.read(llmTranslationConfigProvider.notifier()).setState(LLMTranslationConfig{QStringLiteral("p1")});
  text().addText();
  text().updateText(1, QStringLiteral("y"));
  text().addText();
  text().updateText(2, QStringLiteral("z"));
  // Three texts are waiting: x is answered, y is refused, and z is not sent at all.
  gateway->refuseLlm = 2;
  core::async::blockingWait(text().translate());
  auto s = container.read(textTranslationProvider);
  EXPECT_EQ(gateway->llmTexts, (QStringList{QStringLiteral("p1:x"), QStringLiteral("p1:y")}));
  EXPECT_EQ(s.errorMessage, std::optional<QString>(QStringLiteral("llm refused")));
  EXPECT_EQ(s.results, QStringList{QStringLiteral("x@zh")});  // the plugin's earlier run

  gateway->refuseLlm = 0;
  core::async::blockingWait(text().translate());
  s = container.read(textTranslationProvider);
  EXPECT_EQ(s.results.size(), 3);
  // The LLM answer carries no detected language, so the source code as chosen, "auto", is stored
  // for each text.
  EXPECT_EQ(s.detectedLanguages, (QStringList{QStringLiteral("auto"), QStringLiteral("auto"), QStringLiteral("auto")}));
}

TEST_F(TranslationStateTest, HistoryKeepsTheNewestHundredInTextOrder) {
  for (int i = 0; i < 5; ++i) {
    if (i > 0) text().addText();
    text().updateText(i, QStringLiteral("t%1").arg(i));
  }
  // 5 texts over 21 runs make 105 records, enough to go past a limit of one hundred.
  for (int run = 0; run < 21; ++run) core::async::blockingWait(text().translate());
  const auto s = container.read(textTranslationProvider);
  ASSERT_EQ(s.history.size(), kTranslationHistoryLimit);
  // The newest run comes first, yet within it the records stand in text order. A run therefore has
  // to go in front as one block; putting its records there one at a time would leave t4 at the
  // top.
  EXPECT_EQ(s.history.at(0).sourceText, QStringLiteral("t0"));
  EXPECT_EQ(s.history.at(4).sourceText, QStringLiteral("t4"));
  text().clearHistory();
  EXPECT_TRUE(container.read(textTranslationProvider).history.isEmpty());
}

TEST_F(TranslationStateTest, SwapMovesResultsIntoTheBoxes) {
  text().setTargetLanguage(QStringLiteral("ja"));
  text().updateText(0, QStringLiteral("hello"));
  text().swapLanguages();
  auto s = container.read(textTranslationProvider);
  EXPECT_EQ(s.sourceLanguage, QStringLiteral("ja"));
  // "auto" cannot be a target, so swapping away from it falls back to "en".
  EXPECT_EQ(s.targetLanguage, QStringLiteral("en"));
  // With nothing translated yet, the box keeps its text and that same text also becomes the
  // result.
  EXPECT_EQ(s.texts, QStringList{QStringLiteral("hello")});
  EXPECT_EQ(s.results, QStringList{QStringLiteral("hello")});

  core::async::blockingWait(text().translate());
  text().swapLanguages();
  s = container.read(textTranslationProvider);
  // Now there is a result: "hello@en" moves into the box and the former text "hello" becomes the
  // result. The languages trade places as they are, because neither is "auto" any more.
  EXPECT_EQ(s.texts, QStringList{QStringLiteral("hello@en")});
  EXPECT_EQ(s.results, QStringList{QStringLiteral("hello")});
  EXPECT_EQ(s.sourceLanguage, QStringLiteral("en"));
  EXPECT_EQ(s.targetLanguage, QStringLiteral("ja"));

  text().removeText(0);  // the only box stays
  EXPECT_EQ(container.read(textTranslationProvider).texts.size(), 1);
}

TEST_F(TranslationStateTest, DetectionSkipsBlankInputAndKeepsTheAgentsOrder) {
  auto& detect = container.read(languageDetectProvider.notifier());
  detect.setInputText(QStringLiteral("   "));
  core::async::blockingWait(detect.detect());
  EXPECT_TRUE(gateway->detected.isEmpty());

  // The entry with the lower value comes first on purpose. A holder that sorted by it would put
  // zh, at 0.7, ahead of ja, at 0.2, and fail the check below.
  gateway->detection.languages = {{QStringLiteral("ja"), QStringLiteral("日语"), 0.2},
                                  {QStringLiteral("zh"), QStringLiteral("中文"), 0.7}};
  detect.setInputText(QStringLiteral(" 漢字 "));
  core::async::blockingWait(detect.detect());
  // The blank check does not trim what is sent; the spaces around the text go along.
  EXPECT_EQ(gateway->detected, QStringList{QStringLiteral(" 漢字 ")});
  EXPECT_EQ(container.read(languageDetectProvider).results.first().code, QStringLiteral("ja"));
  // New input drops the old results at once, so they are not shown beside a text they do not
  // belong to.
  detect.setInputText(QStringLiteral("x"));
  EXPECT_TRUE(container.read(languageDetectProvider).results.isEmpty());
}

TEST_F(TranslationStateTest, SubtitlesGoInBatchesOfTwentyWithProgress) {
  loadCues(45);
  QList<double> progress;
  auto sub = container.listen(subtitleTranslationProvider,
                              [&progress](const SubtitleTranslationState& s) { progress.append(s.progress()); });
  core::async::blockingWait(subtitles().translateAll());
  ASSERT_EQ(gateway->batches.size(), 3);
  EXPECT_EQ(gateway->batches.at(0).size(), 20);
  EXPECT_EQ(gateway->batches.at(2).size(), 5);
  // 45 cues go as 20, 20 and 5, so the state is published at 20 and at 40 translated cues. The
  // doubles are compared exactly, which works because progress() has to come from the same
  // division.
  EXPECT_TRUE(progress.contains(20.0 / 45.0));
  EXPECT_TRUE(progress.contains(40.0 / 45.0));
  const auto s = container.read(subtitleTranslationProvider);
  EXPECT_TRUE(s.isAllTranslated());
  EXPECT_FALSE(s.isTranslating);
  EXPECT_EQ(s.entries.at(44).translatedText, QStringLiteral("cue 45@zh"));
}

TEST_F(TranslationStateTest, CancellingLetsTheBatchInFlightLandAndSendsNoMore) {
  loadCues(45);
  auto hold = std::make_shared<core::async::Completer<void>>();
  // The completer is passed as an argument, not captured. A coroutine's parameters live in its own
  // frame, whereas the captures of a lambda die with the lambda object, even while the coroutine
  // is suspended.
  gateway->beforeBatch = core::async::bindFrame(
      [](auto hold, int call) -> QCoro::Task<void> {
        if (call == 2) co_await hold->wait();
      },
      hold);
  // Started but not waited for: waiting here would hang, since the second batch is released only
  // further down. Draining events lets the first batch land and brings the second to the hook.
  auto run = subtitles().translateAll();
  core::async::drainEvents();
  ASSERT_EQ(gateway->batches.size(), 2);
  // Cancelled while batch 2 is held, so its answer arrives after the cancel and must still be
  // written: 20 + 20 = 40 cues, and the last 5 are not sent.
  subtitles().cancelTranslation();
  hold->complete();
  core::async::blockingWait(run);
  const auto s = container.read(subtitleTranslationProvider);
  EXPECT_EQ(gateway->batches.size(), 2);
  EXPECT_EQ(s.translatedCount, 40);
  EXPECT_TRUE(s.entries.at(39).isTranslated);
  EXPECT_FALSE(s.entries.at(40).isTranslated);
  EXPECT_FALSE(s.isTranslating);
}

TEST_F(TranslationStateTest, AClearedListNeverGetsTheOldCuesBack) {
  loadCues(30);
  auto hold = std::make_shared<core::async::Completer<void>>();
  gateway->beforeBatch =
      core::async::bindFrame([](auto hold, int) -> QCoro::Task<void> { co_await hold->wait(); }, hold);
  auto run = subtitles().translateAll();
  core::async::drainEvents();
  // The list is emptied while the first batch of 20 is on its way. Its late answer must write
  // nothing, and the 10 cues left over must not be sent.
  subtitles().clear();
  hold->complete();
  core::async::blockingWait(run);
  const auto s = container.read(subtitleTranslationProvider);
  EXPECT_TRUE(s.entries.isEmpty());
  EXPECT_FALSE(s.isTranslating);
  EXPECT_EQ(gateway->batches.size(), 1);
}

TEST_F(TranslationStateTest, SubtitleFailuresKeepWhatCame) {
  loadCues(45);
  gateway->shortBy = 3;
  gateway->refuseBatch = 2;
  core::async::blockingWait(subtitles().translateAll());
  auto s = container.read(subtitleTranslationProvider);
  // The first batch brings 20 - 3 = 17 results. The second is refused, which ends the run, so the
  // third is not sent and the 17 stay.
  EXPECT_EQ(s.translatedCount, 17);  // only the cues that came back count
  EXPECT_TRUE(s.entries.at(16).isTranslated);
  EXPECT_FALSE(s.entries.at(17).isTranslated);
  EXPECT_EQ(s.errorMessage, std::optional<QString>(QStringLiteral("refused")));

  // A file with nothing parsable keeps the cues already loaded.
  const QString junk = dir.filePath(QStringLiteral("junk.srt"));
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("no cues here");
  file.close();
  core::async::blockingWait(subtitles().loadSrtFile(junk, QStringLiteral("junk.srt")));
  s = container.read(subtitleTranslationProvider);
  EXPECT_EQ(s.entries.size(), 45);
  EXPECT_EQ(s.errorMessage, std::optional<QString>(QStringLiteral("未能解析到字幕条目，请确认文件格式为 SRT")));

  core::async::blockingWait(subtitles().loadSrtFile(dir.filePath(QStringLiteral("missing.srt")), QStringLiteral("m")));
  s = container.read(subtitleTranslationProvider);
  ASSERT_TRUE(s.errorMessage.has_value());
  EXPECT_TRUE(s.errorMessage->startsWith(QStringLiteral("读取文件失败: ")));

  // Cues whose times are no times, or run backwards: named, kept as written, and the rest
  // translate; the export writes the timing back as it was read.
  for (const auto& timing : {"not a time --> also not", "00:00:99,999 --> 00:00:01,000", "00:00:05,000 --> 00:00:01,000"}) {
    const QString bad = dir.filePath(QStringLiteral("bad.srt"));
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Only the second cue has the odd timing, and it ends the file without a blank line after it,
    // so the parser has to close the last cue at the end of the text.
    badFile.write(QByteArray("1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n") + timing + "\nbroken\n");
    badFile.close();
    core::async::blockingWait(subtitles().loadSrtFile(bad, QStringLiteral("bad.srt")));
    s = container.read(subtitleTranslationProvider);
    ASSERT_EQ(s.entries.size(), 2) << timing;
    EXPECT_EQ(s.errorMessage, std::optional<QString>(QStringLiteral("字幕 2 的时间轴无法识别或结束早于开始，已按原样保留：%1")
                                                         .arg(QString::fromUtf8(timing))))
        << timing;
    // Left at 3, shortBy would take both results of this two-cue file away.
    gateway->shortBy = 0;
    gateway->refuseBatch = 0;
    core::async::blockingWait(subtitles().translateAll());
    s = container.read(subtitleTranslationProvider);
    EXPECT_TRUE(s.isAllTranslated()) << timing;
    EXPECT_FALSE(s.errorMessage.has_value()) << timing;
    // The export keeps cue numbers and timing lines as they were read, including those that are no
    // times, and replaces only the text.
    EXPECT_EQ(s.toSrtContent(), QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nfine@zh\n\n2\n%1\nbroken@zh\n")
                                    .arg(QString::fromUtf8(timing)));
  }
}

// A batch answered with fewer results than cues: only what came counts, the cues left out are named,
// no export is offered, and the rest can be translated on their own.
TEST_F(TranslationStateTest, CuesAShortAnswerLeftOutAreNamedAndTranslatedOnTheirOwn) {
  loadCues(25);
  gateway->shortBy = 2;
  core::async::blockingWait(subtitles().translateAll());
  auto s = container.read(subtitleTranslationProvider);
  // 25 cues go as 20 and 5, and each batch comes back two short: 18 + 3 = 21. The gaps are
  // therefore at the end of each batch, cues 19 and 20, then 24 and 25.
  EXPECT_EQ(s.translatedCount, 21);
  EXPECT_FALSE(s.isAllTranslated());
  EXPECT_TRUE(s.isPartlyTranslated());
  EXPECT_EQ(s.untranslatedIndexes(), (QList<qint64>{19, 20, 24, 25}));
  EXPECT_EQ(s.errorMessage,
            std::optional<QString>(QStringLiteral("4 条字幕没有收到译文（字幕 19、20、24、25），可以只翻译这些字幕")));
  EXPECT_LT(s.progress(), 1.0);

  gateway->shortBy = 0;
  core::async::blockingWait(subtitles().translateRest());
  ASSERT_EQ(gateway->batches.size(), 3);
  EXPECT_EQ(gateway->batches.at(2), (QStringList{QStringLiteral("cue 19"), QStringLiteral("cue 20"), QStringLiteral("cue 24"),
                                                  QStringLiteral("cue 25")}));
  s = container.read(subtitleTranslationProvider);
  EXPECT_TRUE(s.isAllTranslated());
  EXPECT_EQ(s.translatedCount, 25);
  EXPECT_DOUBLE_EQ(s.progress(), 1.0);
  EXPECT_FALSE(s.errorMessage.has_value());
  EXPECT_EQ(s.entries.at(0).translatedText, QStringLiteral("cue 1@zh"));
  // The four results of the last batch belong to scattered positions. The fourth has to land at
  // index 24, not at index 3, so results are matched to the positions that were sent.
  EXPECT_EQ(s.entries.at(24).translatedText, QStringLiteral("cue 25@zh"));
}

// A file the node agent says it wrote is shown only once it is there; otherwise the translation
// is done with a word, and its text can still be saved.
TEST_F(TranslationStateTest, AnOutputFileSaidWrittenIsShownOnlyWhenItIsThere) {
  auto& files = container.read(fileTranslationProvider.notifier());
  const QString written = dir.filePath(QStringLiteral("notes_translated.txt"));
  QFile out(written);
  // Opened and closed just to create an empty file; what counts is that it exists, not what is in
  // it.
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.close();
  const std::pair<QString, bool> cases[] = {{written, true}, {dir.filePath(QStringLiteral("never/written.txt")), false}};
  for (const auto& [path, there] : cases) {
    // Removes the previous case's item, so that index 0 below is the file of this case.
    files.clearAll();
    files.addFiles({{QStringLiteral("txt"), QStringLiteral("notes.txt"), dir.filePath(QStringLiteral("notes.txt"))}});
    gateway->fileOutputPath = path;
    core::async::blockingWait(files.translateAll());
    // value(0) gives a default item if the list is empty, so a lost item shows up as a failed
    // check and not as an out-of-range access.
    const auto item = container.read(fileTranslationProvider).files.value(0);
    EXPECT_EQ(item.status, FileTranslateStatus::done) << path.toStdString();
    EXPECT_EQ(item.translatedContent, std::optional<QString>(QStringLiteral("paragraph")));
    EXPECT_EQ(item.hasOutputFile(), there) << path.toStdString();
    if (there) {
      EXPECT_FALSE(item.errorMessage.has_value());
    } else {
      EXPECT_EQ(item.errorMessage, std::optional<QString>(QStringLiteral("翻译完成，但本地服务报告的输出文件不存在：%1。可以用“保存译文”另存").arg(path)));
    }
  }
}

TEST_F(TranslationStateTest, TranslateAllTakesOnlyWaitingFilesAndRemovedFilesDropTheirAnswers) {
  auto& files = container.read(fileTranslationProvider.notifier());
  // The extension is in capitals here, yet the type below has to come out as text/plain, so the
  // lookup must ignore case.
  files.addFiles({{QStringLiteral("TXT"), QStringLiteral("a.TXT"), QStringLiteral("/a.TXT")},
                  {QStringLiteral("md"), QStringLiteral("b.md"), QStringLiteral("/b.md")}});
  auto s = container.read(fileTranslationProvider);
  EXPECT_EQ(s.files.at(0).mimeType, QStringLiteral("text/plain"));
  EXPECT_NE(s.files.at(0).id, s.files.at(1).id);
  core::async::blockingWait(files.translateAll());
  EXPECT_EQ(gateway->fileRequests.size(), 2);
  EXPECT_EQ(container.read(fileTranslationProvider).doneCount(), 2);
  // Both files are done and none is waiting, so a second run sends nothing.
  core::async::blockingWait(files.translateAll());
  EXPECT_EQ(gateway->fileRequests.size(), 2);
  EXPECT_FALSE(gateway->fileRequests.first().outputDir.has_value());

  files.removeFile(s.files.at(0).id);
  // The id comes from the earlier snapshot and no longer matches an item. The call has to finish
  // quietly and must not bring the file back.
  core::async::blockingWait(files.retranslateFile(s.files.at(0).id));
  EXPECT_EQ(container.read(fileTranslationProvider).files.size(), 1);
}

// Causes on this machine in plain words, and a run the node agent's loss cut short said as such.
TEST_F(TranslationStateTest, LocalCausesAndALostNodeAgentAreSaidPlainly) {
  const QString binary = dir.filePath(QStringLiteral("binary.srt"));
  QFile file(binary);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The length is given because the literal holds a zero byte; without it the array would end
  // there, after two bytes.
  file.write(QByteArray("\xFF\xFE\x00\x81 not text", 14));
  file.close();
  core::async::blockingWait(subtitles().loadSrtFile(binary, QStringLiteral("binary.srt")));
  EXPECT_EQ(container.read(subtitleTranslationProvider).errorMessage,
            std::optional<QString>(QStringLiteral("读取文件失败: 文件格式不正确：") + binary));

  loadCues(3);
  // Loading sends nothing, so the first batch of this test is the run below.
  gateway->lostBatch = 1;
  core::async::blockingWait(subtitles().translateAll());
  const auto interrupted = container.read(subtitleTranslationProvider).errorMessage.value_or(QString());
  EXPECT_TRUE(interrupted.startsWith(QStringLiteral("翻译被中断"))) << interrupted.toStdString();
  EXPECT_FALSE(container.read(subtitleTranslationProvider).isTranslating);

  // A chosen folder below a plain file: the item says why, nothing is sent.
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  auto& files = container.read(fileTranslationProvider.notifier());
  // Read, changed and set back whole, so the other output settings stay as they were.
  auto config = container.read(fileTranslationProvider).outputConfig;
  config.outputDir = plain.fileName() + QStringLiteral("/out");
  files.setOutputConfig(config);
  files.addFiles({{QStringLiteral("txt"), QStringLiteral("a.txt"), dir.filePath(QStringLiteral("a.txt"))}});
  core::async::blockingWait(files.translateAll());
  const auto item = container.read(fileTranslationProvider).files.at(0);
  EXPECT_EQ(item.status, FileTranslateStatus::error);
  // The message names the plain file that blocks the path, not the "out" folder that was asked for
  // below it.
  EXPECT_EQ(item.errorMessage, std::optional<QString>(QStringLiteral("无法写入文件夹：") + plain.fileName()));
  EXPECT_TRUE(gateway->fileRequests.isEmpty());
}

// The node agent back after its loss cut a run short: the holder says so once and, on request,
// runs the same work again, but only while that work is still there and the user did not stop it.
TEST_F(TranslationStateTest, ARunCutShortByTheNodeAgentsLossIsOfferedAgainOnceItIsBack) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}})")));
  core::async::blockingWait(connector->initialize());
  // Declared before the subscription, so it outlives the listener that writes into it.
  std::vector<core::feedback::AppFeedbackEvent> notices;
  auto heard = container.listen(core::feedback::appFeedbackProvider,
                                [&notices](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                  if (e) notices.push_back(*e);
                                });
  auto& files = container.read(fileTranslationProvider.notifier());
  const QString subtitleOffer = QStringLiteral("字幕翻译已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新翻译。");
  const QString fileOffer = QStringLiteral("文件翻译已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新翻译。");
  // The gateway is shared by all cases and its count keeps growing, so the number is worked out
  // from the batches sent so far. After two batches it is 3. It has to be called right before the
  // run it is meant for.
  const auto loseNextBatch = [this] { gateway->lostBatch = static_cast<int>(gateway->batches.size()) + 1; };
  const struct {
    const char* name;
    // Runs the work that the loss cuts short, and whatever the user does before the return.
    std::function<void()> lose;
    // Empty when no notice may appear; such a case has no follow-up function either.
    std::optional<QString> offer;
    // After the offer was taken, given the batches sent before: the same work went out again.
    std::function<void(qsizetype)> again;
  } cases[] = {
      {"subtitles",
       [&] {
         loadCues(3);
         loseNextBatch();
         core::async::blockingWait(subtitles().translateAll());
       },
       subtitleOffer,
       [&](qsizetype before) {
         ASSERT_EQ(gateway->batches.size(), before + 1);
         // The batch at before - 1 is the one that was lost, so the new batch must carry the same
         // texts.
         EXPECT_EQ(gateway->batches.last(), gateway->batches.at(before - 1));  // the cues the loss cut off
         EXPECT_TRUE(container.read(subtitleTranslationProvider).isAllTranslated());
       }},
      {"subtitles cleared meanwhile",
       [&] {
         loadCues(3);
         loseNextBatch();
         core::async::blockingWait(subtitles().translateAll());
         subtitles().clear();
       },
       std::nullopt, nullptr},
      {"subtitles stopped by the user",
       [&] {
         loadCues(45);
         auto hold = std::make_shared<core::async::Completer<void>>();
         // The second batch of this run: the first lands, the second is held and then lost. The
         // user's stop comes before the loss is known, so the later failure must not lead to an
         // offer.
         const int held = static_cast<int>(gateway->batches.size()) + 2;
         gateway->lostBatch = held;
         gateway->beforeBatch = core::async::bindFrame(
             [](auto hold, auto held, int call) -> QCoro::Task<void> {
               if (call == held) co_await hold->wait();
             },
             hold, held);
         auto run = subtitles().translateAll();
         core::async::drainEvents();
         subtitles().cancelTranslation();
         hold->complete();
         core::async::blockingWait(run);
         gateway->beforeBatch = nullptr;
       },
       std::nullopt, nullptr},
      {"files",
       [&] {
         // Both files of this case are lost, requests 1 and 2; the repeats, 3 and 4, go through.
         gateway->lostFilesUpTo = gateway->fileRequests.size() + 2;
         files.addFiles({{QStringLiteral("txt"), QStringLiteral("a.txt"), QStringLiteral("/a.txt")},
                         {QStringLiteral("md"), QStringLiteral("b.md"), QStringLiteral("/b.md")}});
         core::async::blockingWait(files.translateAll());
         const auto s = container.read(fileTranslationProvider);
         EXPECT_EQ(s.files.at(1).errorMessage.value_or(QString()).left(5), QStringLiteral("翻译被中断"));
       },
       fileOffer,
       [&](qsizetype) {
         // An absolute count, which holds because no earlier case sends files: two lost requests
         // and two repeats, in the order the files were added.
         ASSERT_EQ(gateway->fileRequests.size(), 4);
         EXPECT_EQ(gateway->fileRequests.at(2).filePath, QStringLiteral("/a.txt"));
         EXPECT_EQ(gateway->fileRequests.at(3).filePath, QStringLiteral("/b.md"));
         EXPECT_EQ(container.read(fileTranslationProvider).doneCount(), 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    // Gone for its health check too while the loss is caught, as a node agent that went away is.
    ASSERT_TRUE(agent.reload(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_NOT_SERVING"}})")));
    c.lose();
    core::async::drainEvents();
    EXPECT_TRUE(notices.empty());  // nothing is said before the node agent is back
    ASSERT_TRUE(agent.reload(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}})")));
    // The agent reports itself healthy first and the connector reconnects after that; draining
    // then lets the holder notice the return and publish its offer.
    ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
    core::async::drainEvents();
    if (!c.offer) {
      EXPECT_TRUE(notices.empty());
      // Skips the rest because there is no offer to take, and the empty follow-up function would
      // throw if called.
      continue;
    }
    // Also one for the files case: two files were lost, but they share a single offer.
    ASSERT_EQ(notices.size(), 1U);
    // A copy, because a notice arriving while the action runs could move the vector's elements.
    const auto offer = notices.back();
    EXPECT_EQ(offer.severity, core::feedback::AppFeedbackSeverity::warning);
    EXPECT_EQ(offer.message, *c.offer);
    EXPECT_EQ(offer.actionLabel, std::optional<QString>(QStringLiteral("重新翻译")));
    ASSERT_TRUE(offer.hasAction());
    const auto before = gateway->batches.size();
    (*offer.onAction)();
    // The action gives nothing to wait on, so the repeated work is carried to its end by draining
    // events.
    core::async::drainEvents();
    c.again(before);
    // Said once: a later return offers nothing more.
    ASSERT_TRUE(core::async::blockingWait(connector->reconnect()));
    core::async::drainEvents();
    EXPECT_EQ(notices.size(), 1U);
  }
}

}  // namespace
}  // namespace features::translation
