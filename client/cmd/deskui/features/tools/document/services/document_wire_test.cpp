/*
 * Checks the conversions between the document operations' protobuf messages and the client's own
 * types, in both directions. Each test fills a message or a client struct, converts it and
 * compares the result field by field. Values are expected to come through as sent, even odd ones
 * such as an unknown enum number or success beside an error. The common error is the exception:
 * its raw text has to be replaced by the safe public message, and notFound and safeNotFound supply
 * that pair.
 */
#include "features/tools/document/services/document_wire.h"

#include "core/services/public_failure_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace features::document_tools {
namespace {

namespace docpb = vantrel::facade::document;
namespace commonpb = vantrel::client::common;

// The message text is a marker that the file answer test searches for in the result. Change it
// here alone and that search can no longer find a leak.
commonpb::Error notFound() {
  commonpb::Error error;
  error.set_code(commonpb::ERROR_CODE_NOT_FOUND);
  error.set_message("raw node text");
  return error;
}

// Expected text comes from the function itself, so a new public wording needs no edit here.
QString safeNotFound() { return core::services::safePublicMessage(notFound()); }

TEST(DocumentWireTest, FileAnswersKeepSuccessAndPathAndGiveOnlyTheSafeMessage) {
  struct Case {
    const char* name;
    bool success;
    const char* outputFile;
    bool withError;
    // A field left out of the initializer keeps its default; for errorMessage that means no
    // message.
    DocumentFileAnswer expected;
  };
  const std::vector<Case> cases = {
      {"written", true, "/d/out.pdf", false, {.success = true, .outputFile = "/d/out.pdf"}},
      {"refused with an error", false, "", true, {.success = false, .errorMessage = safeNotFound()}},
      {"refused bare: the caller's own text", false, "", false, {.success = false}},
      // Read as sent: success and an error may come together.
      {"success beside an error", true, "/d/x.pdf", true,
       {.success = true, .outputFile = "/d/x.pdf", .errorMessage = safeNotFound()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One message type is enough here: a single template reads any response that has
    // output_file().
    docpb::CompressPDFResponse wire;
    wire.set_success(c.success);
    wire.set_output_file(c.outputFile);
    // mutable_error() marks the field as present merely by being called, so the cases without an
    // error must not reach it.
    if (c.withError) *wire.mutable_error() = notFound();
    const auto answer = documentFileAnswerFromWire(wire);
    EXPECT_EQ(answer.success, c.expected.success);
    EXPECT_EQ(answer.outputFile, c.expected.outputFile);
    // Compares optionals: a missing message is not equal to a present but empty one.
    EXPECT_EQ(answer.errorMessage, c.expected.errorMessage);
    if (answer.errorMessage) EXPECT_FALSE(answer.errorMessage->contains("raw node text"));
  }
}

TEST(DocumentWireTest, FileListsAndTextsComeInTheOrderSent) {
  docpb::PDFToImagesResponse images;
  images.set_success(true);
  // Sent in reverse name order, so a conversion that sorted the paths would fail.
  images.add_output_files("/o/b_2.png");
  images.add_output_files("/o/a_1.png");
  EXPECT_EQ(documentFilesAnswerFromWire(images).files, (QStringList{"/o/b_2.png", "/o/a_1.png"}));

  // success is never set, and an unset protobuf bool reads as false.
  docpb::PPTToImagesResponse slides;
  *slides.mutable_error() = notFound();
  const auto refused = documentFilesAnswerFromWire(slides);
  EXPECT_FALSE(refused.success);
  EXPECT_TRUE(refused.files.isEmpty());
  EXPECT_EQ(refused.errorMessage, safeNotFound());

  docpb::ExtractWordImagesResponse word;
  word.set_success(true);
  // This response lists its files under image_files, not output_files, yet has to end up in the
  // same files list.
  word.add_image_files("/o/image1.png");
  EXPECT_EQ(documentFilesAnswerFromWire(word).files, QStringList{"/o/image1.png"});

  docpb::ExtractWordTextResponse text;
  text.set_success(true);
  // The trailing line break has to survive: extracted text is not trimmed.
  text.set_text("第一段\n");
  const auto wordText = documentTextAnswerFromWire(text);
  EXPECT_EQ(wordText.text, "第一段\n");
  EXPECT_FALSE(wordText.errorMessage.has_value());

  // An untouched message gives a refusal with no text and no error message, so a caller can't rely
  // on an explanation being there.
  docpb::ExtractTextResponse none;
  const auto empty = documentTextAnswerFromWire(none);
  EXPECT_FALSE(empty.success);
  EXPECT_EQ(empty.text, QString());
  EXPECT_FALSE(empty.errorMessage.has_value());
}

TEST(DocumentWireTest, DocumentInfoKeepsAnUnknownTypeAndEveryMetadataEntry) {
  docpb::GetDocumentInfoResponse wire;
  wire.set_success(true);
  auto* info = wire.mutable_info();
  info->set_file_name("a.rtf");
  info->set_file_path("/d/a.rtf");
  info->set_document_type(static_cast<docpb::DocumentType>(42));
  // Larger than 32 bits can hold: cut to 32 bits, it would come back as 705,032,704.
  info->set_file_size(5'000'000'000);
  // The three counts differ, as do the texts around them, so two swapped fields can't go
  // unnoticed.
  info->set_page_count(3);
  info->set_word_count(7);
  info->set_char_count(9);
  info->set_title("T");
  info->set_author("A");
  info->set_subject("S");
  info->set_creator("C");
  (*info->mutable_metadata())["Producer"] = "qpdf";
  (*info->mutable_metadata())["Keywords"] = "x";
  const auto answer = documentInfoAnswerFromWire(wire);
  EXPECT_TRUE(answer.success);
  EXPECT_EQ(static_cast<int>(answer.info.documentType), 42);
  EXPECT_EQ(answer.info.fileSize, 5'000'000'000);
  EXPECT_EQ((QStringList{answer.info.fileName, answer.info.filePath, answer.info.title, answer.info.author,
                         answer.info.subject, answer.info.creator}),
            (QStringList{"a.rtf", "/d/a.rtf", "T", "A", "S", "C"}));
  EXPECT_EQ((std::vector<int>{answer.info.pageCount, answer.info.wordCount, answer.info.charCount}),
            (std::vector<int>{3, 7, 9}));
  // Protobuf maps have no defined iteration order, so the pairs are sorted by key before the
  // comparison; the copy is needed because answer is const.
  auto entries = answer.info.metadata;
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (QList<QPair<QString, QString>>{{"Keywords", "x"}, {"Producer", "qpdf"}}));

  // No info at all: the empty facts, type unspecified.
  docpb::GetDocumentInfoResponse bare;
  const auto missing = documentInfoAnswerFromWire(bare);
  EXPECT_EQ(missing.info.documentType, DocumentType::unspecified);
  EXPECT_TRUE(missing.info.metadata.isEmpty());
}

TEST(DocumentWireTest, AVerdictKeepsEachSignaturesTextApartFromTheCommonError) {
  docpb::VerifyPDFSignatureResponse wire;
  *wire.mutable_error() = notFound();
  // Set against an error and an unset success, so a valid that was derived from either of them
  // would come out false.
  wire.set_valid(true);
  wire.set_signature_count(2);
  wire.set_message("检测完成");
  auto* first = wire.add_signatures();
  first->set_valid(true);
  first->set_cryptographic_valid(true);
  first->set_trusted_space_certificate(true);
  first->set_signer_name("Li");
  first->set_reason("审批");
  first->set_fingerprint_sha256("ab:cd");
  auto* second = wire.add_signatures();
  // Only the error is filled in; the false flags and empty name expected below also show that
  // nothing carries over from the first signature.
  second->set_error("digest mismatch");
  const auto verdict = pdfSignatureVerdictFromWire(wire);
  EXPECT_FALSE(verdict.success);
  EXPECT_TRUE(verdict.valid);  // as sent: the page decides
  EXPECT_EQ(verdict.signatureCount, 2);
  EXPECT_EQ(verdict.message, "检测完成");
  EXPECT_EQ(verdict.errorMessage, safeNotFound());
  // ASSERT rather than EXPECT: with fewer entries, the indexing below would run past the end of
  // the list.
  ASSERT_EQ(verdict.signatures.size(), 2);
  const auto& a = verdict.signatures[0];
  EXPECT_TRUE(a.valid && a.cryptographicValid && a.trustedSpaceCertificate);
  EXPECT_EQ((QStringList{a.signerName, a.reason, a.fingerprintSha256, a.error}), (QStringList{"Li", "审批", "ab:cd", ""}));
  const auto& b = verdict.signatures[1];
  EXPECT_FALSE(b.valid || b.cryptographicValid || b.trustedSpaceCertificate);
  // A signature's own error is passed on word for word, unlike the common error, which becomes the
  // safe message.
  EXPECT_EQ(b.error, "digest mismatch");
  EXPECT_EQ(b.signerName, QString());
}

TEST(DocumentWireTest, OcrEventsKeepUnknownTypesAndTellTheErrorFromTheEventText) {
  struct Case {
    const char* name;
    // A plain int, so the table can hold 0 and 42 beside the named constants; the cast to the wire
    // enum happens in the loop.
    int type;
    bool withError;
    PdfOcrEventType expectedType;
    bool expectsErrorMessage;
  };
  const std::vector<Case> cases = {
      {"page", docpb::PDF_OCR_EVENT_TYPE_PAGE_COMPLETED, false, PdfOcrEventType::pageCompleted, false},
      {"error with the common error", docpb::PDF_OCR_EVENT_TYPE_ERROR, true, PdfOcrEventType::error, true},
      {"error with text only", docpb::PDF_OCR_EVENT_TYPE_ERROR, false, PdfOcrEventType::error, false},
      {"unset type", 0, false, PdfOcrEventType::unspecified, false},
      {"unknown type", 42, false, static_cast<PdfOcrEventType>(42), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    docpb::PDFOCREvent wire;
    wire.set_type(static_cast<docpb::PDFOCREventType>(c.type));
    wire.set_progress(1.7);
    wire.set_page_index(2);
    // The spaces around the character show that page text is not trimmed.
    wire.set_page_text(" 二 ");
    wire.set_text("全文");
    // Set in every case, also those without a common error, so errorMessage can't be filled from
    // the event's text without failing the check below.
    wire.set_message("event text");
    if (c.withError) *wire.mutable_error() = notFound();
    const auto event = pdfOcrEventFromWire(wire);
    EXPECT_EQ(event.type, c.expectedType);
    EXPECT_DOUBLE_EQ(event.progress, 1.7);  // as sent; the tool clamps
    EXPECT_EQ(event.pageIndex, 2);
    EXPECT_EQ(event.pageText, " 二 ");
    EXPECT_EQ(event.text, "全文");
    EXPECT_EQ(event.message, "event text");
    EXPECT_EQ(event.errorMessage.has_value(), c.expectsErrorMessage);
    if (event.errorMessage) EXPECT_EQ(*event.errorMessage, safeNotFound());
  }
}

TEST(DocumentWireTest, RequestsCarryATextWatermarkRangesAndTheReader) {
  // From here on the direction is reversed: client values are turned into request messages.
  const auto config = watermarkToWire({.text = "机密",
                                       .fontSize = 36,
                                       .fontColor = "#808080",
                                       .opacity = 0.5f,
                                       .rotation = -45,
                                       .position = WatermarkPlace::bottomRight});
  EXPECT_EQ(config.type(), docpb::WATERMARK_TYPE_TEXT);
  EXPECT_EQ(config.text(), "机密");
  EXPECT_EQ(config.font_size(), 36);
  EXPECT_EQ(config.font_color(), "#808080");
  EXPECT_FLOAT_EQ(config.opacity(), 0.5f);
  EXPECT_FLOAT_EQ(config.rotation(), -45);
  EXPECT_EQ(config.position(), docpb::WATERMARK_POSITION_BOTTOM_RIGHT);
  // A text watermark leaves the image path unset.
  EXPECT_TRUE(config.image_path().empty());

  const auto range = pageRangeToWire({.start = 3, .end = 5});
  // Page numbers go out unchanged: 3 to 5 stays 3 to 5, with no shift to a zero base and no change
  // to the end.
  EXPECT_EQ(range.start(), 3);
  EXPECT_EQ(range.end(), 5);
  EXPECT_EQ(pdfOcrModeToWire(PDFOCRReader::plugin), docpb::PDF_OCR_MODE_PLUGIN);
  EXPECT_EQ(pdfOcrModeToWire(PDFOCRReader::vlm), docpb::PDF_OCR_MODE_VLM);
}

}  // namespace
}  // namespace features::document_tools
