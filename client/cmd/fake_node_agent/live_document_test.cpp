#include "live_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "vantrel/facade/convert/convert_document.pb.h"
#include "vantrel/facade/document/markdown_and_general.pb.h"
#include "vantrel/facade/document/office_convert.pb.h"
#include "vantrel/facade/document/pdf_advanced.pb.h"

namespace fake_node_agent {
namespace {

namespace fs = std::filesystem;
namespace dpb = vantrel::facade::document;

// A missing file reads as an empty string, so a check on content fails instead of throwing.
std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LiveDocumentTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time out of each other's folder. The
  // folder is emptied first because a run that was cut short may have left files, and a leftover
  // output would be refused as taken.
  LiveDocumentTest() : dir(fs::temp_directory_path() / ("live_document_" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    write("report.pdf", threePages());
    write("notes.md", "# Notes\n\nA <line> & more\n");
    write("sheet.xlsx", "PK fake workbook");
  }
  ~LiveDocumentTest() override { fs::remove_all(dir); }

  // Three page objects, one written "/Type/Page" without a space, beside a catalog and a "/Pages"
  // node that must not be counted. "/Count 3" also serves as a text to look for in copies and to
  // alter in the signature test.
  static std::string threePages() {
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n4 0 obj << /Type/Page /Parent 2 0 R >> endobj\n"
           "5 0 obj << /Type /Page /Parent 2 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the next call reads it.
  void write(const std::string& name, const std::string& bytes) { std::ofstream(dir / name, std::ios::binary) << bytes; }
  std::string at(const std::string& name) const { return (dir / name).string(); }

  // Response comes first so that a caller names it alone and Request is deduced. The method is the
  // full gRPC path, and the empty options object means no scenario rule applies. An OK status is
  // expected even for refusals, which the returned response carries.
  template <class Response, class Request>
  Response call(const std::string& method, const Request& request) {
    std::string reply;
    EXPECT_TRUE(live.unary(method, request.SerializeAsString(), nlohmann::json::object(), &reply).ok()) << method;
    Response response;
    EXPECT_TRUE(response.ParseFromString(reply)) << method;
    return response;
  }

  fs::path dir;
  LiveDocument live;
};

// Each operation that writes one file answers with a file of its kind at the path asked for, and
// refuses the same path a second time, leaving the file as it was.
TEST_F(LiveDocumentTest, EveryOperationWritesAFileOfItsKindAndNeverReplacesOne) {
  struct Case {
    std::string method;
    std::string input;
    std::string output;
    std::string starts;    // the file's first bytes
    std::string contains;  // and something inside it
  };
  const std::string pdf = "/vantrel.facade.document.PDFAdvancedService/";
  const std::string office = "/vantrel.facade.document.OfficeConvertService/";
  const std::string general = "/vantrel.facade.document.DocumentGeneralService/";
  // The office rows use the workbook even for Word operations, since these handlers take only the
  // input's name and never parse its content. Each output name is used once, as a taken one would
  // be refused.
  const Case cases[] = {
      {pdf + "CompressPDF", "report.pdf", "report_small.pdf", "%PDF", "/Count 3"},
      {pdf + "EncryptPDF", "report.pdf", "report_locked.pdf", "%PDF", "/Count 3"},
      {pdf + "AddPDFWatermark", "report.pdf", "report_mark.pdf", "%PDF", "/Count 3"},
      {office + "WordToPDF", "sheet.xlsx", "word.pdf", "%PDF", "%%EOF"},
      {office + "ExcelToPDF", "sheet.xlsx", "sheet.pdf", "%PDF", "%%EOF"},
      {office + "ExcelToCSV", "sheet.xlsx", "sheet.csv", "Sheet,Row,Value", "\"sheet\",1"},
      {office + "WordToMarkdown", "sheet.xlsx", "sheet.md", "# sheet", "demo node agent"},
      {general + "MarkdownToPDF", "notes.md", "notes.pdf", "%PDF", "%%EOF"},
      {general + "MarkdownToWord", "notes.md", "notes.docx", "PK\x03\x04", "A &lt;line&gt; &amp; more"},
      {"/vantrel.facade.convert.ConvertDocumentService/ConvertDocument", "sheet.xlsx", "sheet.html", "<!DOCTYPE html>", "<h1>sheet</h1>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Every request of these kinds names input_file and output_file alike.
    dpb::WordToPDFRequest request;
    // Protobuf sends field numbers, not names, so this one type can stand for the others only
    // while input_file and output_file have the same numbers in each of them. The same holds for
    // the response.
    request.set_input_file(at(c.input));
    request.set_output_file(at(c.output));
    const auto answer = call<dpb::WordToPDFResponse>(c.method, request);
    EXPECT_TRUE(answer.success());
    EXPECT_EQ(answer.output_file(), at(c.output));
    const std::string written = bytesOf(at(c.output));
    EXPECT_EQ(written.rfind(c.starts, 0), 0u) << written.substr(0, 40);
    // For the copied PDFs "/Count 3" shows that the report's own content was kept. The DOCX text
    // can be found in the raw bytes because its zip entries are stored uncompressed.
    EXPECT_NE(written.find(c.contains), std::string::npos);
    const auto again = call<dpb::WordToPDFResponse>(c.method, request);
    EXPECT_FALSE(again.success());
    EXPECT_TRUE(again.has_error());
    // The refusal alone would not prove that the first file was left untouched, so its bytes are
    // compared too.
    EXPECT_EQ(bytesOf(at(c.output)), written);
  }
  // The DOCX is a zip whose document part holds the Markdown's lines.
  EXPECT_NE(bytesOf(at("notes.docx")).find("word/document.xml"), std::string::npos);

  // The input is checked before anything is written, so a missing one must not leave an output
  // file.
  dpb::WordToPDFRequest missing;
  missing.set_input_file(at("gone.docx"));
  missing.set_output_file(at("gone.pdf"));
  const auto refused = call<dpb::WordToPDFResponse>(office + "WordToPDF", missing);
  EXPECT_FALSE(refused.success());
  EXPECT_FALSE(fs::exists(at("gone.pdf")));
}

// Ranges of the three-page report that reach past its end, or are no range, are refused as the
// node agent refuses them: an invalid parameter, and no image written.
TEST_F(LiveDocumentTest, PageImagesOfPagesPastTheEndAreRefused) {
  // Against three pages, 7-9 lies wholly outside, 2-9 starts inside and ends outside, 4-4 is the
  // first page too many, 0-2 starts before page 1 and 3-2 runs backwards.
  const struct {
    int start;
    int end;
  } ranges[] = {{7, 9}, {2, 9}, {4, 4}, {0, 2}, {3, 2}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::to_string(r.start) + "-" + std::to_string(r.end));
    dpb::PDFToImagesRequest request;
    request.set_input_file(at("report.pdf"));
    request.set_output_dir(at("images"));
    request.set_format("png");
    // A good range goes ahead of the bad one, so the test also shows that page 1 is not written
    // before the refusal.
    auto* first = request.add_pages();
    first->set_start(1);
    first->set_end(1);
    auto* range = request.add_pages();
    range->set_start(r.start);
    range->set_end(r.end);
    const auto answer = call<dpb::PDFToImagesResponse>("/vantrel.facade.document.PDFAdvancedService/PDFToImages", request);
    EXPECT_FALSE(answer.success());
    EXPECT_EQ(answer.error().code(), vantrel::client::common::ERROR_CODE_INVALID_PARAMETER);
    EXPECT_EQ(answer.output_files_size(), 0);
    // The folder may be absent or empty; either way no image was written.
    EXPECT_FALSE(fs::exists(at("images")) && !fs::is_empty(at("images")));
  }
}

// The calls share one folder on purpose: report and sheet, page, slide and image, jpg and png keep
// the names apart until the last call asks for names already in use.
TEST_F(LiveDocumentTest, PageAndSlideImagesLandInTheFolderUnderFreeNames) {
  dpb::PDFToImagesRequest pages;
  pages.set_input_file(at("report.pdf"));
  pages.set_output_dir(at("images"));
  pages.set_format("jpg");
  auto* range = pages.add_pages();
  range->set_start(2);
  range->set_end(3);
  const auto first = call<dpb::PDFToImagesResponse>("/vantrel.facade.document.PDFAdvancedService/PDFToImages", pages);
  ASSERT_TRUE(first.success());
  ASSERT_EQ(first.output_files_size(), 2);
  // The number in the name is the page's own, not its position in the answer, so the range 2-3
  // starts with page_2.
  EXPECT_EQ(first.output_files(0), at("images/report_page_2.jpg"));
  // A JPEG file starts with these three bytes, so the content follows the format and not just the
  // extension.
  EXPECT_EQ(bytesOf(first.output_files(1)).substr(0, 3), "\xff\xd8\xff");
  // With no ranges the whole report is wanted, hence three images. The change to png also keeps
  // the names clear of the jpg files written before.
  pages.clear_pages();
  pages.set_format("png");
  const auto all = call<dpb::PDFToImagesResponse>("/vantrel.facade.document.PDFAdvancedService/PDFToImages", pages);
  ASSERT_EQ(all.output_files_size(), 3);
  EXPECT_EQ(bytesOf(all.output_files(0)).substr(0, 4), "\x89PNG");

  dpb::PPTToImagesRequest slides;
  slides.set_input_file(at("sheet.xlsx"));
  slides.set_output_dir(at("images"));
  slides.set_format("png");
  const auto shown = call<dpb::PPTToImagesResponse>("/vantrel.facade.document.OfficeConvertService/PPTToImages", slides);
  // Slides and embedded images are listed in image_files, while PDF pages are listed in
  // output_files.
  EXPECT_EQ(shown.image_files_size(), 3);
  dpb::ExtractWordImagesRequest embedded;
  embedded.set_input_file(at("sheet.xlsx"));
  embedded.set_output_dir(at("images"));
  const auto pictures = call<dpb::ExtractWordImagesResponse>("/vantrel.facade.document.OfficeConvertService/ExtractWordImages", embedded);
  EXPECT_EQ(pictures.image_files_size(), 2);
  // Asked again, the images take the next free names.
  const auto more = call<dpb::ExtractWordImagesResponse>("/vantrel.facade.document.OfficeConvertService/ExtractWordImages", embedded);
  ASSERT_EQ(more.image_files_size(), 2);
  // sheet_image_1.png exists from the call before, so the first free name adds "_1" after the
  // image's own number.
  EXPECT_EQ(more.image_files(0), at("images/sheet_image_1_1.png"));
}

// What the fake signs it verifies later: valid for the space that signed, not for another one,
// and not once the signed bytes changed.
TEST_F(LiveDocumentTest, ASignedPdfVerifiesForItsSpaceUntilItChanges) {
  dpb::SignPDFRequest sign;
  sign.set_input_file(at("report.pdf"));
  sign.set_output_file(at("report_signed.pdf"));
  // The blanks are trimmed at signing, which is why verifying with "team" succeeds below.
  sign.set_space_id(" team ");
  sign.set_signer_name("研发组");
  sign.set_reason("Space 内部文档确认");
  ASSERT_TRUE(call<dpb::SignPDFResponse>("/vantrel.facade.document.PDFAdvancedService/SignPDF", sign).success());

  const auto verify = [this](const std::string& file, const std::string& space) {
    dpb::VerifyPDFSignatureRequest request;
    request.set_input_file(at(file));
    request.set_space_id(space);
    return call<dpb::VerifyPDFSignatureResponse>("/vantrel.facade.document.PDFAdvancedService/VerifyPDFSignature", request);
  };
  const auto good = verify("report_signed.pdf", "team");
  EXPECT_TRUE(good.success());
  EXPECT_TRUE(good.valid());
  ASSERT_EQ(good.signatures_size(), 1);
  // Names and reasons outside ASCII must survive the way through JSON in the file and back into
  // the response.
  EXPECT_EQ(good.signatures(0).signer_name(), "研发组");
  EXPECT_EQ(good.signatures(0).reason(), "Space 内部文档确认");
  EXPECT_EQ(good.signatures(0).fingerprint_sha256().size(), 64u);

  const auto foreign = verify("report_signed.pdf", "ops");
  EXPECT_FALSE(foreign.valid());
  // The content is untouched, so only the space check fails for "ops", and the two flags tell the
  // cases apart.
  EXPECT_TRUE(foreign.signatures(0).cryptographic_valid());
  EXPECT_FALSE(foreign.signatures(0).trusted_space_certificate());

  std::string bytes = bytesOf(at("report_signed.pdf"));
  // The replacement has the same length and lies before the signature mark, so the signature is
  // still found and only the digest of the signed bytes differs.
  bytes.replace(bytes.find("/Count 3"), 8, "/Count 4");
  write("report_changed.pdf", bytes);
  const auto changed = verify("report_changed.pdf", "team");
  EXPECT_FALSE(changed.valid());
  EXPECT_FALSE(changed.signatures(0).cryptographic_valid());
  EXPECT_FALSE(changed.signatures(0).error().empty());

  const auto unsignedFile = verify("report.pdf", "team");
  // Verifying worked and found nothing, which is a success with valid false and no signatures.
  EXPECT_TRUE(unsignedFile.success());
  EXPECT_FALSE(unsignedFile.valid());
  EXPECT_EQ(unsignedFile.signature_count(), 0);
}

// The expected values come from the fixture's files: the page count from the page objects, the
// size from the written bytes, and the title from the note's first heading.
TEST_F(LiveDocumentTest, DocumentInformationDescribesTheRealFile) {
  dpb::GetDocumentInfoRequest request;
  request.set_file_path(at("report.pdf"));
  const auto pdf = call<dpb::GetDocumentInfoResponse>("/vantrel.facade.document.DocumentGeneralService/GetDocumentInfo", request);
  ASSERT_TRUE(pdf.success());
  EXPECT_EQ(pdf.info().file_name(), "report.pdf");
  EXPECT_EQ(pdf.info().document_type(), dpb::DOCUMENT_TYPE_PDF);
  EXPECT_EQ(pdf.info().page_count(), 3);
  EXPECT_EQ(pdf.info().file_size(), static_cast<int64_t>(threePages().size()));
  request.set_file_path(at("notes.md"));
  const auto md = call<dpb::GetDocumentInfoResponse>("/vantrel.facade.document.DocumentGeneralService/GetDocumentInfo", request);
  EXPECT_EQ(md.info().document_type(), dpb::DOCUMENT_TYPE_MARKDOWN);
  EXPECT_EQ(md.info().title(), "Notes");
  // The words are split at white space: "#", "Notes", "A", "<line>", "&" and "more" make six, so
  // marks standing alone count as well.
  EXPECT_EQ(md.info().word_count(), 6);
}

}  // namespace
}  // namespace fake_node_agent
