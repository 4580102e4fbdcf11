// What the speech, embedding, rerank and translation tabs compute on the client: the requests
// they build, the answers they gather and the texts they show of them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "features/plugins/presentation/pages/settings/diarization/debug_tab/diarization_debug_models.h"
#include "features/plugins/presentation/pages/settings/embedding_common/embedding_formats.h"
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_models.h"
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_models.h"
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_models.h"

namespace features::plugin_manager {
namespace {

// Calls the client-side model functions directly with literal inputs and compares the requests,
// rows and texts they return. Small builders supply the TTS input, languages, voices, chunks, WAV
// header and rerank results, and tables of cases run one set of checks over many inputs. The tests
// share no state: each makes its own data, and only the file-writing test touches the disk, inside
// a temporary directory. An ASSERT on a size, a mode or an optional stops a test before a later
// line would index or dereference a result that is not there.
TTSDebugInput ttsSampleInput() {
  TTSDebugInput input;
  // The padding makes trimming visible, and no language or speaker is passed, so later checks see
  // the fallback values. The items are shared pointers: a copied input would still point at the
  // same ones, hence a new set on each call.
  input.customVoice = {std::make_shared<CustomVoiceBatchItemData>(QStringLiteral("  你好  ")),
                       std::make_shared<CustomVoiceBatchItemData>(QStringLiteral("Hello"))};
  input.voiceDesign = {std::make_shared<VoiceDesignBatchItemData>(QStringLiteral("t"), QStringLiteral("warm"))};
  input.voiceClone = {std::make_shared<VoiceCloneBatchItemData>(QStringLiteral("   "))};
  return input;
}

TEST(TTSDebugRequest, TheModelTypeChoosesTheModeAndEveryTextIsTrimmed) {
  auto input = ttsSampleInput();
  input.modelType = TTSModelType::customVoice;
  input.speed = 1.3;
  const auto custom = buildSynthesizeRequest(QStringLiteral("17"), input);
  EXPECT_EQ(custom.requestId, QStringLiteral("17"));
  EXPECT_EQ(custom.encoding, TTSAudioEncoding::wav);
  EXPECT_DOUBLE_EQ(custom.speed, 1.3);
  ASSERT_EQ(custom.mode, TTSSynthesisMode::customVoice);
  ASSERT_EQ(custom.customVoiceItems.size(), 2);
  // All three lists of the sample input are filled, so the empty lists here show that only the
  // list of the chosen mode reaches the request.
  EXPECT_TRUE(custom.voiceDesignItems.isEmpty());
  EXPECT_TRUE(custom.voiceCloneItems.isEmpty());
  EXPECT_EQ(custom.customVoiceItems[0].text, QStringLiteral("你好"));
  EXPECT_EQ(custom.customVoiceItems[0].language, QStringLiteral("Chinese"));
  EXPECT_EQ(custom.customVoiceItems[0].speaker, QStringLiteral("Vivian"));
  // The sample input sets none of these, so the figures pin the defaults that go out when nothing
  // is changed.
  const auto& params = custom.generationParams;
  EXPECT_TRUE(params.doSample);
  EXPECT_EQ(params.topK, 50);
  EXPECT_EQ(params.maxNewTokens, 2048);
  EXPECT_DOUBLE_EQ(params.repetitionPenalty, 1.05);
  EXPECT_TRUE(params.nonStreamingMode);

  input.modelType = TTSModelType::voiceDesign;
  const auto design = buildSynthesizeRequest(QStringLiteral("1"), input);
  ASSERT_EQ(design.mode, TTSSynthesisMode::voiceDesign);
  EXPECT_EQ(design.voiceDesignItems[0].instruct, QStringLiteral("warm"));
  EXPECT_TRUE(design.customVoiceItems.isEmpty());

  // A base model, an unspecified one and one of a type not known yet all clone; a text of spaces
  // goes empty.
  for (const auto type : {TTSModelType::base, TTSModelType::unspecified, static_cast<TTSModelType>(9)}) {
    input.modelType = type;
    input.referenceText = QStringLiteral("  what the reference says ");
    input.xVectorOnly = true;
    const auto clone = buildSynthesizeRequest(QStringLiteral("1"), input);
    ASSERT_EQ(clone.mode, TTSSynthesisMode::voiceClone);
    // QString compares a null and an empty string as equal, so this accepts either form.
    EXPECT_EQ(clone.voiceCloneItems[0].text, QString());
    EXPECT_EQ(clone.referenceText, QStringLiteral("what the reference says"));
    EXPECT_TRUE(clone.xVectorOnlyMode);
    EXPECT_FALSE(clone.referenceAudio.has_value());
  }
}

TEST(TTSDebugRequest, TheReferenceAudioIsAWebAddressAPathOrNothing) {
  // Blank text gives an empty optional, not a reference with an empty value, so callers must test
  // it before dereferencing.
  EXPECT_FALSE(buildTTSRefAudio(QStringLiteral("   ")).has_value());
  const auto web = buildTTSRefAudio(QStringLiteral(" https://example.com/ref.wav "));
  ASSERT_TRUE(web.has_value());
  EXPECT_EQ(web->source, TTSReferenceAudio::Source::url);
  EXPECT_EQ(web->value, QStringLiteral("https://example.com/ref.wav"));
  const auto local = buildTTSRefAudio(QStringLiteral("/home/me/ref.wav"));
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->source, TTSReferenceAudio::Source::localPath);
  // "ftp://" is not a web address the worker fetches: it goes as a path.
  EXPECT_EQ(buildTTSRefAudio(QStringLiteral("ftp://x"))->source, TTSReferenceAudio::Source::localPath);
}

TTSLanguageInfo ttsLanguage(const char* code) {
  TTSLanguageInfo language;
  language.languageCode = QString::fromUtf8(code);
  return language;
}
// The native language defaults to an empty string, which gives a voice that cannot be picked for
// its language.
TTSVoiceInfo ttsVoice(const char* id, const char* native = "") {
  TTSVoiceInfo voice;
  voice.voiceId = QString::fromUtf8(id);
  voice.nativeLanguage = QString::fromUtf8(native);
  return voice;
}

TEST(TTSDebugSamples, TheSampleItemsTakeThePluginsCodesAndVoices) {
  struct Case {
    const char* name;
    QList<TTSLanguageInfo> languages;
    QList<TTSVoiceInfo> voices;
    int customItems;
    QString firstLanguage, firstSpeaker, secondLanguage, secondSpeaker;
  };
  // In the first case the first item takes zh-CN although ja is listed earlier, and the second
  // takes en-US with v2, whose en-GB is an English code. Without such matches both items take the
  // first language, and the second item takes the second voice. With a single voice the second
  // speaker stays Vivian; with none the first speaker is cleared. An empty language list leaves
  // the items as they were, even though a voice is offered.
  const QList<Case> cases{
      {"zh and en codes", {ttsLanguage("ja"), ttsLanguage("zh-CN"), ttsLanguage("en-US")},
       {ttsVoice("v1"), ttsVoice("v2", "en-GB"), ttsVoice("v3")}, 2, "zh-CN", "v1", "en-US", "v2"},
      {"no zh code, no en voice", {ttsLanguage("ja"), ttsLanguage("ko")}, {ttsVoice("v1"), ttsVoice("v2")}, 2, "ja",
       "v1", "ja", "v2"},
      {"exactly one voice", {ttsLanguage("zh")}, {ttsVoice("only")}, 2, "zh", "only", "zh", "Vivian"},
      {"no voices", {ttsLanguage("zh")}, {}, 2, "zh", "", "zh", "Vivian"},
      {"second item removed", {ttsLanguage("zh"), ttsLanguage("en")}, {ttsVoice("a"), ttsVoice("b")}, 1, "zh", "a",
       "", ""},
      {"no languages", {}, {ttsVoice("a")}, 2, "Chinese", "Vivian", "Chinese", "Vivian"},
  };
  for (const auto& c : cases) {
    auto input = ttsSampleInput();
    // Shrinking to one item stands for a user who removed the second sample; filling must then not
    // reach for it.
    input.customVoice.resize(c.customItems);
    fillTTSSampleItems(c.languages, c.voices, input);
    EXPECT_EQ(input.customVoice[0]->language, c.firstLanguage) << c.name;
    EXPECT_EQ(input.customVoice[0]->speaker, c.firstSpeaker) << c.name;
    // Item 1 does not exist in the case with one item, so indexing it would be out of range.
    if (c.customItems > 1) {
      EXPECT_EQ(input.customVoice[1]->language, c.secondLanguage) << c.name;
      EXPECT_EQ(input.customVoice[1]->speaker, c.secondSpeaker) << c.name;
    }
    // The design and clone items follow the first custom item's language, also when that is the
    // fallback.
    EXPECT_EQ(input.voiceDesign[0]->language, c.firstLanguage) << c.name;
    EXPECT_EQ(input.voiceClone[0]->language, c.firstLanguage) << c.name;
  }
}

// The bytes are read up to the first NUL, so audio passed here must be plain text. A total of 0
// means the chunk does not report one.
TTSSynthesisChunk ttsChunk(int item, const char* bytes, int total = 0) {
  TTSSynthesisChunk chunk;
  chunk.itemIndex = item;
  chunk.audioData = QByteArray(bytes);
  chunk.totalItems = total;
  return chunk;
}

TEST(TTSDebugStream, ChunksGatherPerItemAndAnyErrorEndsTheJob) {
  SynthesisCollector collector;
  // Item 2 arrives before item 0, so gathering cannot lean on the order of arrival.
  EXPECT_TRUE(collector.add(ttsChunk(2, "C")));
  EXPECT_TRUE(collector.add(ttsChunk(0, "A1")));
  EXPECT_TRUE(collector.add(ttsChunk(0, "A2")));
  // A chunk with nothing set is accepted and adds no bytes: item 0 still reads A1A2 below.
  EXPECT_TRUE(collector.add(TTSSynthesisChunk{}));
  // Two items have audio, yet the total is 1: it is not worked out from the items seen.
  EXPECT_EQ(collector.totalItems(), 1);  // never reported
  EXPECT_EQ(collector.audio().begin()->first, 0);
  EXPECT_EQ(collector.audio().at(0), QByteArray("A1A2"));

  // Any error the worker reports ends the job; its text is what is kept.
  SynthesisCollector failed;
  EXPECT_TRUE(failed.add(ttsChunk(0, "A", 3)));
  TTSSynthesisChunk error;
  error.error = QStringLiteral("failed");
  EXPECT_FALSE(failed.add(error));
  // The error sticks: a good chunk that comes after it is refused as well.
  EXPECT_FALSE(failed.add(ttsChunk(0, "B")));
  EXPECT_TRUE(failed.error().has_value());
  // Item 0 had already received a byte, so this shows that audio gathered before the error is not
  // offered afterwards.
  EXPECT_FALSE(failed.hasAudio());
}

TEST(TTSDebugFiles, FilesAreWrittenInItemOrderAndNeverOverAnExistingOne) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("a/b"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // This is the name that item 0 of job 7 would otherwise get, so the writer meets a collision on
  // its first file.
  QFile existing(QDir(folder).filePath(QStringLiteral("tts_debug_7_0.wav")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();
  // std::map sorts its keys, so the items are walked as 0, 1, 2 whatever order they are written in
  // here.
  const std::map<int, QByteArray> audio{{2, "cc"}, {0, "a"}, {1, "bbb"}};
  const auto files = writeSynthesisFiles(folder, 7, audio);
  ASSERT_EQ(files.paths.size(), 3);
  // Item 0 must land under some other name; the test leaves open which one.
  EXPECT_NE(files.paths[0], existing.fileName());
  EXPECT_TRUE(files.paths[1].endsWith(QStringLiteral("tts_debug_7_1.wav")));
  // 1 + 3 + 2 bytes; the four bytes of the file already there are not counted.
  EXPECT_EQ(files.totalBytes, 6);
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), QByteArray("keep"));
}

TEST(TTSDebugTexts, SizesSliderValuesAndMarks) {
  // The unit is chosen before rounding: 1048575 bytes is one short of a megabyte, so it stays in
  // KB and rounds up to 1024.0 KB.
  const std::vector<std::pair<qint64, const char*>> sizes{
      {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}};
  for (const auto& [bytes, text] : sizes) {
    EXPECT_EQ(ttsSizeText(bytes), QLatin1String(text)) << bytes;
  }
  // The number of decimals depends on the size of the value: 50 still shows two, while 100 and
  // 2048 show none.
  const std::vector<std::pair<double, const char*>> values{
      {50, "50.00"}, {100, "100"}, {0.9, "0.90"}, {2048, "2048"}, {1.05, "1.05"}};
  for (const auto& [value, text] : values) {
    EXPECT_EQ(ttsParamValueText(value), QLatin1String(text)) << value;
  }
  EXPECT_EQ(ttsGenderMark(QStringLiteral("female")), QStringLiteral("♀"));
  // The match is case-sensitive, so a capitalised gender falls to the neutral mark.
  EXPECT_EQ(ttsGenderMark(QStringLiteral("Female")), QStringLiteral("◉"));
  EXPECT_EQ(ttsGenderMark(QStringLiteral("male")), QStringLiteral("♂"));
  // The key is the code in lower case with its hyphen turned into an underscore. A code without a
  // key gives an empty optional, as the lower-case zh-cn does.
  EXPECT_EQ(ttsNativeLanguageKey(QStringLiteral("ja-JP")), QStringLiteral("plugin_manager.tts.native_language.ja_jp"));
  EXPECT_FALSE(ttsNativeLanguageKey(QStringLiteral("zh-cn")).has_value());
  // Halves move away from zero on both sides; rounding to even would give 2 and -2.
  EXPECT_EQ(ttsRoundHalfAway(2.5), 3);
  EXPECT_EQ(ttsRoundHalfAway(-2.5), -3);
}

// A canonical WAV header of the given shape.
QByteArray diarizationWav(quint32 rate, quint16 channels) {
  // The length is given because the literal holds NUL bytes; without it the array would end after
  // RIFF. The 22 bytes run up to and including the format tag.
  QByteArray b("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22);
  // Both numbers are copied as they lie in memory, which matches WAV's little-endian fields only
  // on a little-endian host.
  b.append(reinterpret_cast<const char*>(&channels), 2);
  b.append(reinterpret_cast<const char*>(&rate), 4);
  // Zeros fill the byte rate, block align and bits per sample: 4 + 2 + 2 bytes. With the data
  // chunk's 8 bytes the header comes to 44.
  b.append(QByteArray(8, '\0'));
  b.append("data\0\0\0\0", 8);
  return b;
}

TEST(DiarizationAudio, EveryFileIsDeclaredAsSixteenKilohertzMonoWav) {
  QByteArray flac("fLaC\x00\x00\x00\x22", 8);
  flac.append(QByteArray(28, '\0'));
  const QByteArray mp3("ID3\x03\0\0\0\0\0\0\xFF\xFB\x90\xC4", 14);
  // Whatever the bytes are: a stereo 44.1 kHz WAV, FLAC, MP3, raw samples, nothing at all.
  for (const QByteArray& bytes : {diarizationWav(44100, 2), flac, mp3, QByteArray(64, '\x01'), QByteArray()}) {
    const auto request = buildExtractEmbeddingRequest(QStringLiteral("9"), bytes);
    EXPECT_EQ(request.requestId, QStringLiteral("9"));
    EXPECT_EQ(request.audioData, bytes);
    EXPECT_EQ(request.sampleRateHz, 16000);
    EXPECT_EQ(request.channels, 1);
    EXPECT_EQ(request.audioFormat, DiarizationAudioFormat::wav);
  }
}

TEST(DiarizationCompare, SimilarityAndTheRowsOfEveryPair) {
  EXPECT_DOUBLE_EQ(diarizationCosineSimilarity({1, 2, 3}, {1, 2, 3}), 1.0);
  // Vectors of different lengths, empty ones and one of zero length in space all give 0 and not
  // NaN, so a row can still be shown for them.
  EXPECT_EQ(diarizationCosineSimilarity({1, 2}, {1, 2, 3}), 0.0);
  EXPECT_EQ(diarizationCosineSimilarity({}, {}), 0.0);
  EXPECT_EQ(diarizationCosineSimilarity({0, 0}, {1, 1}), 0.0);
  EXPECT_NEAR(diarizationCosineSimilarity({1, 0}, {-1, 0}), -1.0, 1e-12);
  // a and b are equal and c is at right angles to both, so only the pair (0, 1) reaches 1 and
  // counts as one speaker.
  const QList<EmbeddingEntry> entries{{"a", {1, 0}, "m"}, {"b", {1, 0}, "m"}, {"c", {0, 1}, "m"}};
  const auto rows = buildSimilarityMatrix(entries);
  ASSERT_EQ(rows.size(), 3);
  // Each pair appears once with the lower index first, so three entries give 3 * 2 / 2 rows, with
  // no row of an entry against itself.
  EXPECT_EQ(std::make_pair(rows[0].first, rows[0].second), std::make_pair(0, 1));
  EXPECT_EQ(std::make_pair(rows[1].first, rows[1].second), std::make_pair(0, 2));
  EXPECT_EQ(std::make_pair(rows[2].first, rows[2].second), std::make_pair(1, 2));
  EXPECT_TRUE(rows[0].sameSpeaker);
  EXPECT_FALSE(rows[1].sameSpeaker);
  EXPECT_EQ(similarityText(rows[0].similarity), QStringLiteral("1.0000"));
  EXPECT_EQ(similarityText(std::nan("")), QStringLiteral("NaN"));
}

TEST(DiarizationCompare, BarSamplesAndTexts) {
  // The counts fit a step of n / 200 rounded up: 512 values take every third, giving 171, and 201
  // take every second, giving 101. Up to 200 values all are kept.
  for (const auto& [n, bars] : std::vector<std::pair<int, std::size_t>>{{512, 171}, {200, 200}, {201, 101}, {0, 0}}) {
    EXPECT_EQ(embeddingBarSamples(std::vector<float>(static_cast<std::size_t>(n), 1.0F)).size(), bars) << n;
  }
  // The dots follow even when fewer than ten values exist and nothing was cut.
  EXPECT_EQ(embeddingTopTenText({0.5F, -0.25F, 1.0F}), QStringLiteral("0.5000, -0.2500, 1.0000..."));
  EXPECT_EQ(embeddingClipboardText({0.5F, 1.0F}), QStringLiteral("[0.500000, 1.000000]"));
}

TEST(EmbeddingTexts, PreviewsCopiesAndFigures) {
  // The tail is added whatever the length, so an empty vector still yields the comma and dots.
  EXPECT_EQ(embeddingVectorPreview({}), QStringLiteral("[, ...]"));
  EXPECT_EQ(embeddingVectorPreview({0.5, 1}), QStringLiteral("[0.500000, 1.000000, ...]"));
  // Every value prints alike, so counting the text counts the values shown: 10 of 768.
  EXPECT_EQ(embeddingVectorPreview(std::vector<double>(768, 0.25)).count(QStringLiteral("0.250000")), 10);
  // Whole numbers keep a ".0", and the exponent form begins below 0.000001 at the small end; 1e21
  // at the large end gets a plus sign.
  const std::vector<std::pair<double, const char*>> shortest{
      {1, "1.0"},     {0.1, "0.1"},    {-2.5, "-2.5"},   {1e-7, "1e-7"}, {1.5e-7, "1.5e-7"},
      {1e21, "1e+21"}, {123456.789, "123456.789"}, {0.000001, "0.000001"}, {0, "0.0"}};
  for (const auto& [value, text] : shortest) {
    EXPECT_EQ(shortestDoubleText(value), QLatin1String(text)) << value;
  }
  EXPECT_EQ(embeddingVectorClipboardText({1, 0.25}), QStringLiteral("1.0, 0.25"));
  // Microseconds are divided by 1000 here, 987 becoming 0.987 and then 0.99, while
  // embeddingLatencyText takes a figure already in milliseconds.
  EXPECT_EQ(embeddingMicrosText(987), QStringLiteral("0.99 ms"));
  EXPECT_EQ(embeddingMicrosText(1500), QStringLiteral("1.50 ms"));
  EXPECT_EQ(embeddingPercentText(0.9876), QStringLiteral("98.8%"));
  EXPECT_EQ(embeddingPercentText(1), QStringLiteral("100.0%"));
  EXPECT_EQ(embeddingLatencyText(12), QStringLiteral("12.00 ms"));
}

TEST(EmbeddingProviderConfig, TheKeyIsSentOnlyWhenTyped) {
  // A blank key leaves the optional empty, so an untouched field can be told apart from a typed
  // key; the other fields are trimmed too.
  for (const char* blank : {"", "   "}) {
    const auto config = embeddingProviderConfig(
        EmbeddingProviderForm{QStringLiteral(" openai "), QStringLiteral(" m "), QString(), QString::fromLatin1(blank)});
    EXPECT_FALSE(config.apiKey.has_value());
    EXPECT_EQ(config.provider, QStringLiteral("openai"));
    EXPECT_EQ(config.modelName, QStringLiteral("m"));
  }
  const auto typed =
      embeddingProviderConfig(EmbeddingProviderForm{QString(), QString(), QString(), QStringLiteral("  sk-1 ")});
  // An optional equals a plain value only when it holds one, so this checks presence as well.
  EXPECT_EQ(typed.apiKey, QStringLiteral("sk-1"));
  EXPECT_TRUE(typed.provider.isEmpty());
}

TEST(RerankForm, DocumentsAndIntegersAreReadAsTyped) {
  EXPECT_EQ(rerankDocuments(QStringLiteral("a\n\n  b  \n")), (QStringList{"a", "b"}));
  // Signs and a 0x prefix are read, with the sign before the prefix. The largest 64-bit value
  // still passes, while a number beyond it gives nothing instead of wrapping. Spaces are allowed
  // around the number but not after its sign.
  const std::vector<std::pair<const char*, std::optional<qint64>>> integers{
      {"8192", 8192},       {" -3 ", -3},   {"+7", 7},          {"0x1F", 31},          {"-0x10", -16},
      {"", std::nullopt},   {"abc", std::nullopt}, {"1.5", std::nullopt}, {"0x", std::nullopt},
      {"9223372036854775807", INT64_MAX}, {"99999999999999999999", std::nullopt}, {"- 3", std::nullopt}};
  for (const auto& [text, value] : integers) {
    EXPECT_EQ(rerankReadInteger(QString::fromLatin1(text)), value) << text;
  }
  // Neither number field holds an integer, one being words and the other empty, so the request
  // falls back to 8192 for maxLength and 0 for topK without an error.
  RerankForm form{QString(), QString(), QStringLiteral("  Given a query  "), QStringLiteral("lots"), QString()};
  const auto request = buildRerankRequest(QStringLiteral("5"), QStringLiteral("q"), {"d1", "d2"}, form);
  EXPECT_EQ(request.maxLength, 8192);
  EXPECT_EQ(request.topK, 0);
  EXPECT_TRUE(request.returnDocuments);
  EXPECT_EQ(request.instruction, QStringLiteral("Given a query"));
  EXPECT_EQ(request.documents, (QStringList{"d1", "d2"}));
  // This parses as a 64-bit integer but exceeds 2147483647, the 32-bit limit; it must throw and
  // neither wrap nor fall back as unreadable text does.
  form.topK = QStringLiteral("5000000000");
  EXPECT_THROW((void)buildRerankRequest(QStringLiteral("5"), QStringLiteral("q"), {"d"}, form), RerankInputError);
}

// Index and document are set freely, so a test can pair an index out of range with an empty
// document or with one of its own.
RerankOutcome rerankResults(const std::vector<std::tuple<int, const char*, float>>& results) {
  RerankOutcome response;
  for (const auto& [index, document, score] : results) {
    response.results.push_back({index, QString::fromLatin1(document), score});
  }
  return response;
}

TEST(RerankResults, OrderedByScoreFilledFromTheSentDocumentsAndBoundsChecked) {
  const QStringList sent{"first", "second", "third"};
  // Sorting by score gives indexes 1, 2, 0. Index 1 came without a document and takes sent[1],
  // "second"; index 0 keeps its own "x" although sent[0] is "first".
  const auto items = rerankResultItems(rerankResults({{0, "x", 0.2F}, {1, "", 0.95F}, {2, "z", 0.5F}}), sent);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].document, QStringLiteral("second"));
  // The score is a float widened to double, about 0.949999988, so comparing it with the double
  // 0.95 would fail.
  EXPECT_DOUBLE_EQ(items[0].score, static_cast<double>(0.95F));
  EXPECT_EQ(items[2].document, QStringLiteral("x"));
  // One past the last document and one before the first; the empty document is what forces the
  // lookup in the sent list.
  for (const int index : {3, -1}) {
    EXPECT_THROW((void)rerankResultItems(rerankResults({{index, "", 0.5F}}), sent), RerankInputError) << index;
  }
  // An index out of range with a document of its own needs nothing of the request.
  EXPECT_NO_THROW((void)rerankResultItems(rerankResults({{99, "own", 0.5F}}), sent));
  // The bounds act as doubles: 0.7F is about 0.699999988 and falls under 0.7, whereas a bound
  // rounded to float would equal it.
  EXPECT_EQ(rerankTierOf(0.7F), RerankTier::warning);  // the float just below 0.7
  EXPECT_EQ(rerankTierOf(0.75F), RerankTier::success);
  EXPECT_EQ(rerankTierOf(0.4F), RerankTier::warning);  // the float just above 0.4
  EXPECT_EQ(rerankTierOf(0.39F), RerankTier::error);
}

