// The file detail dialog against a gateway whose answers the test releases: its rows at both
// widths, its loading, failed and loaded states, graph feedback in flight and failed, the chunk
// viewer opened at an evidence's chunk; and its renders in both languages and modes.
#include "features/knowledge/bases/presentation/kb_file_detail_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "features/knowledge/bases/presentation/kb_file_detail_parts.h"
#include "features/knowledge/bases/testing/kb_screen_support.h"
#include "testing/render_gallery.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <grpcpp/support/status.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::anywhere;
using testing::closeDialogs;
using testing::spinFor;

using S = FileProcessingStatus;

// Answers held until the test releases them.
class HeldFileGateway final : public KBFileGateway {
 public:
  // One completer per detail request, in call order. details.last() is therefore the newest
  // request, and the list's size tells how many the dialog has sent.
  QList<std::shared_ptr<core::async::Completer<std::optional<FileProcessingDetailResult>>>> details;
  // Grows in step with sent: submission i is released through feedback[i], and its arguments are
  // in sent[i].
  QList<std::shared_ptr<core::async::Completer<void>>> feedback;
  QList<std::tuple<KGQualityFeedbackTargetKind, QString, double, QString>> sent;
  int chunkRequests = 0;
  // While set, a chunk request throws it. It is tested before noChunks and stays in force until
  // the test clears it.
  std::exception_ptr failChunks;
  // Answers with a default page: no chunks, a total left at its default and no further page.
  bool noChunks = false;

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString, std::optional<QString>) override { co_return FileListResult{}; }
  QCoro::Task<FileListResult> listKBFileRecords(int, std::optional<QString>, QString, KBFileReferenceFilter) override {
    co_return FileListResult{};
  }
  QCoro::Task<ChunkListResult> listFileChunks(QString, QString, int, std::optional<QString>) override {
    // Counted before the failure check, so a request that throws is counted too.
    ++chunkRequests;
    if (failChunks) std::rethrow_exception(failChunks);
    ChunkListResult page;
    if (noChunks) co_return page;
    page.totalCount = 3;
    for (int i = 0; i < 3; ++i) {
      // Chunk indexes start at 0 while the text counts from 1, so index 0 reads "Section 1". Index
      // 2 is the odd one out: still processing and with 0 tokens, which the viewer must show
      // without a token count.
      page.chunks.append(ChunkItem{i, QStringLiteral("Section %1 of the requirements: the export keeps every field.").arg(i + 1),
                                   i == 2 ? S::processing : S::completed, i == 2 ? 0 : 120 + i});
    }
    // nextPageToken is left unset, so a reader looking for a chunk beyond these three stops after
    // this one request.
    co_return page;
  }
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString, QString) override {
    // Shared between the list and this coroutine: the test completes it through the list while the
    // coroutine is still suspended on it. It is appended before the wait, otherwise no test could
    // reach it to release the answer.
    auto answer = std::make_shared<core::async::Completer<std::optional<FileProcessingDetailResult>>>();
    details.append(answer);
    co_return co_await answer->wait();
  }
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString>, QString) override { co_return 0; }
  QCoro::Task<int> deleteKBFileRecords(QList<QString>) override { co_return 0; }
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind kind, QString id, double score, QString reason) override {
    // Recorded before the wait, so a test can check the arguments while the submission is still in
    // flight.
    sent.append({kind, id, score, reason});
    auto answer = std::make_shared<core::async::Completer<void>>();
    feedback.append(answer);
    // completeError on this completer makes the wait throw, which is how a test lets a single
    // submission fail.
    co_await answer->wait();
  }
};

// The file as the list knows it, before a detail is loaded. The dialog falls back to it when the
// detail fails or comes back without a file, and fullDetail starts from it, so both carry the
// record id fr-1.
KBFile listedFile() {
  KBFile f;
  f.fileRecordId = QStringLiteral("fr-1");
  f.fileName = QStringLiteral("Product requirements v3.pdf");
  f.filePath = QStringLiteral("/home/ana/Documents/design/Product requirements v3.pdf");
  f.mimeType = QStringLiteral("application/pdf");
  f.fileSize = 2457600;
  f.fileSha256 = QStringLiteral("9f2c4e81b7a05d3366e0c1f4a8b2d9e7c5a1f0e3d2b4c6a8e0f1d3c5b7a9e2f4");
  f.status = S::processing;
  // Filled by position: text recognition completed with 12 of 12 pages, embedding still processing
  // at 0.62 with 30 of 48 chunks done. The embedding detail in fullDetail repeats these figures,
  // so a changed figure in a test comes from that test alone.
  f.processingSummary = {S::completed, 1.0, 12, 12, S::processing, 0.62, 48, 30, 15210};
  f.labels = {QStringLiteral("technical"), QStringLiteral("research")};
  return f;
}

// Names both a peer and a node, the case in which the source chips show the peer only.
AnalysisEvidenceSource lanSource() {
  AnalysisEvidenceSource s;
  s.sourceChannel = QStringLiteral("lan");
  s.engine = QStringLiteral("ai");
  s.provider = QStringLiteral("ollama");
  s.modelName = QStringLiteral("qwen2.5:7b");
  s.promptVersion = QStringLiteral("v4");
  s.producerPeerId = QStringLiteral("12D3KooWQm8TnXbX7c3sXe9k");
  s.producerNodeId = QStringLiteral("node-77");
  return s;
}

