/*
 * Answers unary conversion requests by writing a small ready-made file of the target kind, without
 * decoding the input. LiveConvert::unary picks the request type by method name, convertInto checks
 * the paths and writes, and fakeConvertedBytes supplies the content. That content comes from hex
 * constants, from small writers for WAV, PDF, SRT and DOCX, or from a GStreamer pipeline. Encoded
 * media is kept in a process-wide cache behind a mutex, the main state shared between requests.
 * Refusals travel inside the response message, while the gRPC status reports only unknown paths.
 */
#include "live_convert.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "vantrel/facade/convert/convert_document.pb.h"
#include "vantrel/facade/convert/convert_image_advanced.pb.h"
#include "vantrel/facade/convert/convert_media.pb.h"

#include "live_video_media.h"

namespace fake_node_agent {

namespace {

namespace cv = vantrel::facade::convert;
namespace fs = std::filesystem;
// The common start of the conversion services' paths. unary checks this much and then the method
// name; the service name in between is not looked at.
constexpr const char* kConvertPrefix = "/vantrel.facade.convert.";

// Small pictures of the target types, made once with an image tool (a 64 x 48 gradient; the icon 16 x 16).
constexpr const char* kPng =
    "89504e470d0a1a0a0000000d49484452000000400000003008020000002e29eb480000000467414d410000b18f0bfc6105000000206348"
    "524d00007a26000080840000fa00000080e8000075300000ea6000003a98000017709cba513c00000006624b474400ff00ff00ffa0bda7"
    "930000000774494d4507ea0c10112e1595dc0c5a000000994944415468deed97c10dc0300c02d33afb74b44ede19d22178a04378024e80"
    "9d5ccffb2df2ecfb1cb70611c0ad4006601bb0f6b815a800011162672820426c03123ae056a0020c3f426c8246c83d7c07f077807f89f1"
    "5b88ad3fa0c45da305100186fe23c33b8007e816b203f01d601304bc46d9060494b86bd40fc0b6a011724f00003d420197986d01bf0301"
    "11724b5001dc0a54007a847effa41c9bc613bcb20000002574455874646174653a63726561746500323032362d31322d31365431373a34"
    "363a32312b30303a303002604b400000002574455874646174653a6d6f6469667900323032362d31322d31365431373a34363a32312b30"
    "303a3030733df3fc0000000049454e44ae426082";

constexpr const char* kJpeg =
    "ffd8ffe000104a46494600010100000100010000ffdb00430006040506050406060506070706080a100a0a09090a140e0f0c1017141818"
    "171416161a1d251f1a1b231c1616202c20232627292a29191f2d302d283025282928ffdb0043010707070a080a130a0a13281a161a2828"
    "282828282828282828282828282828282828282828282828282828282828282828282828282828282828282828282828ffc00011080030"
    "004003012200021101031101ffc400160001010100000000000000000000000000000305ffc40016100101010000000000000000000000"
    "0000001112ffc4001801010003010000000000000000000000000003050607ffc400161101010100000000000000000000000000001213"
    "ffda000c03010002110311003f00c4845611d4699ac12845610a304a1158428c12845610a30532655c99434b8c12c9957264a304b2655c"
    "9928c12c9957264a3057265584434b9c12c995610a304b26558428c12c995610a307ffd9";

constexpr const char* kGif =
    "47494638396140003000f500002f6fed316fed346eed366eec386dec3a6dec3d6dec3f6cec466beb446ceb416cec486beb4b6aeb4d6aeb"
    "4f6aeb5f67e95d67ea5169ea5469ea5668ea5868ea5b68ea6267e96466e96666e96865e96b65e96d65e86f64e87b62e77d62e77f62e776"
    "63e87264e87464e87963e88d5fe6905fe6925fe6965ee5945ee6995de59b5de58261e78461e78660e78960e68b60e60000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000021f90400000000002c000000004000"
    "30000006fe40801010180a8b46e4507934129dcc67120a0d580382ab35abe55ebd5b2d560c1e77c95d817acd6ebbdff0b83c4e58d7edea"
    "bb40bfcfe3ff7a7c77816c83790488898a8b8c8d8e8f908e0693040695979693998894999d98989f959b9aa0a49d9aa9aaabacadaeafb0"
    "060ab2b40ab3b7b5b9b3bab2b8b807c0c1b3c1c4c5c4b6c8c9cacbcccdcecfcf09d2d3d4d5d6d7d8d9dad908dddedfe0e1e2e3e4e5e40b"
    "e8e9eaebecedeeeff0f10b0ef1f4f0f6e9f8faf9ebf8ee0e00e7011c48905ec1830207265ca8b060c28301214a9c283102c58b172368dc"
    "c8b1a3c78f20438a0c29a1a4c9932853aa5cc9f26404942f5b96ac30f3244d09376be2b4c953e7fe4e9d156ed20c6a3227d1a141851e45"
    "8a33e9cca5509b2215dab4e650a9102a64cd9a546b52ae5fbb7a0d0a56acd9b05db77a050ba1addbb770e3ca9d4bb72e5d0b10f0e6c5ab"
    "d702dfbc80f706f63bf82f60c27dfb1e368cd8afe3c790234b9e4cb932e50b98336bdeccb9b3e7cfa04367d6d0993467d39b516b407d61"
    "b566d79f61635e4dbb35eddab771e7267d7b766ddbb077f706ce5bb8f1e3c8932bdfbda1b9f3e7d0a34b9f4ebd7af5101bb06bcfce7dbb"
    "f7eee0437ccfbebdfb77ece6cd8b5fcfbebdfbf7f0e3cb872fa2befdfbf8f3ebdfcfbf3f7f10000628e080041668e0810822d801080b36"
    "d820831042f86007134a68e182175e58e18614fe76e8e187208628e288248ee8c18928a6a8e28a2cb6e8e28b2faee0818c34d238e38c36"
    "e698238e36deb8428d3ef608a48c41fe68e4914826a9e4924c36c9240b504609e50a52566925955666a9e5945b56e902945fba1026985f"
    "b2202698668e99269a619679e69a6e9a29e7986f8a69e79d78e6a9e79e7cf6e9a70b2f00fac2a081123a28a0881a5aa8a1891eaaa8a38a"
    "0a1a68a3849260e90b96668a69a6246cda29a79f72eae9a5a0922aaaa6a8666a820924acda2aababc6fa2aacb4ceeaeaadb4e26a6baeb1"
    "d6daebafc0062becb0c4160b2c0ac8a26042b2cc369becb2ce320b6db3d34a1badb5c9a68082b62968bbadb7dc6e2b6eb7c8923b2eb82f"
    "e7963beeb7e5a2cbedbbddc62befbcf4d66befbdf8daabc2befcaa9042bf0007fc6fc0fe123c30c10523bc6f0a4100003b";

constexpr const char* kWebp =
    "524946467800000057454250565038206c0000007004009d012a400030003e6d3695492422a1a122a970800d896300c632aad2ff004953"
    "dcd7c4e15cf073630000fee6eedf057ffab43ff9687ff20cfd54bffe1a53c4991cf15fa8cda953ce81d9d5ed91774a5902675b3b448ebe"
    "1b7b16d6829166564a6bc13d2ce9f7d98000";

constexpr const char* kIco =
    "00000100010010100000010020006804000016000000280000001000000020000000010020000000000000040000000000000000000000"
    "00000000000000e55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bffe55d9bff"
    "e55d9bffe55d9bffe55d9bffe55d9bffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94"
    "ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65e94ffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f"
    "8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe65f8dffe76185ffe76185ffe76185ffe76185ffe76185ffe7"
    "6185ffe76185ffe76185ffe76185ffe76185ffe76185ffe76185ffe76185ffe76185ffe76185ffe76185ffe7627effe7627effe7627eff"
    "e7627effe7627effe7627effe7627effe7627effe7627effe7627effe7627effe7627effe7627effe7627effe7627effe7627effe86377"
    "ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe86377ffe863"
    "77ffe86377ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe86470ffe8"
    "6470ffe86470ffe86470ffe86470ffe96569ffe96569ffe96569ffe96569ffe96569ffe96569ffe96569ffe96569ffe96569ffe96569ff"
    "e96569ffe96569ffe96569ffe96569ffe96569ffe96569ffe96761ffe96761ffe96761ffe96761ffe96761ffe96761ffe96761ffe96761"
    "ffe96761ffe96761ffe96761ffe96761ffe96761ffe96761ffe96761ffe96761ffea685affea685affea685affea685affea685affea68"
    "5affea685affea685affea685affea685affea685affea685affea685affea685affea685affea685affea6953ffea6953ffea6953ffea"
    "6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffea6953ffeb6a4cff"
    "eb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4cffeb6a4c"
    "ffeb6a4cffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b45ffeb6b"
    "45ffeb6b45ffeb6b45ffeb6b45ffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec"
    "6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6d3dffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ff"
    "ec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffec6e36ffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fffed6f2f"
    "ffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fffed6f2fff0000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000";

// Turns two hex digits at a time into one byte, so "ff" becomes 255. A single digit left at the
// end is dropped, and std::stoi throws when a pair does not start with a hex digit. A pair may be
// split between two source lines, because adjacent literals are joined first.
std::string convertFromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] != 0 && p[1] != 0; p += 2) out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

