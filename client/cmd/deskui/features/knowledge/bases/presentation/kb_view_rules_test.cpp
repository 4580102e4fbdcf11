// What the knowledge base screens decide from their data: health chips, file rows, form rules,
// import messages and lists, conflict texts and chunk paging.
#include "features/knowledge/bases/presentation/analysis_conflicts_dialog.h"
#include "features/knowledge/bases/presentation/ingest_timeline_banner.h"
#include "features/knowledge/bases/presentation/kb_file_detail_dialog.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include "core/async/wait.h"

#include <gtest/gtest.h>

namespace features::knowledge_base {
namespace {

// The pointer goes into the list that was passed, so it holds until that list is changed or
// reassigned. Null means there is no chip with the key; a test that goes on to dereference the
// result needs the chip to be there.
const HealthChip* chipOf(const QList<HealthChip>& chips, const QString& key) {
  for (const auto& c : chips) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

TEST(KnowledgeHealthChips, CountersAndTaskStatus) {
  FileListStats stats;
  stats.totalCount = 12;
  stats.failedCount = 2;
  // Without a task status the failed count of 2 must not be shown as a fact: the chip stays, with
  // a dash for its value and a tooltip beside it.
  stats.taskStatusAvailable = false;
  stats.indexHealth.textReadyCount = 9;
  stats.indexHealth.trackedFileCount = 10;
  stats.indexHealth.untrackedFileCount = 2;
  stats.indexHealth.vectorNotRequiredCount = 15;
  stats.indexHealth.vectorReadyCount = 0;
  auto chips = healthChipsFor(stats, std::nullopt);
  ASSERT_NE(chipOf(chips, "kb.health.failed"), nullptr);
  EXPECT_EQ(chipOf(chips, "kb.health.failed")->value, QString::fromUtf8("—"));
  EXPECT_FALSE(chipOf(chips, "kb.health.failed")->tooltip.isEmpty());
  EXPECT_EQ(chipOf(chips, "kb.health.total")->value, "12");
  EXPECT_EQ(chipOf(chips, "kb.health.cancelled"), nullptr);
  // The 12 fits both totalCount and 10 tracked + 2 untracked, so the numbers here agree whichever
  // of the two is the denominator.
  EXPECT_EQ(chipOf(chips, "kb.health.text_index")->value, "9/12");
  // 10 tracked + 2 untracked − 15 not required is negative: no file needs a vector.
  EXPECT_EQ(chipOf(chips, "kb.health.vector_index")->value, "0/0");
  EXPECT_EQ(chipOf(chips, "kb.health.duplicate_files"), nullptr);

  // The same stats are filled further, so the index counters above still apply. The chips are
  // built anew below, which ends the life of what chipOf returned before; each check looks its
  // chip up again.
  stats.taskStatusAvailable = true;
  stats.cancelledCount = 1;
  stats.qualityHealth.duplicateFileCount = 4;
  stats.qualityHealth.duplicateGroupCount = 2;
  chips = healthChipsFor(stats, std::nullopt);
  EXPECT_EQ(chipOf(chips, "kb.health.failed")->value, "2");
  EXPECT_TRUE(chipOf(chips, "kb.health.failed")->tooltip.isEmpty());
  EXPECT_EQ(chipOf(chips, "kb.health.cancelled")->value, "1");
  // The value 2 is the number of duplicate groups; the 4 duplicate files are a separate counter.
  EXPECT_TRUE(chipOf(chips, "kb.health.duplicate_files")->tooltip.contains("2"));
}

TEST(KnowledgeHealthChips, OrphanAudit) {
  struct Case {
    IndexOrphanAuditStatus status;
    qint64 deleted;
    qint64 remaining;
    const char* key;  // none: no chip
    const char* value;
    ChipTone tone;
  };
  // The counts matter as much as the status. A repair that deleted nothing gives no chip, while a
  // healthy audit with 5 documents remaining still gives an error chip. A failed audit has no
  // count to show and puts "!" in its place.
  const Case cases[] = {
      {IndexOrphanAuditStatus::repaired, 3, 0, "kb.health.orphan_index_repaired", "3", ChipTone::warning},
      {IndexOrphanAuditStatus::repaired, 0, 0, nullptr, "", ChipTone::none},
      {IndexOrphanAuditStatus::failed, 0, 0, "kb.health.orphan_index", "!", ChipTone::schemeError},
      {IndexOrphanAuditStatus::healthy, 0, 5, "kb.health.orphan_index", "5", ChipTone::schemeError},
      {IndexOrphanAuditStatus::healthy, 0, 0, nullptr, "", ChipTone::none},
  };
  for (const auto& c : cases) {
    FileListStats stats;
    stats.qualityHealth.indexOrphanAuditStatus = c.status;
    stats.qualityHealth.orphanedIndexDocumentDeletedCount = c.deleted;
    stats.qualityHealth.orphanedIndexDocumentRemainingCount = c.remaining;
    // The error text is set in each case, also where no chip is expected, so an error text alone
    // must not bring up a chip. Where there is one, the text has to close the tooltip on a line of
    // its own.
    stats.qualityHealth.indexOrphanAuditError = "disk busy";
    const auto chips = healthChipsFor(stats, std::nullopt);
    const HealthChip* audit = chipOf(chips, "kb.health.orphan_index_repaired");
    // The audit answers under one of two keys; after both lookups null means that neither chip
    // exists.
    if (audit == nullptr) audit = chipOf(chips, "kb.health.orphan_index");
    if (c.key == nullptr) {
      // A scoped enum has no stream output of its own, hence the cast to name the failing case.
      EXPECT_EQ(audit, nullptr) << static_cast<int>(c.status);
      continue;
    }
    ASSERT_NE(audit, nullptr) << static_cast<int>(c.status);
    EXPECT_EQ(audit->key, c.key);
    EXPECT_EQ(audit->value, c.value);
    EXPECT_EQ(audit->tone, c.tone);
    EXPECT_TRUE(audit->tooltip.endsWith("\ndisk busy"));
  }
}

KBFile processingFile(double ocr, double embedding) {
  KBFile f;
  f.fileRecordId = "f";
  f.status = FileProcessingStatus::processing;
  f.processingSummary.ocrStatus = FileProcessingStatus::processing;
  f.processingSummary.ocrPagesTotal = 4;
  f.processingSummary.ocrProgress = ocr;
  f.processingSummary.embeddingStatus = FileProcessingStatus::processing;
  f.processingSummary.embeddingProgress = embedding;
  return f;
}

TEST(KnowledgeFileRow, LiveStateWinsOverTheStoredOne) {
  struct Case {
    std::optional<ActiveFileStatus> live;
    FileProcessingStatus status;
    double progress;
    const char* name;
  };
  // The live percentage runs from 0 to 100, while a row's progress runs from 0 to 1. The result is
  // wrapped as an optional so that the table can also hold a case with no live state.
  const auto live = [](IngestStatus s, double percent) {
    ActiveFileStatus a;
    a.status = s;
    a.progressPercent = percent;
    return std::optional<ActiveFileStatus>(a);
  };
  // Each case uses the same stored file, so a result other than 0.325 and "processing" comes from
  // the live state. The percentage is divided by 100 and kept within 0 and 1: 140 becomes 1.0 and
  // -5 becomes 0.0. A cancelled file takes the status failed but keeps its own status name, so its
  // label can differ from that of a failure.
  const Case cases[] = {
      {std::nullopt, FileProcessingStatus::processing, 0.325, "processing"},
      {live(IngestStatus::cancelled, 30), FileProcessingStatus::failed, 0.3, "cancelled"},
      {live(IngestStatus::scanning, 140), FileProcessingStatus::processing, 1.0, "scanning"},
      {live(IngestStatus::parsing, -5), FileProcessingStatus::processing, 0.0, "parsing"},
      {live(IngestStatus::pending, 0), FileProcessingStatus::pending, 0.0, "pending"},
      {live(IngestStatus::completed, 100), FileProcessingStatus::completed, 1.0, "completed"},
  };
  const KBFile file = processingFile(0.5, 0.25);
  for (const auto& c : cases) {
    const auto state = fileRowState(file, c.live ? &*c.live : nullptr);
    EXPECT_EQ(state.status, c.status) << c.name;
    // The weighted sum is not exact in binary floating point, so the progress is compared with a
    // tolerance.
    EXPECT_NEAR(state.progress, c.progress, 1e-9) << c.name;
    EXPECT_EQ(state.statusName, c.name);
  }
  KBFile done = file;
  // The stage progresses stay at 0.5 and 0.25. The completed status alone must give exactly 1.0,
  // without the weighted sum.
  done.status = FileProcessingStatus::completed;
  done.processingSummary.ocrStatus = done.processingSummary.embeddingStatus = FileProcessingStatus::completed;
  EXPECT_EQ(overallProgress(done), 1.0);
}

TEST(KnowledgeForm, ChunkRules) {
  struct Case {
    const char* size;
    const char* overlap;
    bool sizeOk;
    bool overlapOk;
  };
  // A size of 20000 passes, 0 and 20001 do not. An overlap must be a number, not negative and
  // smaller than the size: 499 fits into 500, 500 does not, and 0 does not fit into a size of 0.
  // When the size is no number, the overlap is checked just by itself, so "7" passes and "-1"
  // fails. Spaces around a number are ignored.
  const Case cases[] = {
      {"20000", "0", true, true},   {"20001", "0", false, true},  {"0", "0", false, false},
      {"-3", "0", false, false},     {"500", "500", true, false},  {"500", "499", true, true},
      {"", "7", false, true},       {"", "-1", false, false},     {" 800 ", " 80 ", true, true},
      {"500", "", true, false},     {"abc", "10", false, true},
  };
  for (const auto& c : cases) {
    // The rules answer an error text or none, so the negation is true when the field is accepted.
    EXPECT_EQ(!chunkSizeError(c.size, std::nullopt), c.sizeOk) << c.size << "/" << c.overlap;
    EXPECT_EQ(!chunkOverlapError(c.overlap, c.size, std::nullopt), c.overlapOk) << c.size << "/" << c.overlap;
  }
  const ChunkConfig base{ChunkSplitMode::sentence, 500, 100};
  // One unreadable field is enough for no configuration at all, even though the overlap of 100
  // could be read.
  EXPECT_EQ(chunkConfigFromFields(base, "", "100"), std::nullopt);
  // The split mode has no text field here and is carried over from the base configuration.
  EXPECT_EQ(chunkConfigFromFields(base, "800", "80"), (ChunkConfig{ChunkSplitMode::sentence, 800, 80}));
}

TEST(KnowledgeForm, NameAndLabels) {
  EXPECT_TRUE(knowledgeBaseNameError("   ", std::nullopt));
  // The limit lies between the two lengths: 50 characters pass, 51 do not. A name of spaces alone
  // counts as empty.
  EXPECT_TRUE(knowledgeBaseNameError(QString(51, 'a'), std::nullopt));
  EXPECT_FALSE(knowledgeBaseNameError(QString(50, 'a'), std::nullopt));
  // These nine characters are the ones Windows does not allow in file names.
  for (const char* bad : {"a<b", "a>b", "a:b", "a\"b", "a/b", "a\\b", "a|b", "a?b", "a*b"}) {
    EXPECT_TRUE(knowledgeBaseNameError(bad, std::nullopt)) << bad;
  }
  EXPECT_FALSE(knowledgeBaseNameError(QString::fromUtf8("  产品 资料  "), std::nullopt));
  // The typed label is trimmed before it is compared or added. A duplicate or a blank entry gives
  // the list back unchanged, not an error.
  EXPECT_EQ(withLabel({"a"}, "  b "), (QStringList{"a", "b"}));
  EXPECT_EQ(withLabel({"a"}, "a"), (QStringList{"a"}));
  EXPECT_EQ(withLabel({"a"}, "  "), (QStringList{"a"}));
}

TEST(KnowledgeImport, CapacityInWholeUnits) {
  KnowledgeImportLimits limits;
  limits.maxFileSizeBytes = 200LL * 1048576;
  // The 5 bytes beyond 10 GiB must vanish in the summary, as it counts whole units.
  limits.recommendedTotalSourceBytes = 10LL * 1073741824 + 5;
  limits.recommendedFilesPerKb = 20000;
  // With no translations given, the functions answer with their built-in Chinese wording, which
  // the checks match.
  const QString text = importCapacitySummary(limits, std::nullopt);
  EXPECT_TRUE(text.contains(QString::fromUtf8("单文件最大 200 MiB"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("不超过 10 GiB"))) << text.toStdString();
  // This is 1.5 × 1048576 bytes. The expected 1 MiB shows that the division cuts off and does not
  // round up to 2.
  limits.maxFileSizeBytes = 1572864;
  EXPECT_TRUE(importCapacitySummary(limits, std::nullopt).contains(QString::fromUtf8("最大 1 MiB")));
}

TEST(KnowledgeImport, OutcomeMessages) {
  using core::feedback::AppFeedbackSeverity;
  struct Case {
    ImportSource source;
    UploadResult result;
    AppFeedbackSeverity severity;
    const char* contains;
  };
  // Builds a result in which each file counted as accepted or refused was also sent. The cut
  // pictures stay empty here and are covered further down.
  const auto result = [](int ok, int fail, BatchSubmitOutcome outcome, bool incomplete = false) {
    UploadResult r;
    r.successCount = ok;
    r.failCount = fail;
    r.outcome = outcome;
    r.listingIncomplete = incomplete;
    r.sentCount = ok + fail;
    return r;
  };
  // Both the counts and the outcome decide the severity. Any refused file makes it a warning, and
  // so does a conflict with no refused file at all. A replayed submission reads as a success like
  // an accepted one.
  const Case cases[] = {
      {ImportSource::selectedFiles, result(3, 2, BatchSubmitOutcome::accepted), AppFeedbackSeverity::warning, "3 个成功，2 个失败"},
      {ImportSource::selectedFiles, result(5, 0, BatchSubmitOutcome::accepted), AppFeedbackSeverity::success, "成功提交 5 个文件"},
      {ImportSource::selectedFiles, result(5, 0, BatchSubmitOutcome::conflict), AppFeedbackSeverity::warning, "导入标识"},
      {ImportSource::folder, result(7, 1, BatchSubmitOutcome::accepted), AppFeedbackSeverity::warning, "1 个被拒绝"},
      {ImportSource::folder, result(7, 0, BatchSubmitOutcome::replayed), AppFeedbackSeverity::success, "已提交 7 个文件路径"},
      // The listing broke off: what went out is named, and nothing calls it failed.
      {ImportSource::folder, result(120, 0, BatchSubmitOutcome::accepted, true), AppFeedbackSeverity::warning,
       "已提交 120 个文件路径"},
  };
  for (const auto& c : cases) {
    const auto message = importOutcomeMessage(c.source, c.result, std::nullopt);
    EXPECT_EQ(message.severity, c.severity) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QString::fromUtf8(c.contains))) << message.text.toStdString();
  }
  // The table can only demand a text; that a word must be absent is checked here.
  EXPECT_FALSE(importOutcomeMessage(ImportSource::folder, result(120, 0, BatchSubmitOutcome::accepted, true), std::nullopt)
                   .text.contains(QString::fromUtf8("失败")));

  // Pictures left out because they are cut short are named, by file name, beside what went out.
  UploadResult cut = result(2, 0, BatchSubmitOutcome::accepted);
  cut.batchTaskId = QStringLiteral("b1");
  // The two accepted files alone would make this a success; the cut pictures turn it into a
  // warning. They are given as paths, but the message shows just the file names, on a second line
  // after the outcome.
  cut.cutPictures = QStringList{"/d/a.png", "/d/b.jpg"};
  auto message = importOutcomeMessage(ImportSource::selectedFiles, cut, std::nullopt);
  EXPECT_EQ(message.severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(message.text, QString::fromUtf8("成功提交 2 个文件，后台处理中\n图片不完整（文件被截断），未导入：a.png、b.jpg"));
  // Nothing was sent, so the message has no outcome line and starts with the pictures. Of five
  // names the first three are written out, followed by the total of 5.
  UploadResult onlyCut;
  onlyCut.cutPictures = QStringList{"/d/1.png", "/d/2.png", "/d/3.png", "/d/4.png", "/d/5.png"};
  message = importOutcomeMessage(ImportSource::selectedFiles, onlyCut, std::nullopt);
  EXPECT_EQ(message.text, QString::fromUtf8("图片不完整（文件被截断），未导入：1.png、2.png、3.png 等 5 张"));
}

TEST(KnowledgeImport, PendingFileList) {
  const QList<PendingFile> listed{pendingFileFor("/d/b.txt", 10)};
  // The result shows four rules at once: slides.pptx is not importable and drops out, b.txt is
  // already listed, a.md comes twice but enters once, and the order ignores case. By plain
  // character codes REPORT.PDF would come before a.md.
  const auto merged = mergePendingFiles(
      listed, {pendingFileFor("/d/REPORT.PDF", 1), pendingFileFor("/d/a.md", 2), pendingFileFor("/d/b.txt", 3),
               pendingFileFor("/d/slides.pptx", 4), pendingFileFor("/d/a.md", 2)});
  QStringList names;
  for (const auto& f : merged) names.append(f.name);
  EXPECT_EQ(names, (QStringList{"a.md", "b.txt", "REPORT.PDF"}));
  // The extension is stored in lower case while the name keeps its spelling.
  EXPECT_EQ(merged.last().extension, "pdf");
  // The icon lookup ignores case by itself, so it does not depend on an extension from
  // pendingFileFor. An extension without an icon of its own gets the general file icon.
  EXPECT_EQ(pendingFileIcon("PDF"), "picture_as_pdf");
  EXPECT_EQ(pendingFileIcon("rtf"), "insert_drive_file");

  QList<PendingFile> five(5, pendingFileFor("/x.txt", 1));
  // Selects the first two of five, the "some" case. All five share one path, so only the flags can
  // tell them apart.
  for (int i = 0; i < 5; ++i) five[i].selected = i < 2;
  EXPECT_EQ(selectionState(five), 1);
  for (auto& f : five) f.selected = false;
  EXPECT_EQ(selectionState(five), 0);
  for (auto& f : five) f.selected = true;
  EXPECT_EQ(selectionState(five), 2);
}

// A reason reads as the task monitor words it; the node agent's message is only its tooltip.
TEST(KnowledgeIngest, FailureTextOfAFile) {
  // Loading the translations is asynchronous, so the test waits for it. The expected sentences
  // below are the English texts of this translation.
  const Texts english = core::async::blockingWait(core::i18n::I18nService::load(core::i18n::LANGUAGE_EN_US));
  const struct {
    DocumentFailureReason reason;
    const char* text;
  } reasons[] = {
      {DocumentFailureReason::emptyFile, "The file is empty"},
      {DocumentFailureReason::corruptFile, "The file is damaged and cannot be read"},
      {DocumentFailureReason::encryptedFile, "The file is encrypted; remove its password first"},
      {DocumentFailureReason::unsupportedFormat, "This file format is not supported"},
      {DocumentFailureReason::noExtractableContent, "The file holds no content that can be extracted"},
  };
  for (const auto& r : reasons) {
    ActiveFileStatus file;
    file.documentFailureReason = r.reason;
    file.errorMessage = "PDF password";
    EXPECT_EQ(fileFailureText(file, english), (FileFailureText{r.text, "PDF password"}));
  }
  // With no error message from the node agent the reason still gives the text, and the tooltip
  // stays empty.
  ActiveFileStatus encrypted;
  encrypted.documentFailureReason = DocumentFailureReason::encryptedFile;
  EXPECT_EQ(fileFailureText(encrypted, std::nullopt), (FileFailureText{QString::fromUtf8("文件已加密，请先解除密码"), QString()}));
  ActiveFileStatus plain;
  // Without a reason the node agent's message moves up to become the text itself, and is not
  // repeated as the tooltip.
  plain.errorMessage = "parser crashed";
  EXPECT_EQ(fileFailureText(plain, std::nullopt), (FileFailureText{"parser crashed", QString()}));

  // Five completed files alone give no card; two failed ones do.
  IngestBatchProgress onlyCompleted;
  onlyCompleted.completedCount = 5;
  EXPECT_FALSE(bannerShowsCard(onlyCompleted));
  IngestBatchProgress failed;
  failed.failedCount = 2;
  EXPECT_TRUE(bannerShowsCard(failed));
}

TEST(KnowledgeConflicts, Texts) {
  // Up to 16 characters a hash is shown whole. The 17 characters of the next one are cut to the
  // first 12 and the last 4, with dots between them.
  EXPECT_EQ(shortHash("0123456789abcdef"), "0123456789abcdef");
  EXPECT_EQ(shortHash("0123456789abcdefg"), "0123456789ab...defg");
  AnalysisResultConflictCandidate c;
  c.modelId = "qwen2.5:7b";
  // Just the model is set, so the two other parts of the label fall back to "unknown" and "-".
  EXPECT_EQ(candidateModelLabel(c), QString::fromUtf8("unknown · - · qwen2.5:7b"));
  // The epoch itself stands for no time and is not shown as a date in 1970.
  EXPECT_EQ(conflictTime(QDateTime::fromMSecsSinceEpoch(0)), "-");
  // The fraction becomes a percentage with one decimal: 0.1234 gives 12.34, shown as 12.3. A whole
  // number keeps its ".0".
  EXPECT_EQ(formatPercent(0.1234), "12.3%");
  EXPECT_EQ(formatPercent(1), "100.0%");
}

// Pages of chunks; records every request.
class PagedChunks final : public KBFileGateway {
 public:
  // With pages of 50 this makes three pages of 50, 50 and 30 chunks.
  int total = 130;
  bool repeatToken = false;
  QList<int> pageSizes;
  QList<std::optional<QString>> tokens;

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString, std::optional<QString>) override { co_return FileListResult{}; }
  QCoro::Task<FileListResult> listKBFileRecords(int, std::optional<QString>, QString, KBFileReferenceFilter) override {
    co_return FileListResult{};
  }
  QCoro::Task<ChunkListResult> listFileChunks(QString, QString, int pageSize, std::optional<QString> token) override {
    pageSizes.append(pageSize);
    tokens.append(token);
    // The page token is simply the index of the first chunk wanted, written as a number; no token
    // means the start.
    const int start = token ? token->toInt() : 0;
    ChunkListResult page;
    page.totalCount = total;
    for (int i = start; i < std::min(total, start + pageSize); ++i) page.chunks.append(ChunkItem{i, "t", {}, 1});
    // The last page carries no token: from 100 on, 100 + 50 is past 130. With repeatToken the
    // first answer is an ordinary "50", and a request with "50" then gets "50" again, so the
    // listing never ends by itself.
    if (start + pageSize < total) page.nextPageToken = repeatToken && token ? *token : QString::number(start + pageSize);
    co_return page;
  }
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString, QString) override {
    co_return std::nullopt;
  }
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString>, QString) override { co_return 0; }
  QCoro::Task<int> deleteKBFileRecords(QList<QString>) override { co_return 0; }
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind, QString, double, QString) override { co_return; }
};