// Builds a new but equal value on every call. A test can change one figure in its copy and send it
// as the next answer, and the dialog then differs from what it showed in that figure only.
FileProcessingDetailResult fullDetail() {
  FileProcessingDetailResult d;
  d.file = listedFile();
  d.file.qualityDiagnostic = {3, false, OCRQualityState::lowConfidence, 12, 2, 0.81, 0.42, 0.6};
  d.ocrDetail = OCRProcessingDetail{2, QStringLiteral("openai"), QStringLiteral("gpt-4o-mini"), S::completed, 1.0, 12, 12, 48200,
                                    {}, OCRQualityState::lowConfidence, 12, 2, 0.8134, 0.42, 0.6};
  d.embeddingDetail = EmbeddingProcessingDetail{QStringLiteral("ollama"), QStringLiteral("bge-m3"), 1024, S::processing, 0.62,
                                                48, 30, 15210, 0, {}};
  FileIndexDiagnostic index;
  index.generationBatchId = QStringLiteral("gen-2026-12-14-0415");
  index.expectedChunkConfigHash = QStringLiteral("c0ffee");
  index.chunkIdentityMatches = true;
  index.expectedEmbeddingModelName = QStringLiteral("bge-m3");
  // The mismatch goes with the failure code and the vector index below: the text index is ready
  // with 48 of 48 chunks, the vector index needs repair at 30 of 48. The card therefore leads with
  // the repair notice.
  index.embeddingIdentityMatches = false;
  index.textIndexState = DerivedIndexSyncState::ready;
  index.vectorIndexState = DerivedIndexSyncState::repairRequired;
  index.failureCode = DerivedIndexFailureCode::embeddingIdentityChanged;
  index.expectedChunkCount = 48;
  index.textIndexedCount = 48;
  index.vectorIndexedCount = 30;
  d.indexDiagnostic = index;
  // Widget names and feedback use the second id, e-1, and not m-1. The second entity leaves its
  // third field empty, fills the fourth instead and has a source with nothing set, so the rows are
  // also drawn from sparse evidence.
  d.kgEntities = {KGEntityEvidence{QStringLiteral("m-1"), QStringLiteral("e-1"), QStringLiteral("Export service"), {},
                                   QStringLiteral("component"), 4, 0.93, lanSource()},
                  KGEntityEvidence{QStringLiteral("m-2"), QStringLiteral("e-2"), {}, QStringLiteral("audit log"),
                                   QStringLiteral("artifact"), 7, 0.42, {}}};
  // r-1 ends up in the names of the relation's buttons and in its feedback. The 7 is the chunk its
  // open button hands to the viewer.
  d.kgRelations = {KGRelationEvidence{QStringLiteral("r-1"), QStringLiteral("Export service"), QStringLiteral("audit log"), {},
                                      QStringLiteral("writes_to"), QStringLiteral("Every export writes one entry to the audit log."),
                                      7, 0.88, lanSource()}};
  return d;
}

// Puts the dialog into the layout of a shown host instead of opening it as a window. The one
// gateway serves both the provider override and the dialog's constructor, so each request lands
// where the test can release it.
class FileDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overrides bring in the held gateway and an empty text table. Without a table the widgets
    // use their built-in Chinese texts, which is why the expected strings in these tests are
    // Chinese.
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(gateway)),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
    host = std::make_unique<QWidget>();
    core::theme::ThemeScope::set(host.get(), std::make_shared<const core::theme::ThemeData>(core::theme::AppTheme::lightThemeFor(
                                                 core::theme::AppThemeFamily::aiCore, core::theme::kDefaultSeedColor)));
    host->resize(1000, 800);
    layout = new QVBoxLayout(host.get());
    // Attached before any dialog is created under the host, so the widgets made later find this
    // container from their place in the tree.
    core::state::attachScope(*host, *container);
    host->show();
  }
  void TearDown() override {
    closeDialogs();
    // The host takes its child widgets with it and goes before the container, because those
    // widgets are attached to the container through the host's scope.
    host.reset();
    container.reset();
  }
  // Starts the detail request without waiting for its answer, which the gateway holds back. After
  // the short spin the request has reached the gateway, so details.last() is valid and the dialog
  // is still loading.
  KBFileDetailDialog* open(KBFile file = listedFile()) {
    dialog = new KBFileDetailDialog(gateway, QStringLiteral("kb-1"), std::move(file), host.get());
    layout->addWidget(dialog);
    // Adding the buttons to this layout makes them children of the host. Without a place under the
    // host, isVisibleTo(host) could not tell whether the dialog shows or hides them.
    for (auto* b : {dialog->chunksButton(), dialog->reloadButton(), dialog->closeButton()}) layout->addWidget(b);
    (void)dialog->fetchDetail();
    spinFor(50);
    return dialog;
  }
  template <class W>
  W* find(const QString& name) const {
    for (auto* w : host->findChildren<W*>(name)) {
      // Skips hidden widgets of the same name. A null result therefore means "not shown" as well
      // as "not there", and the checks against nullptr rely on both.
      if (w->isVisibleTo(host.get())) return w;
    }
    return nullptr;
  }
  // The latest event only: a later one replaces it, and it is empty until something has been
  // reported.
  [[nodiscard]] std::optional<core::feedback::AppFeedbackEvent> lastFeedback() {
    return container->read(core::feedback::appFeedbackProvider);
  }

  std::shared_ptr<HeldFileGateway> gateway = std::make_shared<HeldFileGateway>();
  std::unique_ptr<core::state::ProviderContainer> container;
  std::unique_ptr<QWidget> host;
  QVBoxLayout* layout = nullptr;
  KBFileDetailDialog* dialog = nullptr;
};

// The widths 359 and 360 lie on either side of kWideRowFrom, so a break moved by a single pixel
// fails here. 240 and 520 check that the layout holds further away from it.
TEST_F(FileDetail, RowsStackTheirLabelBelow360Pixels) {
  struct Case {
    int width;
    bool sideBySide;
  };
  for (const Case c : {Case{359, false}, Case{360, true}, Case{520, true}, Case{240, false}}) {
    auto* box = new QWidget(host.get());
    auto* column = new QVBoxLayout(box);
    // Without margins each row is exactly as wide as the box, so the width set below is the width
    // the row measures itself against.
    column->setContentsMargins(0, 0, 0, 0);
    auto* info = new detail_ui::InfoRow(QStringLiteral("Path"), QStringLiteral("/home/ana/Documents/design/a.pdf"), box);
    auto* status = new detail_ui::StatusRow(QStringLiteral("Status"), S::failed, QStringLiteral("Failed"), box);
    auto* progress = new detail_ui::ProgressRow(0.625, box);
    for (auto* w : std::initializer_list<QWidget*>{info, status, progress}) column->addWidget(w);
    box->setFixedWidth(c.width);
    box->show();
    // The rows choose their layout in resizeEvent, so the events must run before any geometry is
    // read.
    spinFor(30);
    EXPECT_EQ(info->sideBySide(), c.sideBySide) << c.width;
    EXPECT_EQ(status->sideBySide(), c.sideBySide) << c.width;
    EXPECT_EQ(progress->indented(), c.sideBySide) << c.width;
    const QRect label = info->labelWidget()->geometry();
    const QRect value = info->shownValue()->geometry();
    if (c.sideBySide) {
      EXPECT_EQ(label.width(), detail_ui::kLabelColumn) << c.width;
      EXPECT_GE(value.left(), detail_ui::kLabelColumn) << c.width;
      // The value starts above the label's lower edge, so the two share a line whatever their
      // exact heights are.
      EXPECT_LT(value.top(), label.bottom()) << c.width;
    } else {
      // The value sits under its label, from the left edge, and can be selected.
      EXPECT_GE(value.top(), label.bottom()) << c.width;
      EXPECT_EQ(value.left(), 0) << c.width;
      auto* selectable = qobject_cast<QLabel*>(info->shownValue());
      ASSERT_NE(selectable, nullptr) << c.width;
      EXPECT_TRUE(selectable->textInteractionFlags() & Qt::TextSelectableByMouse) << c.width;
      EXPECT_GE(status->chip()->geometry().top(), status->labelWidget()->geometry().bottom()) << c.width;
    }
    // 0.625 is 62.5 percent and the half rounds up, so the text reads 63%. It must be the same at
    // every width.
    EXPECT_EQ(progress->percentText(), "63%");
    // Removes the rows from the host so the next width starts with newly made ones and not with a
    // switched layout. Switching is tested on its own below.
    delete box;
  }
}

TEST_F(FileDetail, ARowCrossingTheBreakBothWaysKeepsItsWidgets) {
  auto* box = new QWidget(host.get());
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  auto* info = new detail_ui::InfoRow(QStringLiteral("Path"), QStringLiteral("/home/ana/a.pdf"), box);
  auto* status = new detail_ui::StatusRow(QStringLiteral("Status"), S::failed, QStringLiteral("Failed"), box);
  column->addWidget(info);
  column->addWidget(status);
  // A QPointer turns null when its widget is deleted, so these show whether a switch moved the
  // existing widgets or built new ones.
  QPointer<QWidget> label = info->labelWidget();
  QPointer<QWidget> chip = status->chip();
  box->setFixedWidth(520);
  box->show();
  spinFor(30);
  // Taken while the row is wide. The narrow layout shows the value in another widget, so this one
  // has to survive being out of use and come back.
  QPointer<QWidget> wideValue = info->shownValue();
  // From 520 down to 240 and back to 520, one crossing in each direction.
  for (const int width : {240, 520}) {
    box->setFixedWidth(width);
    spinFor(30);
  }
  ASSERT_TRUE(label && chip && wideValue);
  EXPECT_TRUE(info->sideBySide());
  EXPECT_EQ(info->shownValue(), wideValue.data());
  EXPECT_GE(info->shownValue()->geometry().left(), detail_ui::kLabelColumn);
  EXPECT_GE(status->chip()->geometry().left(), detail_ui::kLabelColumn);
  delete box;
}

TEST_F(FileDetail, StagesReadTheDetailOverTheSummary) {
  FileProcessingSummary noPages;  // pending, no pages: nothing to recognise
  FileProcessingSummary done;
  done.ocrStatus = S::completed;
  // Deliberately at odds with the completed status: the expected bar is 1.0, so a completed stage
  // fills it whatever progress the summary reports.
  done.ocrProgress = 0.3;
  done.ocrPagesTotal = done.ocrPagesDone = 4;
  // Pending and without pages, like noPages, but loaded as a detail. Both count as completed with
  // a full bar, yet the texts differ, which shows which of the two sources was read.
  OCRProcessingDetail noNeed;
  // Contradicts the completed summary it is paired with. The expected result is processing, 2/8
  // pages and 0.25, so nothing of the summary's 4 pages may show through.
  OCRProcessingDetail running;
  running.status = S::processing;
  running.progress = 0.25;
  running.pagesTotal = 8;
  running.pagesDone = 2;
  struct Case {
    const char* name;
    FileProcessingSummary summary;
    std::optional<OCRProcessingDetail> detail;
    StageView expected;
  };
  const Case cases[] = {
      {"no pages, summary", noPages, std::nullopt, {S::completed, QString::fromUtf8("已完成 (无需OCR)"), 1.0}},
      {"no pages, detail", noPages, noNeed, {S::completed, QString::fromUtf8("无需识别"), 1.0}},
      {"completed summary fills the bar", done, std::nullopt, {S::completed, QString::fromUtf8("已完成 (4 页)"), 1.0}},
      {"the detail's own progress", done, running, {S::processing, QString::fromUtf8("识别中 2/8 页"), 0.25}},
  };
  for (const auto& c : cases) EXPECT_EQ(ocrStage(c.summary, c.detail, std::nullopt), c.expected) << c.name;

  // Only the status is set and the rest keeps its defaults. The text follows the chunk count,
  // first 0 and then 9, while the status is taken over unchanged as failed.
  EmbeddingProcessingDetail failedQuietly;
  failedQuietly.status = S::failed;
  EXPECT_EQ(embeddingStage({}, failedQuietly, std::nullopt).text, QString::fromUtf8("待处理"));
  failedQuietly.chunksTotal = 9;
  const StageView withChunks = embeddingStage({}, failedQuietly, std::nullopt);
  EXPECT_EQ(withChunks.text, QString::fromUtf8("待处理（9 块）"));
  EXPECT_EQ(withChunks.status, S::failed);
  EXPECT_FALSE(ocrEngineName(0, std::nullopt));
  EXPECT_EQ(formattedDuration(999, std::nullopt), QString::fromUtf8("999 毫秒"));
  // The unit is chosen before rounding: 59999 ms is below a minute and stays in seconds, where
  // 59.999 rounds to 60.0. One millisecond more switches to minutes.
  EXPECT_EQ(formattedDuration(59999, std::nullopt), QString::fromUtf8("60.0 秒"));
  EXPECT_EQ(formattedDuration(60000, std::nullopt), QString::fromUtf8("1.0 分钟"));
  // A text shorter than 16 characters is kept whole and still gets the dots.
  EXPECT_EQ(shortSha256(QStringLiteral("abc")), "abc...");
}

TEST_F(FileDetail, EvidenceSourcesShowWhatIsKnownOnce) {
  // Neither a digest nor a prompt version makes a chip by itself. The source then counts as empty,
  // and not even the engine chip appears.
  AnalysisEvidenceSource digestOnly;
  digestOnly.modelDigest = QStringLiteral("sha256:1");
  digestOnly.promptVersion = QStringLiteral("v2");
  AnalysisEvidenceSource p2p;
  p2p.sourceChannel = QStringLiteral("p2p");
  AnalysisEvidenceSource both = p2p;
  // Cut to 12 characters, the peer id becomes peer-aaaaaaa. The node id gets no chip because a
  // peer is known.
  both.producerPeerId = QStringLiteral("peer-aaaaaaaaaaaaaaaa");
  both.producerNodeId = QStringLiteral("node-1");
  AnalysisEvidenceSource fingerprints;
  fingerprints.engine = QStringLiteral("spacy");
  // The blanks must go before the cut to 12 characters. Cut first, the chip would hold two blanks
  // and only ten of the digits.
  fingerprints.analysisAssetFingerprint = QStringLiteral("  0123456789abcdef0123456789abcdef01234567  ");
  struct Case {
    const char* name;
    AnalysisEvidenceSource source;
    QStringList chips;
  };
  const Case cases[] = {
      {"digest and prompt only count as empty", digestOnly, {}},
      {"a channel alone", p2p, {QString::fromUtf8("沃岚共享网络设备复用"), QString::fromUtf8("其他分析方式")}},
      {"peer wins over node", both, {QString::fromUtf8("沃岚共享网络设备复用"), QString::fromUtf8("其他分析方式"), "peer peer-aaaaaaa"}},
      {"fingerprints trimmed and cut", fingerprints, {QString::fromUtf8("本地基础分析"), "asset 0123456789ab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(evidenceSourceChips(c.source, std::nullopt), c.chips) << c.name;
  AnalysisEvidenceSource model;
  model.provider = QStringLiteral("ollama");
  // With no model id the provider stands alone, without a dangling separator. Once the id is set
  // the two are joined by " / ".
  EXPECT_EQ(displayModel(model), "ollama");
  model.modelId = QStringLiteral("qwen");
  EXPECT_EQ(displayModel(model), "ollama / qwen");
}

// Checks the card through the object names of its parts, so it depends on which parts are built
// and not on their wording.
TEST_F(FileDetail, IndexCardNoticesIdentitiesAndFailures) {
  using D = DerivedIndexSyncState;
  struct Case {
    const char* name;
    D text;
    D vector;
    const char* notice;  // the notice shown, if any
  };
  const Case cases[] = {
      {"repair", D::ready, D::repairRequired, "kb_index_repair_notice"},
      {"repair wins over suspended", D::suspended, D::repairRequired, "kb_index_repair_notice"},
      {"suspended", D::suspended, D::ready, "kb_index_suspended_notice"},
      {"healthy", D::ready, D::ready, nullptr},
  };
  for (const auto& c : cases) {
    FileIndexDiagnostic d;
    d.textIndexState = c.text;
    d.vectorIndexState = c.vector;
    d.chunkIdentityMatches = d.embeddingIdentityMatches = true;  // no identity texts: nothing to show
    // An error message with no failure code: the technical error must appear while the failure
    // reason stays away, so the two parts do not depend on each other.
    d.errorMessage = QStringLiteral("vector store: segment 3 unreadable");
    // Created without a parent, so the unique_ptr is the card's only owner and deletes it after
    // each case.
    std::unique_ptr<QWidget> card(detail_ui::fileIndexDiagnosticSection(d, std::nullopt, nullptr));
    for (const char* name : {"kb_index_repair_notice", "kb_index_suspended_notice"}) {
      // Both names are looked up in each case. This also proves that the two notices never appear
      // together, and that a healthy index shows neither.
      EXPECT_EQ(card->findChild<QWidget*>(name) != nullptr, c.notice != nullptr && qstrcmp(name, c.notice) == 0) << c.name << name;
    }
    EXPECT_EQ(card->findChild<QWidget*>("kb_index_identities"), nullptr) << c.name;
    EXPECT_EQ(card->findChild<QWidget*>("kb_index_failure_reason"), nullptr) << c.name;
    EXPECT_NE(card->findChild<QWidget*>("kb_index_technical_error"), nullptr) << c.name;
  }
}

TEST_F(FileDetail, LoadingFailedAndLoadedStates) {
  open();
  // Loading: the spinner, and neither view-chunks nor refresh.
  EXPECT_TRUE(dialog->isLoading());
  EXPECT_TRUE(dialog->titleRow()->findChild<QWidget*>("kb_file_detail_loading")->isVisibleTo(dialog->titleRow()));
  EXPECT_FALSE(dialog->chunksButton()->isVisibleTo(host.get()));
  EXPECT_FALSE(dialog->reloadButton()->isVisibleTo(host.get()));
  EXPECT_TRUE(dialog->closeButton()->isVisibleTo(host.get()));

  // Failed: the notice, the list's file, and refresh back.
  gateway->details.last()->completeError(std::make_exception_ptr(std::runtime_error("node agent unavailable")));
  spinFor(50);
  EXPECT_FALSE(dialog->isLoading());
  EXPECT_TRUE(dialog->error());
  ASSERT_NE(find<QWidget>("kb_file_detail_error"), nullptr);
  EXPECT_NE(find<QWidget>("kb_file_detail_basic"), nullptr);
  EXPECT_NE(find<QWidget>("kb_file_detail_categories"), nullptr);
  // The index diagnostic comes with a loaded detail only. The list's file has none, so its card
  // must be absent after a failure.
  EXPECT_EQ(find<QWidget>("kb_file_index_diagnostic"), nullptr);
  EXPECT_TRUE(dialog->reloadButton()->isVisibleTo(host.get()));
  EXPECT_TRUE(dialog->chunksButton()->isVisibleTo(host.get()));

  // Reload: loading again, the notice gone; then the detail with its own sections.
  dialog->reloadButton()->click();
  spinFor(30);
  EXPECT_TRUE(dialog->isLoading());
  EXPECT_EQ(find<QWidget>("kb_file_detail_error"), nullptr);
  // The request made by open() and the one from the click: reloading sends exactly one more.
  EXPECT_EQ(gateway->details.size(), 2);
  gateway->details.last()->complete(std::optional<FileProcessingDetailResult>(fullDetail()));
  spinFor(50);
  EXPECT_FALSE(dialog->error());
  for (const char* name : {"kb_file_detail_quality", "kb_file_index_diagnostic", "kb_ocr_quality_summary", "kb_file_detail_ocr_engine",
                           "kb-file-kg-evidence-section", "kb-file-kg-entity-e-1", "kb-file-kg-relation-r-1"}) {
    EXPECT_NE(find<QWidget>(name), nullptr) << name;
  }

  // A refresh keeps the shown detail until the answer; an answer without a file falls back to the list's.
  dialog->reload();
  spinFor(30);
  // The third request is still unanswered here, so the card on screen is the one from the previous
  // answer.
  EXPECT_NE(find<QWidget>("kb_file_index_diagnostic"), nullptr);
  // An empty optional is a successful answer without a file, not an error. The index card and the
  // graph evidence, which only a detail brings, have to disappear.
  gateway->details.last()->complete(std::optional<FileProcessingDetailResult>());
  spinFor(50);
  EXPECT_EQ(find<QWidget>("kb_file_index_diagnostic"), nullptr);
  EXPECT_EQ(find<QWidget>("kb-file-kg-evidence-section"), nullptr);
  EXPECT_EQ(dialog->shownFile().fileRecordId, "fr-1");
}

// A new answer that moves one figure, and a feedback sent, keep the sections they do not touch,
// the focused button and the scroll; the moved figure shows.
TEST_F(FileDetail, ANewAnswerAndAFeedbackKeepTheFocusAndTheScroll) {
  // Low enough for the loaded detail to overflow. Otherwise the scroll bar would have no range and
  // the check for a position above 0 would stop the test.
  host->resize(1000, 420);
  open();
  gateway->details.last()->complete(std::optional<FileProcessingDetailResult>(fullDetail()));
  spinFor(50);
  auto* scroll = find<QScrollArea>("kb_file_detail_scroll");
  ASSERT_NE(scroll, nullptr);
  // Held as a QPointer because a rebuilt section would carry the same name. Only the pointer tells
  // a kept widget from a new one.
  QPointer<QWidget> basic = find<QWidget>("kb_file_detail_basic");
  QPointer<QToolButton> confirm = find<QToolButton>("kg-quality-feedback-confirm-entity-e-1");
  ASSERT_TRUE(basic);
  ASSERT_TRUE(confirm);
  confirm->setFocus();
  scroll->ensureWidgetVisible(confirm);
  spinFor(30);
  // Read after the spin, when layout and scrolling have settled. The later checks compare against
  // this exact value.
  const int at = scroll->verticalScrollBar()->value();
  ASSERT_GT(at, 0);
  // Gathers the label texts of a shown section and returns an empty list if the section is not
  // there, so a missing section fails the check instead of crashing.
  const auto texts = [this](const char* section) {
    QStringList all;
    if (auto* w = find<QWidget>(section)) {
      for (auto* label : w->findChildren<QLabel*>()) all << label->text();
    }
    return all;
  };
  ASSERT_TRUE(texts("kb_file_detail_embedding").contains(QStringLiteral("30/48")));

  auto moved = fullDetail();
  // The only difference from the first answer. The progress stays at 0.62, so just the embedding
  // section has something new to show.
  moved.embeddingDetail->chunksDone = 40;
  dialog->reload();
  spinFor(30);
  gateway->details.last()->complete(std::optional<FileProcessingDetailResult>(moved));
  spinFor(50);
  // Comes before any use of the pointers: had the sections been rebuilt, both would be null here.
  ASSERT_TRUE(basic);
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  EXPECT_TRUE(texts("kb_file_detail_embedding").contains(QStringLiteral("40/48"))) << texts("kb_file_detail_embedding").join(u'|').toStdString();

  // Sends feedback for another target than the focused button. That button must stay enabled,
  // since Qt takes the focus away from a button that is disabled.
  find<QToolButton>("kg-quality-feedback-confirm-relation-r-1")->click();
  spinFor(30);
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->isEnabled());
  EXPECT_FALSE(find<QToolButton>("kg-quality-feedback-reject-relation-r-1")->isEnabled());
  gateway->feedback.last()->complete();
  spinFor(30);
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(find<QToolButton>("kg-quality-feedback-reject-relation-r-1")->isEnabled());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
}

TEST_F(FileDetail, FeedbackButtonsWaitForTheirSubmission) {
  open();
  gateway->details.last()->complete(std::optional<FileProcessingDetailResult>(fullDetail()));
  spinFor(50);
  // This submission stays open while the entity's is sent and fails, so two are in flight at once.
  find<QToolButton>("kg-quality-feedback-confirm-relation-r-1")->click();
  spinFor(30);
  ASSERT_EQ(gateway->sent.size(), 1);
  // A confirmation is sent as 1.0 with the reason "confirmed". The rejection of the entity further
  // down goes out as -1.0 with "wrong_entity".
  EXPECT_EQ(gateway->sent[0], std::make_tuple(KGQualityFeedbackTargetKind::relation, QString("r-1"), 1.0, QString("confirmed")));
  // Only that relation's two buttons wait.
  EXPECT_FALSE(find<QToolButton>("kg-quality-feedback-confirm-relation-r-1")->isEnabled());
  EXPECT_FALSE(find<QToolButton>("kg-quality-feedback-reject-relation-r-1")->isEnabled());
  EXPECT_TRUE(find<QToolButton>("kg-quality-feedback-reject-entity-e-1")->isEnabled());
  find<QToolButton>("kg-quality-feedback-reject-entity-e-1")->click();
  spinFor(30);
  ASSERT_EQ(gateway->sent.size(), 2);
  EXPECT_EQ(gateway->sent[1], std::make_tuple(KGQualityFeedbackTargetKind::entity, QString("e-1"), -1.0, QString("wrong_entity")));

  // The second submission ends before the first. Only the entity's buttons may come back, which
  // shows that waiting is tracked per target and not by one shared flag.
  gateway->feedback[1]->completeError(std::make_exception_ptr(std::runtime_error("quota exceeded")));
  spinFor(30);
  ASSERT_TRUE(lastFeedback());
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(find<QToolButton>("kg-quality-feedback-reject-entity-e-1")->isEnabled());
  EXPECT_FALSE(find<QToolButton>("kg-quality-feedback-confirm-relation-r-1")->isEnabled());
  gateway->feedback[0]->complete();
  spinFor(30);
  // The success replaces the error reported before it as the latest event.
  EXPECT_EQ(lastFeedback()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_TRUE(find<QToolButton>("kg-quality-feedback-confirm-relation-r-1")->isEnabled());
}

TEST_F(FileDetail, TheOpenChunkButtonOpensTheViewerAtItsChunk) {
  open();
  gateway->details.last()->complete(std::optional<FileProcessingDetailResult>(fullDetail()));
  spinFor(50);
  find<QToolButton>("kb-file-kg-open-chunk-relation-r-1")->click();
  spinFor(100);
  auto* viewer = anywhere<KBChunkViewer>("kb_chunk_viewer");
  ASSERT_NE(viewer, nullptr);
  // Chunk 7 comes from the relation's evidence. The gateway has only three chunks, but the viewer
  // keeps the index it was asked for.
  EXPECT_EQ(viewer->initialChunkIndex(), std::optional<int>(7));
  // The single page names no successor, so the search for chunk 7 ends after one request.
  EXPECT_EQ(gateway->chunkRequests, 1);
  closeDialogs();
  // View chunks opens it with no chunk.
  dialog->chunksButton()->click();
  spinFor(100);
  viewer = anywhere<KBChunkViewer>("kb_chunk_viewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->initialChunkIndex(), std::nullopt);
  // Copy-all counts the loaded chunks, numbered from 1.
  viewer->copyAllChunks();
  // The chunk with index 0 is copied as block 1. Only the beginning is compared, as two more
  // blocks follow.
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QString::fromUtf8("--- 分块 1 ---\nSection 1")));
  ASSERT_TRUE(lastFeedback());
  EXPECT_TRUE(lastFeedback()->message.contains('3'));
}

TEST_F(FileDetail, TheChunkViewerShowsEmptyFailedAndListedChunks) {
  gateway->noChunks = true;
  auto* viewer = new KBChunkViewer(gateway, QStringLiteral("kb-1"), listedFile(), std::nullopt, host.get());
  layout->addWidget(viewer);
  // Can be waited for directly because this gateway answers chunk requests at once, unlike its
  // held detail answers. start() is called again below to load anew on the same viewer.
  core::async::blockingWait(viewer->start());
  spinFor(30);
  EXPECT_NE(find<QWidget>("kb_chunk_viewer_empty"), nullptr);
  EXPECT_EQ(find<QLabel>("kb_chunk_viewer_subtitle")->text(), QString::fromUtf8("共 0 个分块，已加载 0 个"));
  // With nothing loaded there is nothing to copy, so the button is not shown at all.
  EXPECT_EQ(find<QToolButton>("kb_chunk_viewer_copy_all"), nullptr);

  gateway->noChunks = false;
  gateway->failChunks = std::make_exception_ptr(std::runtime_error("unavailable"));
  core::async::blockingWait(viewer->start());
  spinFor(30);
  ASSERT_NE(find<QPushButton>("kb_chunk_viewer_retry"), nullptr);
  // Cleared before the click. The retry would otherwise meet the same exception again.
  gateway->failChunks = nullptr;
  find<QPushButton>("kb_chunk_viewer_retry")->click();
  spinFor(50);
  EXPECT_EQ(find<QWidget>("kb_chunk_viewer_error"), nullptr);
  EXPECT_NE(find<QToolButton>("kb_chunk_viewer_copy_all"), nullptr);
  // Numbered from 1; a chunk without tokens shows no token count.
  for (const int index : {0, 1, 2}) {
    // cardOf takes the chunk's index from 0, while the card's own label counts from 1: index 0
    // shows "# 1".
    auto* card = viewer->cardOf(index);
    ASSERT_NE(card, nullptr) << index;
    QStringList texts;
    for (auto* l : card->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("# %1").arg(index + 1))) << index;
    EXPECT_EQ(texts.filter("tokens").size(), index == 2 ? 0 : 1) << index;
  }
}

// Pages of two chunks whose count grows with every answer; the page of a token in failOnce fails once.
class GrowingChunks final : public KBFileGateway {
 public:
  // A token leaves the set as it fails, so the same page succeeds on the next request. The first
  // page has no token and cannot be made to fail this way.
  QSet<QString> failOnce;
  // The token of every request in order, failed ones included. The first page is recorded as
  // nullopt.
  QList<std::optional<QString>> tokens;
  // Every further page names this token as the next one.
  std::optional<QString> stuck;

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString, std::optional<QString>) override { co_return FileListResult{}; }
  QCoro::Task<FileListResult> listKBFileRecords(int, std::optional<QString>, QString, KBFileReferenceFilter) override {
    co_return FileListResult{};
  }
  QCoro::Task<ChunkListResult> listFileChunks(QString, QString, int, std::optional<QString> token) override {
    tokens.append(token);
    if (token && failOnce.remove(*token)) throw std::runtime_error("timeout");
    // A stuck node agent ignores the token: every page is the first one again.
    const int start = token && !stuck ? token->toInt() : 0;
    ChunkListResult page;
    // Counts requests, not chunks, so the total differs in every answer: 7 for the first, 8 for
    // the second. A pager that took over later totals would be noticed.
    page.totalCount = 6 + static_cast<int>(tokens.size());
    for (int i = start; i < start + 2; ++i) page.chunks.append(ChunkItem{i, QStringLiteral("text %1").arg(i), S::completed, 0});
    // Six chunks in three pages: the first names "2", the next "4", and the page starting at 4
    // names none, because 4 + 2 is not below 6.
    if (start + 2 < 6) page.nextPageToken = QString::number(start + 2);
    // Only requests with a token are affected. The first page still names "2" by the rule above,
    // and the page asked for with "2" then names "2" again.
    if (stuck && token) page.nextPageToken = stuck;
    co_return page;
  }
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString, QString) override {
    co_return std::nullopt;
  }
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString>, QString) override { co_return 0; }
  QCoro::Task<int> deleteKBFileRecords(QList<QString>) override { co_return 0; }
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind, QString, double, QString) override { co_return; }
};

TEST(ChunkPaging, KeepsTheFirstTotalAndAsksAgainForAFailedPage) {
  auto gateway = std::make_shared<GrowingChunks>();
  gateway->failOnce = {QStringLiteral("2")};
  ChunkPager pager(gateway, "kb", "f");
  // Without a wanted chunk this loads the first page only, which makes the loadMore below the
  // request that carries the token "2".
  core::async::blockingWait(pager.loadUntil(std::nullopt));
  EXPECT_EQ(pager.totalCount(), 7);
  // A failed next page changes nothing and the next try sends the same token.
  core::async::blockingWait(pager.loadMore());
  EXPECT_EQ(pager.chunks().size(), 2);
  EXPECT_TRUE(pager.hasMore());
  core::async::blockingWait(pager.loadMore());
  EXPECT_EQ(pager.chunks().size(), 4);
  ASSERT_EQ(gateway->tokens.size(), 3);
  EXPECT_EQ(gateway->tokens[1], gateway->tokens[2]);
  // The third request answered with 6 + 3 = 9, yet the total is still the 7 of the first page.
  EXPECT_EQ(pager.totalCount(), 7);
  // Copy-all numbers the blocks from 1 and ends without a line feed.
  EXPECT_EQ(chunksClipboardText(pager.chunks().mid(0, 2), std::nullopt),
            QString::fromUtf8("--- 分块 1 ---\ntext 0\n\n--- 分块 2 ---\ntext 1"));
}