// Writes the lowest `bytes` bytes of value, low byte first: 22050 is 0x5622 and becomes 22 56 00
// 00 in four bytes. Higher bytes are dropped silently. bytes must not exceed 4, since shifting a
// 32-bit value by 32 or more is undefined.
std::string convertLe(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// A tenth of a second of silence, 16-bit mono at 22050 Hz.
std::string convertSilentWav() {
  // 2205 samples at 22050 Hz are 0.1 s; at two bytes each they make 4410 bytes of data.
  const uint32_t samples = 2205;
  const uint32_t data = samples * 2;
  // The RIFF size counts everything after its own eight bytes: 4 for "WAVE", 24 for the fmt chunk
  // and 8 for the data header, which is 36, plus the samples. After the format tag (1, PCM) and
  // the channel count come the rate, the bytes per second (22050 * 2 = 44100), the bytes per frame
  // and the bits per sample. Changing one of them means changing those derived from it.
  return "RIFF" + convertLe(36 + data, 4) + "WAVEfmt " + convertLe(16, 4) + convertLe(1, 2) + convertLe(1, 2) +
         convertLe(22050, 4) + convertLe(44100, 4) + convertLe(2, 2) + convertLe(16, 2) + "data" + convertLe(data, 4) +
         std::string(data, '\0');
}

// A one-page PDF that says what it was made from.
std::string convertTinyPdf(const std::string& note) {
  // The note goes into a PDF string literal as it is, so it must hold no backslash and no
  // unbalanced parenthesis. The PDF origin is the lower left corner, so y = 780 on a page 842 high
  // is near the top.
  const std::string text = "BT /F1 14 Tf 40 780 Td (" + note + ") Tj ET";
  // An object's number is its index plus one, and references such as "4 0 R" are written out by
  // hand, so reordering or inserting entries means renumbering them. Length counts the bytes of
  // text alone, without the line breaks next to stream and endstream.
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string out = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, because the cross-reference table needs the position
    // where "N 0 obj" begins. The first is 9, the length of the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // Also taken before the table is appended; startxref at the end leads a reader back to this
  // position.
  const size_t xref = out.size();
  // The count is one more than the objects, here 6, because entry 0 is the head of the free list.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
    // a space and the newline. The space before the newline is part of that length, as readers
    // find an entry by multiplying.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

// Reads the file in binary mode, so no byte is translated. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string convertReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An SRT file of two cues, as a subtitle extraction writes.
std::string convertSubtitleSrt() {
  // In SRT a blank line ends a cue and a comma precedes the milliseconds, hence the doubled
  // newlines and the form of the times.
  return "1\n00:00:01,000 --> 00:00:03,000\nSubtitles extracted by the Corvane demo node agent\n\n"
         "2\n00:00:03,500 --> 00:00:06,000\n\u6f14\u793a\u8282\u70b9\u4ee3\u7406\u63d0\u53d6\u7684\u5b57\u5e55\n\n";
}

// The CRC-32 that zip headers carry. The table is built on the first call, and initialization of a
// function-local static is thread-safe. Empty input gives 0, since the start value and the final
// inversion cancel out.
uint32_t convertCrc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Pushes the eight bits of the index through the polynomial in its bit-reversed form, which
      // is why the shift goes right and the lowest bit is tested.
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFU;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

// A zip of stored (uncompressed) entries.
std::string convertStoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  // Collects the central directory while the entries go to out, since it has to follow the last of
  // them.
  std::string directory;
  for (const auto& [name, data] : entries) {
    const uint32_t crc = convertCrc32(data);
    const auto size = static_cast<uint32_t>(data.size());
    // Where this entry's local header will start, read before anything is appended. Sizes and
    // offsets have 32-bit fields here, so the whole archive must stay below 4 GiB.
    const auto offset = static_cast<uint32_t>(out.size());
    // Version 2.0, no flags, stored, 1980-01-01 00:00.
    const std::string common = convertLe(20, 2) + convertLe(0, 2) + convertLe(0, 2) + convertLe(0, 2) +
                               convertLe(0x21, 2) + convertLe(crc, 4) + convertLe(size, 4) + convertLe(size, 4) +
                               convertLe(static_cast<uint32_t>(name.size()), 2) + convertLe(0, 2);
    // common is the run of 26 bytes that the local and the central header share, from the version
    // needed to the length of the extra field. With the signature it makes the 30-byte local
    // header. The size stands in it twice because stored data is as long packed as unpacked.
    out += convertLe(0x04034b50, 4) + common + name + data;
    // The central header puts the version of the writer before the shared run. After it come the
    // comment length, the disk number, the two attribute fields and the offset of the local
    // header, 46 bytes in all before the name.
    directory += convertLe(0x02014b50, 4) + convertLe(20, 2) + common + convertLe(0, 2) + convertLe(0, 2) +
                 convertLe(0, 2) + convertLe(0, 4) + convertLe(offset, 4) + name;
  }
  const auto count = static_cast<uint32_t>(entries.size());
  // Must be read before the directory is appended: the end record tells readers where the
  // directory starts.
  const auto start = static_cast<uint32_t>(out.size());
  out += directory;
  // Readers look for this end record first, from the back of the file. The entry count appears
  // twice, for this disk and for the whole archive, in 16 bits each.
  out += convertLe(0x06054b50, 4) + convertLe(0, 2) + convertLe(0, 2) + convertLe(count, 2) + convertLe(count, 2) +
         convertLe(static_cast<uint32_t>(directory.size()), 4) + convertLe(start, 4) + convertLe(0, 2);
  return out;
}

// A one-paragraph Word document.
std::string convertTinyDocx(const std::string& note) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  // Three parts are enough for a document: the content types, the root relationship and the text.
  // The part name word/document.xml has to agree in all three. The note is placed in the XML
  // without escaping, so it must not contain "&" or "<".
  return convertStoredZip({
      {"[Content_Types].xml",
       xml + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/word/document.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       xml + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       xml + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>" +
           note + "</w:t></w:r></w:p></w:body></w:document>"},
  });
}