TEST(KnowledgeChunks, PagesUpToTheWantedChunk) {
  struct Case {
    std::optional<int> wanted;
    int requests;
    int loaded;
  };
  // Chunk 10 lies on the first page, as does the case with none wanted. Chunk 120 needs the pages
  // from 0, 50 and 100. A chunk far past the end stops at the missing token, with all 130 loaded.
  const Case cases[] = {{std::nullopt, 1, 50}, {10, 1, 50}, {120, 3, 130}, {1000000000, 3, 130}};
  for (const auto& c : cases) {
    // The pager and the test share the gateway, so the recorded requests can be read after the
    // load.
    auto gateway = std::make_shared<PagedChunks>();
    ChunkPager pager(gateway, "kb", "f");
    core::async::blockingWait(pager.loadUntil(c.wanted));
    EXPECT_EQ(pager.requests(), c.requests) << c.wanted.value_or(-1);
    EXPECT_EQ(pager.chunks().size(), c.loaded) << c.wanted.value_or(-1);
    // However far the wanted chunk lies, no request asks for more than one page.
    for (const int size : gateway->pageSizes) EXPECT_EQ(size, ChunkPager::kPageSize);
  }
  // A node agent that keeps answering the same token does not keep the viewer reading.
  auto stuck = std::make_shared<PagedChunks>();
  // Enough chunks that an honest listing would take some 1800 requests to reach the wanted one;
  // the pager must notice the repeated token and give up after three at most.
  stuck->total = 100000;
  stuck->repeatToken = true;
  ChunkPager pager(stuck, "kb", "f");
  core::async::blockingWait(pager.loadUntil(90000));
  EXPECT_LE(pager.requests(), 3);
}

}  // namespace
}  // namespace features::knowledge_base
