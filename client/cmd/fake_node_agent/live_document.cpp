/*
 * Answers document and conversion calls with small files made on the spot, so a client gets real
 * output without a real converter. LiveDocument::unary picks a branch by the call's path; the
 * branch parses the protobuf request, checks the input file, then writes new files or reads the
 * input, and serializes one response. Refusals such as a missing input or a taken output path
 * travel inside that response under an OK gRPC status, while an unknown method or an unparsable
 * request gives a gRPC error. One call passes on to the next only what lies on disk, so a
 * signature is verified from the signed file alone.
 */
#include "live_document.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "live_convert.h"

#include "vantrel/facade/convert/convert_document.pb.h"
#include "vantrel/facade/document/markdown_and_general.pb.h"
#include "vantrel/facade/document/office_convert.pb.h"
#include "vantrel/facade/document/pdf_advanced.pb.h"

namespace fake_node_agent {

namespace {

namespace fs = std::filesystem;
namespace dpb = vantrel::facade::document;
namespace common = vantrel::client::common;

// The trailing dot closes the package name: any service inside the package matches, but a package
// whose name merely begins the same way does not.
constexpr const char* kDocumentPrefix = "/vantrel.facade.document.";
constexpr const char* kConvertDocument = "/vantrel.facade.convert.ConvertDocumentService/ConvertDocument";
// Goes unescaped into HTML and DOCX markup and unquoted into a CSV field, so it must stay free of
// "&", "<" and commas.
constexpr const char* kMadeBy = "Converted by the Corvane demo node agent.";
// The signature the fake puts after a PDF's end: one comment line that readers skip.
constexpr const char* kSignatureMark = "\n%corvane-demo-signature ";

// A file that cannot be opened reads as an empty string, not as an error, which is why the
// handlers run inputReadable first. Binary mode keeps the bytes as they lie on disk, which the
// digest and the reported size depend on.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Report.PDF" gives "pdf", and a name without an extension gives an empty string. The cast to
// unsigned char is needed because std::tolower is undefined for the negative values a plain char
// may hold.
std::string lowerExtension(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  if (!e.empty()) e.erase(0, 1);
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

std::string stemOf(const std::string& path) { return fs::path(path).stem().string(); }

// Turns the answer into a refusal by undoing the success flag that serve sets before the handler
// runs. It does not stop the handler, so the caller has to return right after it.
template <class Response>
void refuse(Response& out, common::ErrorCode code, const std::string& message) {
  out.set_success(false);
  out.mutable_error()->set_code(code);
  out.mutable_error()->set_message(message);
}

// The request's input as the node agent would meet it: present, and not one the scenario fails.
template <class Response>
bool inputReadable(const std::string& input, const nlohmann::json& options, Response& out) {
  // Options that are not a JSON object count as no options. The emptiness test that follows is
  // needed because find would locate an empty text in every path.
  const std::string failWhen = options.is_object() ? options.value("failWhen", std::string()) : std::string();
  if (!failWhen.empty() && input.find(failWhen) != std::string::npos) {
    refuse(out, common::ERROR_CODE_INTERNAL_ERROR, "fake node agent: the document could not be processed");
    return false;
  }
  // The scenario's rule comes first, so it can fail even a path that does not exist. A folder
  // counts as missing here, and so does a path that cannot be examined, since the error code
  // overload returns false instead of throwing.
  std::error_code ec;
  if (!fs::is_regular_file(input, ec)) {
    refuse(out, common::ERROR_CODE_NOT_FOUND, "fake node agent: input missing");
    return false;
  }
  return true;
}

// Writes a new file; a taken path is refused, as the node agent never replaces a file.
template <class Response>
bool writeNew(const std::string& output, const std::string& bytes, Response& answer) {
  std::error_code ec;
  if (output.empty()) {
    refuse(answer, common::ERROR_CODE_INVALID_PARAMETER, "fake node agent: no output path");
    return false;
  }
  if (fs::exists(output, ec)) {
    refuse(answer, common::ERROR_CODE_RESOURCE_ALREADY_EXISTS, "fake node agent: output exists");
    return false;
  }
  // The result is ignored: a bare file name has an empty parent, and a folder that could not be
  // made shows up when the stream fails to open.
  fs::create_directories(fs::path(output).parent_path(), ec);
  std::ofstream file(output, std::ios::binary);
  file << bytes;
  // Closing flushes the buffer, so the check after it also catches a write that fails only at that
  // point, as on a full disk.
  file.close();
  if (!file) {
    refuse(answer, common::ERROR_CODE_INTERNAL_ERROR, "fake node agent: the output could not be written");
    return false;
  }
  return true;
}

// <folder>/<stem>.<extension>, or with "_1", "_2", ... when taken.
std::string freeNameIn(const std::string& folder, const std::string& stem, const std::string& extension) {
  std::error_code ec;
  // For the stem "sheet_image_1" this tries sheet_image_1.png, then sheet_image_1_1.png, then
  // sheet_image_1_2.png. The loop has no upper bound and ends at the first name not found on disk.
  for (int n = 0;; ++n) {
    const fs::path candidate =
        fs::path(folder) / (stem + (n == 0 ? std::string() : "_" + std::to_string(n)) + "." + extension);
    if (!fs::exists(candidate, ec)) return candidate.string();
  }
}

// Images named <stem>_<kind>_<n> in the folder, one per number, each a picture of its format.
template <class Response>
bool writePictures(const std::string& folder, const std::string& stem, const std::string& kind, const std::vector<int>& numbers,
                   std::string format, Response& out) {
  // The match is exact, so "JPG", an empty format and an unknown one become png, for the file's
  // bytes as well as its name.
  if (format != "jpg" && format != "jpeg") format = "png";
  std::error_code ec;
  if (folder.empty()) {
    refuse(out, common::ERROR_CODE_INVALID_PARAMETER, "fake node agent: no output folder");
    return false;
  }
  fs::create_directories(folder, ec);
  // Numbers may repeat: {2, 2} gives report_page_2.png and report_page_2_1.png, because the first
  // is already on disk when the second name is sought. If a write fails midway, the images written
  // before it stay on disk and in the answer's list.
  for (const int n : numbers) {
    const std::string path = freeNameIn(folder, stem + "_" + kind + "_" + std::to_string(n), format);
    if (!writeNew(path, fakeConvertedBytes(format, std::string()), out)) return false;
    // The response types differ in the name of their repeated field. The choice is made at compile
    // time, so the branch that does not fit a type is never compiled for it.
    if constexpr (requires { out.add_output_files(path); }) {
      out.add_output_files(path);
    } else {
      out.add_image_files(path);
    }
  }
  return true;
}

// The high half of a byte comes first: 0xAF becomes "af", and the text is twice as long as size.
std::string hexOf(const unsigned char* bytes, unsigned size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
  return out;
}

// EVP_Digest reports the digest's length in size, 32 for SHA-256, and only that much of the larger
// buffer is printed, giving 64 hex digits.
std::string sha256Hex(const std::string& bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return hexOf(digest.data(), size);
}

// A PDF input as it is, anything else as the fake's one-page PDF.
std::string pdfFrom(const std::string& input) {
  const std::string bytes = readAll(input);
  // The first bytes decide, not the extension, so a PDF under another name is still copied and an
  // empty file still yields a PDF.
  return bytes.rfind("%PDF", 0) == 0 ? bytes : fakeConvertedBytes("pdf", std::string());
}

// The CRC-32 that zip headers carry. The nine bytes "123456789" give 0xCBF43926, and empty data
// gives 0, since the starting value and the final inversion cancel out.
uint32_t crc32Of(const std::string& bytes) {
  // Built on the first call and reused by later ones. Entry i holds the effect of the byte value
  // i, worked out bit by bit from the low end, so the main loop needs one lookup per byte.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Lowest byte first, as zip fields need: le(258, 2) gives the bytes 2 and 1. Higher bytes that do
// not fit are dropped silently, so the width must hold the value.
std::string le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A zip of stored entries, as a DOCX may be.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string body;
  std::string directory;
  for (const auto& [name, data] : entries) {
    // Taken before the entry is appended, because the directory must point at the start of the
    // local header. That header has 30 fixed bytes, so after a first entry with a 4-byte name and
    // 10 bytes of data the second one starts at 44.
    const uint32_t offset = static_cast<uint32_t>(body.size());
    const uint32_t crc = crc32Of(data);
    // Stored data is not compressed, so its compressed and uncompressed sizes are the same number,
    // written twice. The local header and the directory share this block and so cannot disagree.
    const std::string sizes = le(crc, 4) + le(static_cast<uint32_t>(data.size()), 4) + le(static_cast<uint32_t>(data.size()), 4);
    body += "PK\x03\x04" + le(20, 2) + le(0x0800, 2) + le(0, 2) + le(0, 2) + le(0x21, 2) + sizes +
            le(static_cast<uint32_t>(name.size()), 2) + le(0, 2) + name + data;
    directory += "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0x0800, 2) + le(0, 2) + le(0, 2) + le(0x21, 2) + sizes +
                 le(static_cast<uint32_t>(name.size()), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                 le(offset, 4) + name;
  }
  const auto count = static_cast<uint32_t>(entries.size());
  // The directory follows the entries directly, which makes the body's size the directory's offset
  // as well. The count fields are two bytes wide, enough for 65535 entries.
  return body + directory + "PK\x05\x06" + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) +
         le(static_cast<uint32_t>(directory.size()), 4) + le(static_cast<uint32_t>(body.size()), 4) + le(0, 2);
}

// Works in a single pass, so the "&" of an entity it has just added is not escaped again: "A
// <line> & more" becomes "A &lt;line&gt; &amp; more".
std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Reads at most the given number of lines and drops the "\r" of Windows line ends: "a\r\nb\n"
// gives "a" and "b", with no empty line after the last break. Blank lines in between are kept.
std::vector<std::string> linesOf(const std::string& text, size_t most) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; lines.size() < most && std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A DOCX with one paragraph per line of the Markdown, headings without their marks.
std::string docxOf(const std::string& markdown) {
  std::string paragraphs;
  // Text after the 400th line is left out of the document.
  for (std::string line : linesOf(markdown, 400)) {
    // "## Plan" becomes "Plan", and a plain line loses its leading spaces too. For a blank line,
    // or one of marks only, the search gives npos and erase clears the whole line, which leaves an
    // empty paragraph.
    line.erase(0, line.find_first_not_of("# "));
    paragraphs += "<w:p><w:r><w:t xml:space=\"preserve\">" + xmlEscaped(line) + "</w:t></w:r></w:p>";
  }
  // Reached only for empty Markdown, as even a blank line adds a paragraph.
  if (paragraphs.empty()) paragraphs = std::string("<w:p><w:r><w:t>") + kMadeBy + "</w:t></w:r></w:p>";
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      paragraphs + "</w:body></w:document>";
  // The name word/document.xml has to be the same in this entry, in the Override of types and in
  // the Target of rels, or a reader cannot find the text.
  return storedZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", document}});
}

// The title comes from a file name, which may hold "&" or "<", so it is escaped both times it is
// used.
std::string htmlOf(const std::string& title) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + xmlEscaped(title) + "</title></head>\n<body><h1>" +
         xmlEscaped(title) + "</h1>\n<p>" + kMadeBy + "</p></body></html>\n";
}

std::string markdownOf(const std::string& title) { return "# " + title + "\n\n" + kMadeBy + "\n"; }

std::string csvOf(const std::string& title) {
  return "Sheet,Row,Value\n\"" + title + "\",1," + kMadeBy + "\n\"" + title + "\",2,42\n";
}

// The fake's signature of a document: the space, signer and reason, and the digest of the bytes
// it signed (everything before the mark).
struct FakeSignature {
  std::string signedBytes;
  nlohmann::json fields;
};

std::optional<FakeSignature> signatureOf(const std::string& bytes) {
  // The last mark counts. A PDF signed twice holds two, and the later digest covers the earlier
  // signature as part of its document.
  const size_t at = bytes.rfind(kSignatureMark);
  if (at == std::string::npos) return std::nullopt;
  std::string line = bytes.substr(at + std::string(kSignatureMark).size());
  line = line.substr(0, line.find('\n'));
  // With exceptions turned off, broken JSON gives a discarded value that is not an object, so a
  // damaged signature line counts as no signature at all.
  auto fields = nlohmann::json::parse(line, nullptr, false);
  if (!fields.is_object()) return std::nullopt;
  return FakeSignature{bytes.substr(0, at), fields};
}

// Signing and verifying both pass the space through here, so " team " and "team" are the same
// space, and an empty or blank one is "public".
std::string normalSpace(std::string space) {
  const auto first = space.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "public";
  space = space.substr(first, space.find_last_not_of(" \t\r\n") - first + 1);
  return space;
}

// Goes by the extension alone, which must already be in lower case; the file's content is not
// consulted.
int documentTypeOf(const std::string& extension) {
  if (extension == "pdf") return dpb::DOCUMENT_TYPE_PDF;
  if (extension == "doc" || extension == "docx") return dpb::DOCUMENT_TYPE_WORD;
  if (extension == "xls" || extension == "xlsx") return dpb::DOCUMENT_TYPE_EXCEL;
  if (extension == "ppt" || extension == "pptx") return dpb::DOCUMENT_TYPE_PPT;
  if (extension == "md" || extension == "markdown") return dpb::DOCUMENT_TYPE_MARKDOWN;
  if (extension == "txt") return dpb::DOCUMENT_TYPE_TXT;
  if (extension == "rtf") return dpb::DOCUMENT_TYPE_RTF;
  if (extension == "html" || extension == "htm") return dpb::DOCUMENT_TYPE_HTML;
  if (extension == "epub") return dpb::DOCUMENT_TYPE_EPUB;
  return dpb::DOCUMENT_TYPE_UNSPECIFIED;
}

// Expects a path that inputReadable has accepted. The size and counts come from the file's bytes,
// while the kind, and with it which counts are filled in, follows the extension.
void describe(const std::string& path, dpb::GetDocumentInfoResponse& out) {
  const std::string bytes = readAll(path);
  const std::string extension = lowerExtension(path);
  auto* info = out.mutable_info();
  info->set_file_path(path);
  info->set_file_name(fs::path(path).filename().string());
  info->set_document_type(static_cast<dpb::DocumentType>(documentTypeOf(extension)));
  info->set_file_size(static_cast<int64_t>(bytes.size()));
  info->set_creator("Corvane demo node agent");
  if (extension == "pdf") info->set_page_count(fakePdfPageCount(bytes));
  if (extension == "txt" || extension == "md" || extension == "markdown") {
    int words = 0;
    int chars = 0;
    bool inWord = false;
    for (const unsigned char c : bytes) {
      if ((c & 0xC0) != 0x80) ++chars;  // one per UTF-8 character
      const bool space = std::isspace(c) != 0;
      // A word starts at each step from space to non-space, so a lone "#" counts as one and text
      // without spaces is a single word however long it is.
      if (!space && !inWord) ++words;
      inWord = !space;
    }
    info->set_word_count(words);
    info->set_char_count(chars);
    // The title is the first line that starts with "# " among the first 50; "## Part" does not
    // match, and without such a line the title stays unset.
    for (const auto& line : linesOf(bytes, 50)) {
      if (line.rfind("# ", 0) == 0) {
        info->set_title(line.substr(2));
        break;
      }
    }
  }
  (*info->mutable_metadata())["producer"] = "Corvane demo node agent";
}

// The pages asked for, in order; none, with the refusal in the answer, for a range that is not
// one or that reaches past the document's end, as the node agent judges the ranges it is sent.
std::optional<std::vector<int>> pagesWanted(const dpb::PDFToImagesRequest& request, int count,
                                            dpb::PDFToImagesResponse& out) {
  std::vector<int> pages;
  // No ranges means the whole document.
  if (request.pages().empty()) {
    for (int p = 1; p <= count; ++p) pages.push_back(p);
    return pages;
  }
  for (const auto& range : request.pages()) {
    const std::string named = std::to_string(range.start()) + "-" + std::to_string(range.end());
    if (range.start() < 1 || range.end() < range.start()) {
      refuse(out, common::ERROR_CODE_INVALID_PARAMETER, "fake node agent: page range " + named + " is not a range");
      return std::nullopt;
    }
    if (range.end() > count) {
      refuse(out, common::ERROR_CODE_INVALID_PARAMETER,
             "fake node agent: page range " + named + " lies beyond the document's " + std::to_string(count) + " pages");
      return std::nullopt;
    }
    // Runs only after the range has been checked against count, so a huge end cannot fill the
    // vector. Overlaps are kept: 1-2 and 2-3 give 1, 2, 2, 3.
    for (int p = range.start(); p <= range.end(); ++p) pages.push_back(p);
  }
  return pages;
}

// Callers name both types explicitly, which fixes the signature of answer and lets them pass
// lambdas with auto parameters. The status stays OK once the request has been parsed, whatever the
// handler decides, so clients must read the success flag.
template <class Request, class Response>
grpc::Status serve(const std::string& request, std::string* reply, const std::function<void(Request&, Response&)>& answer) {
  Request in;
  Response out;
  if (!in.ParseFromString(request)) return {grpc::INVALID_ARGUMENT, "fake node agent: unreadable request"};
  out.set_success(true);
  answer(in, out);  // a refusal clears success
  out.SerializeToString(reply);
  return grpc::Status::OK;
}

// The operations that write one file at the request's path, from the input: name, request and
// response types, and what to write.
template <class Request, class Response>
grpc::Status writeOne(const std::string& request, const nlohmann::json& options, std::string* reply,
                      const std::function<std::string(const Request&)>& bytesOf) {
  return serve<Request, Response>(request, reply, [&](Request& in, Response& out) {
    if (!inputReadable(in.input_file(), options, out)) return;
    // The bytes are made before writeNew looks at the output path. The path is echoed in the
    // answer only when the file was written.
    if (writeNew(in.output_file(), bytesOf(in), out)) out.set_output_file(in.output_file());
  });
}

}  // namespace

int fakePdfPageCount(const std::string& bytes) {
  int count = 0;
  // Scans the raw bytes for "/Type" followed by "/Page", with or without space between them, so
  // page objects inside compressed streams are not seen. "/Type /Pages" is passed over because a
  // letter follows "/Page".
  for (size_t at = bytes.find("/Type"); at != std::string::npos; at = bytes.find("/Type", at + 1)) {
    size_t i = at + 5;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])) != 0) ++i;
    // "/Page" and not "/Pages".
    if (bytes.compare(i, 5, "/Page") == 0 && (i + 5 >= bytes.size() || std::isalpha(static_cast<unsigned char>(bytes[i + 5])) == 0)) {
      ++count;
    }
  }
  return count > 0 ? count : 1;
}