// The GStreamer pipeline that writes a second of the test tone (and picture) as `extension` into
// `path`; empty for a kind the fake does not encode.
std::string convertMediaPipeline(const std::string& extension, const std::string& path) {
  // The quotes let the path contain spaces; a double quote inside the path would end the value
  // early.
  const std::string sink = "filesink location=\"" + path + "\"";
  // Ten frames at 10 per second last one second, the same as the tone below, so both tracks have
  // the same length.
  const std::string picture =
      "videotestsrc num-buffers=10 pattern=smpte ! video/x-raw,width=320,height=180,framerate=10/1 ! videoconvert ! ";
  // Ten buffers of 4410 samples at 44100 Hz make one second.
  const std::string tone =
      "audiotestsrc num-buffers=10 samplesperbuffer=4410 wave=sine freq=440 volume=0.1 ! "
      "audio/x-raw,rate=44100,channels=2 ! audioconvert ! audioresample ! ";
  const std::string h264 = "openh264enc ! h264parse ! ";
  const std::string aac = "voaacenc ! aacparse ! ";
  // The picture branch creates the muxer under the name "mux" and links it to the file; the tone
  // branch then joins it through "mux.". The video and audio pieces must end in "! " for the
  // joined text to be a valid pipeline.
  const auto movie = [&](const std::string& video, const std::string& mux, const std::string& audio) {
    return picture + video + mux + " name=mux ! " + sink + " " + tone + audio + "mux.";
  };
  static const std::map<std::string, std::string> containers{
      {"mp4", "mp4mux"}, {"m4v", "mp4mux"}, {"mov", "qtmux"}, {"3gp", "3gppmux"}, {"mkv", "matroskamux"},
      {"ts", "mpegtsmux"}, {"flv", "flvmux"}};
  if (const auto found = containers.find(extension); found != containers.end()) return movie(h264, found->second, aac);
  // WebM takes VP8 or a successor with Vorbis or Opus, not H.264 and AAC, so it cannot go through
  // the table above.
  if (extension == "webm") return movie("vp8enc deadline=1 ! ", "webmmux", "vorbisenc ! ");
  if (extension == "avi") return movie(h264, "avimux", "lamemp3enc ! ");
  // Each value ends in "! " so that the sink can follow directly. Plain AAC has no container, so
  // it asks for ADTS framing, which makes the stream readable by itself; in m4a the MP4 muxer does
  // that job.
  static const std::map<std::string, std::string> sounds{
      {"mp3", "lamemp3enc ! "}, {"flac", "flacenc ! "}, {"ogg", "vorbisenc ! oggmux ! "}, {"opus", "opusenc ! oggmux ! "},
      {"aac", aac + "audio/mpeg,stream-format=adts ! "}, {"m4a", aac + "mp4mux ! "}, {"aiff", "aiffmux ! "}};
  if (const auto found = sounds.find(extension); found != sounds.end()) return tone + found->second + sink;
  // Also reached for the kinds made without GStreamer, such as "png" and "wav".
  return {};
}

// The file's bytes, none when the kind has no pipeline or it failed.
std::optional<std::string> convertEncodeMedia(const std::string& extension) {
  // The process id keeps two running agents apart. Within one process the name is the same for
  // each request of a kind, so calls must not overlap; the lock in convertMediaBytes sees to that.
  const fs::path file = fs::temp_directory_path() /
                        ("fake_node_agent_media_" + std::to_string(::getpid()) + "." + extension);
  const std::string description = convertMediaPipeline(extension, file.string());
  // No pipeline is an ordinary answer and is not logged, unlike an encoding that failed.
  if (description.empty()) return std::nullopt;
  auto bytes = fakeRunPipelineInto(description, file);
  if (!bytes) std::cerr << "fake node agent: encoding a ." << extension << " file failed\n";
  return bytes;
}

// Each kind is encoded once per process; a kind that failed is not tried again.
std::optional<std::string> convertMediaBytes(const std::string& extension) {
  static std::mutex lock;
  static std::map<std::string, std::optional<std::string>> made;
  // Held during the encoding too, so a second request waits instead of writing the same temporary
  // file. The price is that requests for other media kinds wait as well.
  const std::lock_guard guard(lock);
  const auto found = made.find(extension);
  if (found != made.end()) return found->second;
  // Stores an empty optional too, which is how a failure is remembered.
  return made[extension] = convertEncodeMedia(extension);
}