TEST(TranslationModels, SearchBadgesRequestsAndConfidence) {
  // The last entry has a name but no code, and an empty search must still keep it.
  const QList<TranslationLanguage> languages{{"eng_Latn", "English"}, {"zho_Hans", "Chinese"}, {"", "Nameless"}};
  EXPECT_EQ(filterTranslationLanguages(languages, QString()).size(), 3);
  EXPECT_EQ(filterTranslationLanguages(languages, QStringLiteral("ENG")).size(), 1);
  // "chin" occurs in the name Chinese and not in zho_Hans, so this passes only if names are
  // searched as well as codes, ignoring case.
  EXPECT_EQ(filterTranslationLanguages(languages, QStringLiteral("CHIN")).front().languageCode,
            QStringLiteral("zho_Hans"));
  // The badge is the start of the code in capitals; a two-letter code is used whole and an empty
  // one stays empty.
  EXPECT_EQ(translationCodeBadge(QStringLiteral("eng_Latn")), QStringLiteral("ENG"));
  EXPECT_EQ(translationCodeBadge(QStringLiteral("zh")), QStringLiteral("ZH"));
  EXPECT_EQ(translationCodeBadge(QString()), QString());

  const auto automatic = buildTranslateRequest(QStringLiteral("  你好 "), QString(), QStringLiteral("eng_Latn"));
  EXPECT_EQ(automatic.text, QStringLiteral("你好"));
  // An empty source code becomes an empty optional, which is how a request leaves the source
  // language open.
  EXPECT_FALSE(automatic.sourceLanguage.has_value());
  EXPECT_EQ(buildTranslateRequest(QStringLiteral("x"), QStringLiteral("zho_Hans"), QString()).sourceLanguage,
            QStringLiteral("zho_Hans"));
  // Trimming each line also removes the \r of a Windows line ending, and lines left empty are
  // dropped.
  EXPECT_EQ(translationBatchLines(QStringLiteral("word\r\n\n  second  \n")), (QStringList{"word", "second"}));
  EXPECT_TRUE(translationBatchLines(QStringLiteral(" \n \n")).isEmpty());
  const auto batch = buildTranslateBatchRequest(QStringLiteral("1"), {"a", "b"}, QStringLiteral("eng_Latn"));
  EXPECT_EQ(batch.texts, (QStringList{"a", "b"}));
  EXPECT_EQ(batch.requestId, QStringLiteral("1"));
  EXPECT_EQ(batch.targetLanguage, QStringLiteral("eng_Latn"));

  // The bound is exclusive: exactly 0.5 is not confident.
  EXPECT_FALSE(translationConfident(0.5F));
  EXPECT_TRUE(translationConfident(0.5001F));
  // 50.01 is rounded to one decimal, so a confident result can show the plain 50.0%.
  EXPECT_EQ(translationConfidenceText(0.5001F), QStringLiteral("50.0%"));
  // The third argument is the label that takes the place of an empty source code.
  EXPECT_EQ(translationPairText(QString(), QStringLiteral("eng_Latn"), QStringLiteral("自动")), QStringLiteral("自动 → eng_Latn"));
}

TEST(TranslationModels, TheHistoryShowsTheNewestTenAndKeepsABoundedNumber) {
  TranslationHistory history;
  // Eleven entries are one more than newest() returns, so the cut shows.
  for (int i = 0; i < 11; ++i) {
    history.append({QString::number(i), {}, {}, {}, i, {}});
  }
  EXPECT_EQ(history.size(), 11);
  const auto shown = history.newest();
  ASSERT_EQ(shown.size(), 10);
  // Newest first: entries 10 down to 1 are shown. Entry 0 is left out of the view but still counts
  // in size().
  EXPECT_EQ(shown.front().sourceText, QStringLiteral("10"));
  EXPECT_EQ(shown.back().sourceText, QStringLiteral("1"));
  // Numbering goes on from the eleven above, so kCapacity + 5 entries are appended in all and the
  // size must stop at kCapacity.
  for (int i = 11; i < TranslationHistory::kCapacity + 5; ++i) {
    history.append({QString::number(i), {}, {}, {}, i, {}});
  }
  EXPECT_EQ(history.size(), TranslationHistory::kCapacity);
  history.clear();
  EXPECT_TRUE(history.isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager
