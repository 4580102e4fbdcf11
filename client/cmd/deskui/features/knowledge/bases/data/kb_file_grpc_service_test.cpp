/*
 * Tests the file model, the converters from wire messages and the gRPC file service, from the
 * inside out. The model and converter tests need no connection and concentrate on fallbacks and
 * absent parts. The service test runs against a scripted node agent and compares returned values
 * with the JSON bodies the agent received.
 */
#include "features/knowledge/bases/data/kb_file_grpc_service.h"

#include "core/services/public_failure.h"
#include "features/knowledge/bases/data/kb_file_proto_converters.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"

namespace features::knowledge_base {
namespace {

using testing::respond;
using testing::respondWhen;

const QString kAdmin = QStringLiteral("/vantrel.facade.knowledge.KnowledgeBaseAdminService/");

// The effective status is worked out from the stored status and the two processing stages
// together. A stored failure decides at once. Otherwise the stages count: a file with no pages to
// recognise has OCR behind it, and only a completed embedding then makes it completed, whatever
// the record says.
TEST(KBFileModel, EffectiveStatusFromRecordAndStages) {
  using S = FileProcessingStatus;
  struct Case {
    S stored;
    FileProcessingSummary summary;
    S expected;
  };
  const FileProcessingSummary none;
  FileProcessingSummary ocrWaiting;
  // Only the page total is set, so three pages are waiting while both stages keep their default
  // status.
  ocrWaiting.ocrPagesTotal = 3;
  FileProcessingSummary bothDone;
  bothDone.ocrStatus = S::completed;
  bothDone.embeddingStatus = S::completed;
  FileProcessingSummary embedOnly;
  embedOnly.embeddingStatus = S::completed;
  const Case cases[] = {
      {S::completed, none, S::processing},     // no summary: the stored record is not enough
      {S::failed, bothDone, S::failed},        // a failure wins over the stages
      {S::pending, ocrWaiting, S::pending},    // pages to recognise, nothing started
      {S::pending, none, S::processing},       // no OCR needed counts as a finished stage
      {S::completed, embedOnly, S::completed}, // no OCR needed and embedded
      {S::processing, bothDone, S::completed},
  };
  for (const auto& c : cases) {
    KBFile file;
    file.status = c.stored;
    file.processingSummary = c.summary;
    // The stored status is printed on failure to help find the table row; two rows share the value
    // completed.
    EXPECT_EQ(file.effectiveStatus(), c.expected) << static_cast<int>(c.stored);
  }
}

// The type is matched with regard to case, so "Image/png" gets the same general icon as a zip
// archive. Some icons end in U+FE0F, the selector that asks for the coloured emoji form, and the
// comparison includes it.
TEST(KBFileModel, IconsQualityAndEnumerationFallbacks) {
  const std::pair<const char*, const char*> icons[] = {
      {"image/png", "\U0001F5BC\uFE0F"},
      {"Image/png", "\U0001F4C1"},
      {"application/pdf", "\U0001F4C4"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "\U0001F4DD"},
      {"application/vnd.ms-excel", "\U0001F4CA"},
      {"application/vnd.ms-powerpoint", "\U0001F4FD\uFE0F"},
      {"text/markdown", "\U0001F4C3"},
      {"application/zip", "\U0001F4C1"},
  };
  for (const auto& [mime, icon] : icons) {
    KBFile file;
    file.mimeType = QString::fromLatin1(mime);
    EXPECT_EQ(file.fileIcon(), QString::fromUtf8(icon)) << mime;
  }
  // A duplicate group of 1 is the file by itself and no issue, while 2 means that another file has
  // the same content. The remaining lines raise one cause at a time: empty content, then low OCR
  // confidence.
  EXPECT_FALSE((FileQualityDiagnostic{1, false, OCRQualityState::passed}).hasIssue());
  EXPECT_TRUE((FileQualityDiagnostic{2}).hasIssue());
  EXPECT_TRUE((FileQualityDiagnostic{0, true}).hasIssue());
  EXPECT_TRUE((FileQualityDiagnostic{0, false, OCRQualityState::lowConfidence}).hasIssue());

  // These lines test the edges of the wire ranges. Failure code 12 is the last one known and 13
  // falls back to none; sync state 5 is known and 6 becomes unspecified. For the file status both
  // 0 and the unknown 9 read as pending.
  EXPECT_EQ(convertFileProcessingStatus(0), FileProcessingStatus::pending);
  EXPECT_EQ(convertFileProcessingStatus(9), FileProcessingStatus::pending);
  EXPECT_EQ(convertOCRQualityState(7), OCRQualityState::unspecified);
  EXPECT_EQ(convertDerivedIndexFailureCode(13), DerivedIndexFailureCode::none);
  EXPECT_EQ(convertDerivedIndexFailureCode(12), DerivedIndexFailureCode::analysisIdentityChanged);
  EXPECT_EQ(convertDerivedIndexSyncState(5), DerivedIndexSyncState::notRequired);
  EXPECT_EQ(convertDerivedIndexSyncState(6), DerivedIndexSyncState::unspecified);

  // Absent parts read as the empty values.
  const auto file = convertToKBFile(kbpb::KBFileInfo());
  EXPECT_EQ(file.processingSummary, FileProcessingSummary{});
  EXPECT_EQ(file.qualityDiagnostic, FileQualityDiagnostic{});
  EXPECT_EQ(convertFileListStats(kbpb::ListKnowledgeBaseFilesResponse()), FileListStats{});
}

// One response is built up in steps. At first it has OCR detail but no file, which gives no result
// at all; once the file is added, the parts set earlier show up too.
TEST(KBFileModel, DetailDiagnosticsAndEvidence) {
  kbpb::GetFileProcessingDetailResponse response;
  response.set_success(true);
  response.mutable_ocr_detail()->set_ocr_type(9);
  EXPECT_FALSE(convertFileProcessingDetail(response));  // no file: no detail

  response.mutable_file()->set_file_record_id("fr-1");
  auto* diagnostic = response.mutable_index_diagnostic();
  diagnostic->set_text_index_state(kbpb::DERIVED_INDEX_SYNC_STATE_READY);
  diagnostic->set_vector_index_state(kbpb::DERIVED_INDEX_SYNC_STATE_REPAIR_REQUIRED);
  diagnostic->set_failure_code(kbpb::DERIVED_INDEX_FAILURE_CODE_EMBEDDING_IDENTITY_CHANGED);
  diagnostic->set_vector_indexed_count(96);
  response.add_kg_entities()->set_entity_id("e-1");
  auto* relation = response.add_kg_relations();
  relation->set_relation_id("r-1");
  relation->mutable_source()->set_source_channel("lan");
  const auto detail = convertFileProcessingDetail(response);
  ASSERT_TRUE(detail);
  // The wire value 9 is not a known OCR type and is stored as 0, while the rest of the OCR detail
  // is kept.
  EXPECT_EQ(detail->ocrDetail->ocrType, 0);
  // A part missing from the answer stays empty and does not become a detail full of zeros.
  EXPECT_FALSE(detail->embeddingDetail);
  EXPECT_EQ(detail->indexDiagnostic->textIndexState, DerivedIndexSyncState::ready);
  EXPECT_EQ(detail->indexDiagnostic->vectorIndexState, DerivedIndexSyncState::repairRequired);
  EXPECT_EQ(detail->indexDiagnostic->failureCode, DerivedIndexFailureCode::embeddingIdentityChanged);
  EXPECT_EQ(detail->indexDiagnostic->vectorIndexedCount, 96);
  // The entity was added without a source and gets the default one; the relation below has a
  // source and keeps its channel.
  EXPECT_EQ(detail->kgEntities[0].source, AnalysisEvidenceSource{});
  EXPECT_EQ(detail->kgRelations[0].source.sourceChannel, "lan");
}

class KBFileGrpcServiceTest : public testing::KnowledgeAgentFixture {};

// Makes count files numbered upwards from from: files(20, 5) gives fr-20 to fr-24, which follows
// on from files(0, 20) without overlap.
QJsonArray files(int from, int count) {
  QJsonArray out;
  for (int i = from; i < from + count; ++i) out.append(QJsonObject{{"fileRecordId", QStringLiteral("fr-%1").arg(i)}});
  return out;
}

TEST_F(KBFileGrpcServiceTest, ListsPageAndAnswersThatFailedAreFailures) {
  // The rule for token t2 serves the second page and the unconditional one serves the first. The
  // record list answers with success false, and the processing detail succeeds without a file, to
  // show that the two end differently.
  startAgent(QJsonObject{
      {kAdmin + "ListKnowledgeBaseFiles",
       QJsonArray{respondWhen({{"pageToken", "t2"}}, {{"success", true}, {"files", files(20, 5)}, {"totalCount", 25}}),
                  respond({{"success", true}, {"files", files(0, 20)}, {"nextPageToken", "t2"}, {"totalCount", 25},
                           {"qualityHealth", QJsonObject{{"indexOrphanAuditStatus", "INDEX_ORPHAN_AUDIT_STATUS_FAILED"}}}})}},
      {kAdmin + "ListKBFileRecords", QJsonArray{respond({{"success", false}})}},
      {kAdmin + "GetFileProcessingDetail", QJsonArray{respond({{"success", true}})}},
      {kAdmin + "DeleteKnowledgeBaseFiles", QJsonArray{respond({{"success", true}, {"deletedCount", 1}})}},
      {kAdmin + "SubmitKGQualityFeedback", QJsonArray{respond({{"success", true}})}},
  });
  KBFileGrpcService service(*connector);

  const auto first = core::async::blockingWait(service.listKnowledgeBaseFiles("kb", std::nullopt));
  EXPECT_EQ(first.files.size(), 20);
  EXPECT_EQ(first.nextPageToken, QString("t2"));
  EXPECT_EQ(first.stats.qualityHealth.indexOrphanAuditStatus, IndexOrphanAuditStatus::failed);
  const auto second = core::async::blockingWait(service.listKnowledgeBaseFiles("kb", QString("t2")));
  EXPECT_EQ(second.files.size(), 5);
  // The second answer names no next token; protobuf reads that as an empty string, which the
  // converter turns into nullopt to end the paging.
  EXPECT_FALSE(second.nextPageToken);
  const auto listed = bodies(kAdmin + "ListKnowledgeBaseFiles");
  EXPECT_EQ(listed[0].toObject().value("pageSize").toInt(), 20);
  EXPECT_FALSE(listed[0].toObject().contains("pageToken"));

  // The refused answer surfaces as an exception. The agent has still recorded the request, so the
  // trimmed query and the filter's wire name can be checked afterwards.
  EXPECT_THROW(core::async::blockingWait(service.listKBFileRecords(50, std::nullopt, "  report  ", KBFileReferenceFilter::orphaned)),
               core::services::CommonPublicFailure);
  const auto records = bodies(kAdmin + "ListKBFileRecords")[0].toObject();
  EXPECT_EQ(records.value("query").toString(), "report");
  EXPECT_EQ(records.value("referenceFilter").toString(), "FILE_REFERENCE_FILTER_ORPHANED");

  EXPECT_FALSE(core::async::blockingWait(service.getFileProcessingDetail("fr-1", "kb")));
  // The removal counts what the node agent removed, not what was asked for.
  EXPECT_EQ(core::async::blockingWait(service.deleteKnowledgeBaseFiles({"fr-1", "fr-2"}, "kb")), 1);
  // A negative score has to arrive as it was given, without being clamped to zero.
  core::async::blockingWait(service.submitKGQualityFeedback(KGQualityFeedbackTargetKind::relation, "r-1", -1.0,
                                                            "wrong_relation"));
  const auto feedback = bodies(kAdmin + "SubmitKGQualityFeedback")[0].toObject();
  EXPECT_EQ(feedback.value("targetKind").toString(), "KG_QUALITY_FEEDBACK_TARGET_KIND_RELATION");
  EXPECT_EQ(feedback.value("score").toDouble(), -1.0);
}

}  // namespace
}  // namespace features::knowledge_base