// A node agent that answers the same page again: read on towards a wanted chunk, the pager ends
// the chunks at the repeat instead of asking for that page for ever or showing it twice.
TEST(ChunkPaging, APageNamingItselfAgainEndsTheChunksWithTheRefusal) {
  auto gateway = std::make_shared<GrowingChunks>();
  gateway->stuck = QStringLiteral("2");
  ChunkPager pager(gateway, "kb", "f");
  // Chunk 100 does not exist, so the pager keeps reading until something other than the wanted
  // chunk stops it. Here that is the repeated token.
  core::async::blockingWait(pager.loadUntil(100));
  // One request for the first page and one for "2". Its answer names "2" once more, and the pager
  // does not follow it.
  EXPECT_EQ(gateway->tokens, (QList<std::optional<QString>>{std::nullopt, QString("2")}));
  // The page answered again shows none of its chunks a second time.
  EXPECT_EQ(pager.chunks().size(), 2);
  EXPECT_FALSE(pager.hasMore());
  ASSERT_TRUE(pager.refusal());
  EXPECT_THROW(std::rethrow_exception(pager.refusal()), core::paging::PagingFailure);
  core::async::blockingWait(pager.loadMore());
  // After the refusal loadMore sends nothing, so the count of requests stays at two.
  EXPECT_EQ(gateway->tokens.size(), 2);
  // Opened again, it reads afresh.
  gateway->stuck.reset();
  // Starts over from the first page and drops the earlier refusal. The pages 0-1, 2-3 and 4-5 give
  // six chunks, and the last one names no successor, so the end is reached without chunk 100 and
  // without a refusal.
  core::async::blockingWait(pager.loadUntil(100));
  EXPECT_FALSE(pager.refusal());
  EXPECT_EQ(pager.chunks().size(), 6);
}