grpc::Status LiveDocument::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                 std::string* reply) {
  // Only the last part of the path selects the operation. The service name before it is not
  // compared, apart from the prefix check and the full match for ConvertDocument.
  const std::string method = path.substr(path.rfind('/') + 1);
  // Generic, so that one lambda fits request types that share nothing but an input_file field. The
  // operations using it write the PDF's content unchanged.
  const auto pdfCopy = [](const auto& in) { return pdfFrom(in.input_file()); };
  const auto newPdf = [](const auto&) { return fakeConvertedBytes("pdf", std::string()); };
  if (path == kConvertDocument) {
    namespace cpb = vantrel::facade::convert;
    return writeOne<cpb::ConvertDocumentRequest, cpb::ConvertDocumentResponse>(request, options, reply, [](const auto& in) {
      // Without a target format the output's extension decides: an output of sheet.html gives
      // "html". Only the extension is lowered; a target_format is compared as it was sent.
      const std::string target = in.target_format().empty() ? lowerExtension(in.output_file()) : in.target_format();
      if (target == "html" || target == "htm") return htmlOf(stemOf(in.input_file()));
      if (target == "md") return markdownOf(stemOf(in.input_file()));
      return fakeConvertedBytes(target, readAll(in.input_file()));
    });
  }
  if (path.rfind(kDocumentPrefix, 0) != 0) return {grpc::UNIMPLEMENTED, "fake node agent: document has no " + path};

  if (method == "EncryptPDF") return writeOne<dpb::EncryptPDFRequest, dpb::EncryptPDFResponse>(request, options, reply, pdfCopy);
  if (method == "DecryptPDF") return writeOne<dpb::DecryptPDFRequest, dpb::DecryptPDFResponse>(request, options, reply, pdfCopy);
  if (method == "CompressPDF") return writeOne<dpb::CompressPDFRequest, dpb::CompressPDFResponse>(request, options, reply, pdfCopy);
  if (method == "AddPDFWatermark") {
    return writeOne<dpb::AddPDFWatermarkRequest, dpb::AddPDFWatermarkResponse>(request, options, reply, pdfCopy);
  }
  if (method == "SignPDF") {
    return writeOne<dpb::SignPDFRequest, dpb::SignPDFResponse>(request, options, reply, [](const auto& in) {
      const std::string document = pdfFrom(in.input_file());
      // The digest covers the document without the mark, which is just the part signatureOf cuts
      // out again as signedBytes. If the two drift apart, a fresh signature no longer verifies.
      const nlohmann::json fields{{"space", normalSpace(in.space_id())},
                                  {"signer", in.signer_name()},
                                  {"reason", in.reason()},
                                  {"digest", sha256Hex(document)}};
      // dump() without an indent writes one line and escapes line breaks inside strings, so a
      // reason of several lines cannot end the signature line early.
      return document + kSignatureMark + fields.dump() + "\n";
    });
  }
  if (method == "VerifyPDFSignature") {
    return serve<dpb::VerifyPDFSignatureRequest, dpb::VerifyPDFSignatureResponse>(request, reply, [&](auto& in, auto& out) {
      if (!inputReadable(in.input_file(), options, out)) return;
      const auto found = signatureOf(readAll(in.input_file()));
      // An unsigned file is a successful answer with a count of 0 and valid false, not a refusal.
      out.set_signature_count(found ? 1 : 0);
      out.set_valid(false);
      if (!found) return;
      const std::string space = found->fields.value("space", std::string());
      auto* entry = out.add_signatures();
      entry->set_cryptographic_valid(found->fields.value("digest", std::string()) == sha256Hex(found->signedBytes));
      // Only the request's space needs normalizing, as the stored one was normalized at signing.
      entry->set_trusted_space_certificate(space == normalSpace(in.space_id()));
      entry->set_valid(entry->cryptographic_valid() && entry->trusted_space_certificate());
      entry->set_signer_name(found->fields.value("signer", std::string()));
      entry->set_reason(found->fields.value("reason", std::string()));
      entry->set_location("Space: " + space);
      entry->set_subject("CN=" + space + " document signing");
      entry->set_issuer("CN=" + space + " Space CA");
      // Derived from the space's name alone, so files signed for one space show the same
      // fingerprint.
      entry->set_fingerprint_sha256(sha256Hex("space certificate " + space));
      // When both checks fail, the changed content is the error reported.
      if (!entry->cryptographic_valid()) {
        entry->set_error("签名后文件内容已被修改");
      } else if (!entry->trusted_space_certificate()) {
        entry->set_error("签名证书不属于当前 Space");
      }
      out.set_valid(entry->valid());
    });
  }
  if (method == "PDFToImages") {
    return serve<dpb::PDFToImagesRequest, dpb::PDFToImagesResponse>(request, reply, [&](auto& in, auto& out) {
      if (!inputReadable(in.input_file(), options, out)) return;
      const int count = fakePdfPageCount(readAll(in.input_file()));
      // Every range is judged before the first image is written, so a refused request leaves no
      // images behind.
      const auto pages = pagesWanted(in, count, out);
      if (pages) (void)writePictures(in.output_dir(), stemOf(in.input_file()), "page", *pages, in.format(), out);
    });
  }

  if (method == "WordToPDF") return writeOne<dpb::WordToPDFRequest, dpb::WordToPDFResponse>(request, options, reply, newPdf);
  if (method == "ExcelToPDF") return writeOne<dpb::ExcelToPDFRequest, dpb::ExcelToPDFResponse>(request, options, reply, newPdf);
  if (method == "PPTToPDF") return writeOne<dpb::PPTToPDFRequest, dpb::PPTToPDFResponse>(request, options, reply, newPdf);
  if (method == "WordToMarkdown") {
    return writeOne<dpb::WordToMarkdownRequest, dpb::WordToMarkdownResponse>(
        request, options, reply, [](const auto& in) { return markdownOf(stemOf(in.input_file())); });
  }
  if (method == "ExcelToCSV") {
    return writeOne<dpb::ExcelToCSVRequest, dpb::ExcelToCSVResponse>(request, options, reply,
                                                                     [](const auto& in) { return csvOf(stemOf(in.input_file())); });
  }
  if (method == "ExtractWordImages") {
    return serve<dpb::ExtractWordImagesRequest, dpb::ExtractWordImagesResponse>(request, reply, [&](auto& in, auto& out) {
      if (!inputReadable(in.input_file(), options, out)) return;
      (void)writePictures(in.output_dir(), stemOf(in.input_file()), "image", {1, 2}, "png", out);
    });
  }
  if (method == "PPTToImages") {
    return serve<dpb::PPTToImagesRequest, dpb::PPTToImagesResponse>(request, reply, [&](auto& in, auto& out) {
      if (!inputReadable(in.input_file(), options, out)) return;
      (void)writePictures(in.output_dir(), stemOf(in.input_file()), "slide", {1, 2, 3}, in.format(), out);
    });
  }

  if (method == "MarkdownToWord") {
    return writeOne<dpb::MarkdownToWordRequest, dpb::MarkdownToWordResponse>(
        request, options, reply, [](const auto& in) { return docxOf(readAll(in.input_file())); });
  }
  if (method == "MarkdownToPDF") {
    return writeOne<dpb::MarkdownToPDFRequest, dpb::MarkdownToPDFResponse>(request, options, reply, newPdf);
  }
  if (method == "GetDocumentInfo") {
    return serve<dpb::GetDocumentInfoRequest, dpb::GetDocumentInfoResponse>(request, reply, [&](auto& in, auto& out) {
      if (inputReadable(in.file_path(), options, out)) describe(in.file_path(), out);
    });
  }
  return {grpc::UNIMPLEMENTED, "fake node agent: document has no " + path};
}

// Document operations are unary only, so a stream is closed at once with an error status and no
// message.
void LiveDocument::stream(const std::string& path, const std::string&, const nlohmann::json&, std::shared_ptr<LiveStreamSink> sink) {
  sink->finish({grpc::UNIMPLEMENTED, "fake node agent: document has no stream " + path});
}

}  // namespace fake_node_agent