// "a/Photo.PNG" gives "png", and a path without an extension gives an empty string. The cast to
// unsigned char is needed because std::tolower is undefined for negative values, which bytes of a
// UTF-8 path can be.
std::string lowerExtensionOf(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  if (!e.empty()) e.erase(0, 1);
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Writes the output the way the node agent would: never over an existing file.
template <class Response>
void convertInto(const std::string& input, const std::string& output, const std::string& target, const nlohmann::json& options,
                 Response& out, const std::optional<std::string>& made = std::nullopt) {
  // options may be JSON null, as in the tests, and value() throws on anything but an object, hence
  // the check first.
  const std::string failWhen = options.is_object() ? options.value("failWhen", std::string()) : std::string();
  // Puts the failure into the response; the caller of convertInto still returns an OK status.
  const auto refuse = [&out](const std::string& message) {
    out.set_success(false);
    out.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
    out.mutable_error()->set_message(message);
  };
  std::error_code ec;
  // Comes first so that a scripted failure applies even when the input does not exist. The empty
  // check matters because every path contains the empty string.
  if (!failWhen.empty() && input.find(failWhen) != std::string::npos) return refuse("fake node agent: conversion refused");
  if (!fs::is_regular_file(input, ec)) return refuse("fake node agent: input missing");
  // An empty output path gets the same answer as an existing file. With ec passed, these file
  // system calls report errors without throwing.
  if (output.empty() || fs::exists(output, ec)) return refuse("fake node agent: output exists");
  // The result is not examined here: if the folder cannot be made, opening the file fails and the
  // check below answers. A bare file name has no parent, and its error is harmless.
  fs::create_directories(fs::path(output).parent_path(), ec);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  // A target from the request wins over the output path. ConvertSVG passes none, so there
  // "out.PNG" decides for "png".
  const std::string extension = target.empty() ? lowerExtensionOf(output) : target;
  // Bytes passed as made are written unchanged, and the input is then not read.
  file << (made ? *made : fakeConvertedBytes(extension, convertReadAll(input)));
  // A file that could not be opened leaves the stream in a failed state, which is answered here.
  if (!file) return refuse("fake node agent: output not written");
  out.set_success(true);
  out.set_output_file(output);
}

}  // namespace

bool fakeMakesKind(const std::string& extension) {
  // Has to list the same kinds as the branches of fakeConvertedBytes that need no pipeline.
  static const std::set<std::string> fixed{"png", "jpg", "jpeg", "gif", "webp", "ico", "wav", "pdf", "txt", "srt", "docx"};
  // "x" is a placeholder path: the pipeline text is only built to see whether there is one, and
  // nothing is run. True therefore means that the kind is known, not that its encoding succeeds.
  return fixed.count(extension) != 0 || !convertMediaPipeline(extension, "x").empty();
}