// The dialog drawn at a narrow and a wide window, loading, failed and loaded.
TEST(FileDetailRenders, NarrowAndWideInEveryLook) {
  // Each look gives twelve images when all goes through: per width one for each of the three
  // states, two scrolled views of the loaded dialog and one of the chunk viewer.
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale holds for the whole process, so it is set back to C at the end of each
    // look.
    QLocale::setDefault(look.locale);
    struct Width {
      const char* name;
      QSize window;
    };
    for (const Width width : {Width{"narrow", QSize(380, 860)}, Width{"wide", QSize(1100, 860)}}) {
      for (const char* state : {"loading", "failed", "loaded"}) {
        // Gateway and container are new for each image, so no answer or provider state carries
        // over from the state drawn before.
        auto gateway = std::make_shared<HeldFileGateway>();
        core::state::ProviderContainer container({
            kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(gateway)),
            core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
        });
        // Declared after the container and therefore destroyed before it, so the widgets attached
        // to the container are gone first.
        deskui_testing::RenderPanel host;
        core::theme::ThemeScope::set(&host, look.theme);
        host.resize(width.window);
        core::state::attachScope(host, container);
        host.show();
        (void)showKBFileDetailDialog(&host, QStringLiteral("kb-1"), listedFile());
        // Gives the dialog time to send its request. Without it details.last() would be called on
        // an empty list.
        spinFor(80);
        if (qstrcmp(state, "failed") == 0) {
          gateway->details.last()->completeError(std::make_exception_ptr(
              core::services::GrpcStatusError(grpc::UNAVAILABLE, "")));
        } else if (qstrcmp(state, "loaded") == 0) {
          gateway->details.last()->complete(std::optional<FileProcessingDetailResult>(fullDetail()));
        }
        // For "loading" nothing was released, so the request is still open and the picture shows
        // the spinner.
        spinFor(200);
        auto* dialog = anywhere<QDialog>("kb_file_detail_dialog");
        ASSERT_NE(dialog, nullptr) << look.suffix.toStdString();
        // A copy, because the failed state changes it. The chunk viewer further down is saved with
        // the look's own rules.
        auto rules = look.rules;
        // The public failure texts come in Chinese only, whatever the table.
        if (qstrcmp(state, "failed") == 0) rules.english = false;
        deskui_testing::saveRender(host, dialog, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                                   QStringLiteral("file_detail_%1_%2_").arg(QLatin1String(state), QLatin1String(width.name)) + look.suffix,
                                   rules);
        if (qstrcmp(state, "loaded") == 0) {
          // The stages and the evidence further down, then the end.
          auto* scroll = dialog->findChild<QScrollArea*>("kb_file_detail_scroll");
          auto* ocr = dialog->findChild<QWidget*>("kb_file_detail_ocr");
          ASSERT_TRUE(scroll && ocr);
          // Nothing may widen the column past the dialog: the rows would turn wide and the end scroll sideways.
          EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()) << look.suffix.toStdString();
          for (const char* part : {"stages", "end"}) {
            const bool end = qstrcmp(part, "end") == 0;
            // The section's position is mapped into the scrolled content, since its own
            // coordinates are relative to its direct parent. Near the end of the content the
            // scroll bar limits the value by itself.
            scroll->verticalScrollBar()->setValue(end ? scroll->verticalScrollBar()->maximum()
                                                      : ocr->mapTo(scroll->widget(), QPoint(0, 0)).y());
            spinFor(50);
            deskui_testing::saveRender(host, dialog, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                                       QStringLiteral("file_detail_loaded_%1_%2_").arg(QLatin1String(width.name), QLatin1String(part)) +
                                           look.suffix,
                                       rules);
          }
          (void)showKBChunkViewerDialog(dialog->findChild<KBFileDetailDialog*>(), QStringLiteral("kb-1"), listedFile(), 1);
          spinFor(300);
          auto* chunks = anywhere<QDialog>("kb_chunk_viewer_dialog");
          ASSERT_NE(chunks, nullptr);
          deskui_testing::saveRender(host, chunks, QStringLiteral(KNOWLEDGE_BASE_RENDER_DIR),
                                     QStringLiteral("chunk_viewer_%1_").arg(QLatin1String(width.name)) + look.suffix, look.rules);
          // The viewer opened from the detail dialog is closed first and its events are run,
          // before the dialog beneath it closes.
          chunks->done(QDialog::Rejected);
          spinFor(50);
        }
        // Closes the dialog and lets its events run while host, container and gateway are still
        // alive. All three go at the end of this round.
        dialog->done(QDialog::Rejected);
        spinFor(50);
      }
    }
    QLocale::setDefault(QLocale::c());
  }
}

}  // namespace
}  // namespace features::knowledge_base