std::string fakeConvertedBytes(const std::string& extension, const std::string& input) {
  if (extension == "png") return convertFromHex(kPng);
  if (extension == "jpg" || extension == "jpeg") return convertFromHex(kJpeg);
  if (extension == "gif") return convertFromHex(kGif);
  if (extension == "webp") return convertFromHex(kWebp);
  if (extension == "ico") return convertFromHex(kIco);
  if (extension == "wav") return convertSilentWav();
  if (extension == "pdf") return convertTinyPdf("Converted by the Corvane demo node agent");
  if (extension == "txt") return "Converted by the Corvane demo node agent.\n";
  if (extension == "srt") return convertSubtitleSrt();
  if (extension == "docx") return convertTinyDocx("Converted by the Corvane demo node agent.");
  // Empty both for an unknown kind and for a failed encoding, and either way the input is returned
  // below. Moving from media is fine, as it is a copy and the cache keeps its own.
  if (auto media = convertMediaBytes(extension)) return *std::move(media);
  return input;
}

grpc::Status LiveConvert::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                std::string* reply) {
  // The part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps to 0, so
  // the whole path is taken.
  const std::string method = path.substr(path.rfind('/') + 1);
  // in and out are passed as empty messages just to choose the types, and target reads the wanted
  // format from the parsed request. This works for any request with input_file and output_file and
  // any response that convertInto can fill.
  const auto serve = [&](auto in, auto out, auto target) {
    in.ParseFromString(request);
    convertInto(in.input_file(), in.output_file(), target(in), options, out);
    out.SerializeToString(reply);
    return grpc::Status::OK;
  };
  // rfind with position 0 can match only at the start, so this is a prefix test.
  if (path.rfind(kConvertPrefix, 0) != 0) return {grpc::UNIMPLEMENTED, "fake node agent: convert has no " + path};
  if (method == "ConvertAudio") return serve(cv::ConvertAudioRequest(), cv::ConvertAudioResponse(), [](auto& r) { return r.target_format(); });
  if (method == "ConvertVideo") return serve(cv::ConvertVideoRequest(), cv::ConvertVideoResponse(), [](auto& r) { return r.target_format(); });
  if (method == "GIFToVideo") return serve(cv::GIFToVideoRequest(), cv::GIFToVideoResponse(), [](auto& r) { return r.target_format(); });
  if (method == "VideoToGIF") {
    // The GIF is the stretch asked for, so that its size against the video is the run's.
    cv::VideoToGIFRequest in;
    in.ParseFromString(request);
    cv::VideoToGIFResponse out;
    // The GIF is built as an argument, so before convertInto checks the paths, and a refused
    // request has still made one. Because these bytes are given, the target "gif" does not choose
    // the content.
    convertInto(in.input_file(), in.output_file(), "gif", options, out,
                fakeAnimatedGif({in.width(), in.fps(), in.duration_seconds(), in.loop_count()}));
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "ConvertImage") return serve(cv::ConvertImageRequest(), cv::ConvertImageResponse(), [](auto& r) { return r.target_format(); });
  if (method == "ConvertHEIC") return serve(cv::ConvertHEICRequest(), cv::ConvertHEICResponse(), [](auto& r) { return r.target_format(); });
  // The target is fixed by the method, whatever extension the output path has.
  if (method == "ConvertToICO") return serve(cv::ConvertToICORequest(), cv::ConvertToICOResponse(), [](auto&) { return std::string("ico"); });
  // An empty target makes convertInto go by the extension of the output path.
  if (method == "ConvertSVG") return serve(cv::ConvertSVGRequest(), cv::ConvertSVGResponse(), [](auto&) { return std::string(); });
  if (method == "ConvertDocument") {
    return serve(cv::ConvertDocumentRequest(), cv::ConvertDocumentResponse(), [](auto& r) { return r.target_format(); });
  }
  return {grpc::UNIMPLEMENTED, "fake node agent: convert has no " + path};
}

void LiveConvert::stream(const std::string& path, const std::string&, const nlohmann::json&, std::shared_ptr<LiveStreamSink> sink) {
  // Conversions have no streaming method, so the stream ends at once with an error and no message.
  sink->finish({grpc::UNIMPLEMENTED, "fake node agent: convert has no stream " + path});
}

}  // namespace fake_node_agent
