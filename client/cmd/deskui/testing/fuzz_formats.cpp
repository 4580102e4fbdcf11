/*
 * Makes damaged variants of picture, PDF and text data that stay close enough to their format to
 * get past a reader's first checks. A PNG, JPEG, GIF or WebP is split into records, given at most
 * one kind of change and joined again with lengths and checksums that are mostly right; what the
 * splitter could not read follows unchanged as a tail. BMP and TIFF fields are patched in place,
 * PDF is edited as text and its cross-reference table usually rebuilt, and text is re-encoded or
 * given bad sequences. Every choice comes from the FuzzRandom passed in, and a change that finds
 * nothing to work on is skipped.
 */
#include "testing/fuzz_formats.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace corvane_testing {
namespace {

// Values at the edges of common field widths and signs, such as 0x7fff and 0x8000 on the two sides
// of the signed 16-bit limit. The writers keep only the low bytes that fit, so 0x10000 put into a
// two-byte field arrives as 0.
constexpr std::uint32_t kFieldValues[] = {0,      1,      2,          3,          7,          8,          15,
                                          16,     31,     0x7f,       0x80,       0xff,       0x100,      0x3fff,
                                          0x4000, 0x7fff, 0x8000,     0xffff,     0x10000,    0xffffff,   0x1000000,
                                          0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};

// Draws 2 and 3 both fall to the default, so half of the values are bounds, a quarter lie in 0 to
// 63 and a quarter are arbitrary. The result is always 32 bits wide, whatever the width of the
// field it goes to.
std::uint32_t fieldValue(FuzzRandom& random) {
  // Mostly bounds, sometimes a small number, sometimes anything.
  switch (random.below(4)) {
    case 0:
      return static_cast<std::uint32_t>(random.below(64));
    case 1:
      return static_cast<std::uint32_t>(random.next());
    default:
      return kFieldValues[random.below(std::size(kFieldValues))];
  }
}

// Stops at the end of s instead of reading past it, so a cut field gives a shorter number: 12 34
// at the very end read with width 4 is 0x1234, not 0x12340000. Callers that need the whole field
// check the size themselves.
std::uint32_t readBig(const std::string& s, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width && at + i < s.size(); ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Runs from the highest byte down and counts a byte past the end as zero, so a cut field keeps the
// place value of the bytes that are there.
std::uint32_t readLittle(const std::string& s, std::size_t at, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = (v << 8) | (at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0);
  return v;
}

// Byte `place` of v counted from its low end; a field wider than v is zero above it.
char byteOf(std::uint32_t v, std::size_t place) { return place < 4 ? static_cast<char>((v >> (8 * place)) & 0xff) : '\0'; }

// Bytes that would fall past the end are dropped and the string never grows; a caller that needs
// the whole field must make room first. With width 2, 0x0102 is written as 01 02.
void writeBig(std::string& s, std::size_t at, std::size_t width, std::uint32_t v) {
  for (std::size_t i = 0; i < width && at + i < s.size(); ++i) s[at + i] = byteOf(v, width - 1 - i);
}

// Has the same bounds rule as writeBig with the low byte first, so 0x0102 in two bytes becomes 02
// 01.
void writeLittle(std::string& s, std::size_t at, std::size_t width, std::uint32_t v) {
  for (std::size_t i = 0; i < width && at + i < s.size(); ++i) s[at + i] = byteOf(v, i);
}

// The string is sized first because writeBig only overwrites. A width below four keeps the low
// bytes: 0x12345 in two bytes gives 23 45.
std::string bigBytes(std::uint32_t v, std::size_t width) {
  std::string s(width, '\0');
  writeBig(s, 0, width, v);
  return s;
}

// Widths above four are allowed and filled with zero bytes, which the WebP frame header uses for a
// six-byte zero position.
std::string littleBytes(std::uint32_t v, std::size_t width) {
  std::string s(width, '\0');
  writeLittle(s, 0, width, v);
  return s;
}

std::string randomBytes(FuzzRandom& random, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random.below(256));
  return s;
}

// Makes one to four edits, each a new byte or a single flipped bit, and never changes the length.
// Edits may hit the same place or draw the old value again, so the result can equal the input. An
// empty string is left alone because it has no position to draw.
void tweakBytes(std::string& s, FuzzRandom& random) {
  if (s.empty()) return;
  for (std::size_t n = 1 + random.below(4); n > 0; --n) {
    const std::size_t at = random.below(s.size());
    s[at] = random.oneIn(2) ? static_cast<char>(random.below(256)) : static_cast<char>(s[at] ^ (1 << random.below(8)));
  }
}

// Repeats, drops or swaps one record. The first keepFirst records stay where they are, since both
// indexes are drawn from the part behind them; with nothing behind them the call does nothing.
// Dropping can leave the vector empty when keepFirst is 0. References and iterators into the
// vector must not be used after the call.
template <typename T>
void shuffleRecords(std::vector<T>& records, FuzzRandom& random, std::size_t keepFirst = 0) {
  if (records.size() <= keepFirst) return;
  const std::size_t span = records.size() - keepFirst;
  const std::size_t a = keepFirst + random.below(span);
  const std::size_t b = keepFirst + random.below(span);
  switch (random.below(3)) {
    case 0:
      // The source lies in the vector that grows here; vector's insert from a const reference has
      // to cope with that, so no copy is taken first. The copy goes in front of record b, hence
      // never at the very end.
      records.insert(records.begin() + static_cast<std::ptrdiff_t>(b), records[a]);
      break;
    case 1:
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(a));
      break;
    default:
      // When both draws are the same record, nothing changes.
      std::swap(records[a], records[b]);
      break;
  }
}

// Inflates one zlib stream, or gives nullopt when it is damaged, cut short or longer than the cap.
// Bytes after the end of the stream are ignored.
std::optional<std::string> inflateAll(const std::string& in) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  // zlib's next_in is a non-const pointer unless it is configured otherwise; inflate only reads
  // from it, so the cast does not let the input change.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  char buffer[16384];
  int status = Z_OK;
  // The cap of 4 MiB (1 << 22) keeps a small, highly compressed stream from filling memory. It is
  // checked before each 16 KiB step; a stream still running there leaves status at Z_OK and is
  // rejected below. Input that runs out gives Z_BUF_ERROR and also ends the loop.
  while (status == Z_OK && out.size() < (1u << 22)) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// compress2 takes the capacity in size and returns the used length there, so the buffer starts at
// the worst case from compressBound and is trimmed afterwards. An error gives an empty string.
std::string deflateAll(const std::string& in) {
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                static_cast<uLong>(in.size()), 6) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// PNG ---------------------------------------------------------------------------------------------

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// A chunk without its length and CRC. Both are computed when the file is written, so mutators may
// change type and data freely, but type has to stay four bytes long.
struct PngChunk {
  std::string type;
  std::string data;
};

// The CRC is taken over type and data as they are now, not over the length, so a mutated chunk
// passes the reader's checksum and its fields get parsed. breakLength claims one byte too many,
// which makes a reader take the first CRC byte for data and lose step with the chunks behind.
std::string pngChunkBytes(const PngChunk& chunk, bool breakLength, bool breakCrc) {
  std::string typeAndData = chunk.type + chunk.data;
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
  if (breakCrc) crc ^= 1;
  const std::uint32_t length = static_cast<std::uint32_t>(chunk.data.size()) + (breakLength ? 1 : 0);
  return bigBytes(length, 4) + typeAndData + bigBytes(crc, 4);
}

std::string mutatePng(const std::string& input, FuzzRandom& random) {
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  // Twelve bytes are the length, type and CRC of an empty chunk. This check also keeps the
  // subtraction in the next test from wrapping below zero.
  while (at + 12 <= input.size()) {
    const std::uint32_t length = readBig(input, at, 4);
    // Compared with what is left rather than added to the position, so a length such as 0xffffffff
    // cannot overflow. Everything from this chunk on becomes the tail.
    if (length > input.size() - at - 12) break;
    chunks.push_back({input.substr(at + 4, 4), input.substr(at + 8, length)});
    at += 12 + length;
  }
  const std::string tail = input.substr(std::min(at, input.size()));
  // A bare signature gets a header for a 1 by 1 picture, 8 bits deep with colour type 6 (4 + 4 + 5
  // = 13 bytes). The draw below needs at least one chunk, and so does the insert position in case
  // 2.
  if (chunks.empty()) chunks.push_back({"IHDR", bigBytes(1, 4) + bigBytes(1, 4) + std::string("\x08\x06\0\0\0", 5)});
  // This reference points into chunks, so the cases that insert or erase chunks must not use it
  // afterwards.
  PngChunk& some = chunks[random.below(chunks.size())];
  switch (random.below(8)) {
    case 0: {  // the header's fields
      auto ihdr = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.type == "IHDR"; });
      // A full IHDR has 13 bytes: width at 0, height at 4, depth at 8, colour type at 9, then
      // compression, filter and interlace at 10 to 12. Without one the fixed offsets below would
      // not hold, so the chunks stay as they are.
      if (ihdr == chunks.end() || ihdr->data.size() < 13) break;
      // Mixes the depths PNG allows (1, 2, 4, 8, 16) with ones it does not (0, 3, 255); some
      // depths are also valid only for certain colour types.
      static constexpr std::uint8_t kDepths[] = {0, 1, 2, 3, 4, 8, 16, 255};
      static constexpr std::uint8_t kColours[] = {0, 1, 2, 3, 4, 5, 6, 7};
      switch (random.below(5)) {
        case 0:
          writeBig(ihdr->data, 0, 4, fieldValue(random));
          break;
        case 1:
          writeBig(ihdr->data, 4, 4, fieldValue(random));
          break;
        case 2:
          ihdr->data[8] = static_cast<char>(kDepths[random.below(std::size(kDepths))]);
          break;
        case 3:
          ihdr->data[9] = static_cast<char>(kColours[random.below(std::size(kColours))]);
          break;
        default:
          // Picks compression, filter or interlace and sets it to 0, 1 or 2. PNG defines only 0
          // for the first two, and 0 and 1 for interlace.
          ihdr->data[10 + random.below(3)] = static_cast<char>(random.below(3));
          break;
      }
      break;
    }
    case 1:
      // The first chunk is kept in place, because a file that does not begin with its header would
      // be turned away before the other chunks matter.
      shuffleRecords(chunks, random, 1);
      break;
    case 2: {  // a chunk of a kind the reader knows
      static const char* const kTypes[] = {"PLTE", "tRNS", "acTL", "fcTL", "fdAT", "gAMA", "iCCP", "eXIf", "tEXt",
                                           "zTXt", "iTXt", "sBIT", "bKGD", "pHYs", "cHRM", "sRGB", "IDAT", "IEND"};
      PngChunk chunk{kTypes[random.below(std::size(kTypes))], {}};
      if (chunk.type == "PLTE") {
        // Always a multiple of three, so the length itself is plausible, but with 1 to 300 colours
        // it can exceed the 256 that a palette may hold.
        chunk.data = randomBytes(random, 3 * (1 + random.below(300)));
      } else if (chunk.type == "acTL") {
        chunk.data = bigBytes(fieldValue(random), 4) + bigBytes(fieldValue(random), 4);
      } else if (chunk.type == "fcTL") {
        // The fields add up to the 26 bytes of a frame control: sequence number (4), width, height
        // and two offsets (16), delay as a fraction (2 + 2), then dispose and blend (1 + 1). The
        // last two are drawn from 0 to 3, which reaches past their defined values.
        chunk.data = bigBytes(static_cast<std::uint32_t>(random.below(8)), 4);
        for (int i = 0; i < 4; ++i) chunk.data += bigBytes(fieldValue(random), 4);
        chunk.data += bigBytes(fieldValue(random), 2) + bigBytes(fieldValue(random), 2) +
                      std::string(1, static_cast<char>(random.below(4))) + std::string(1, static_cast<char>(random.below(4)));
      } else {
        chunk.data = randomBytes(random, random.below(40));
      }
      // The position runs from 1 to the number of chunks, so the new chunk stands behind the first
      // one and possibly behind IEND.
      chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(1 + random.below(chunks.size())), chunk);
      break;
    }
    // Two of the eight draws lead here, so pixel data is changed twice as often as any other part.
    case 3:
    case 4: {  // the pixels, inflated, changed and deflated again
      std::string compressed;
      std::vector<std::size_t> idat;
      for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type == "IDAT") {
          // All IDAT chunks together carry one zlib stream, so their data has to be joined before
          // it can be inflated.
          compressed += chunks[i].data;
          idat.push_back(i);
        }
      }
      std::optional<std::string> raw = inflateAll(compressed);
      // Pixels that do not inflate, or exceed the cap, are left alone. This also covers a file
      // without IDAT.
      if (!raw || idat.empty()) break;
      switch (random.below(4)) {
        case 0:
          raw->resize(random.below(raw->size() + 1));
          break;
        case 1:
          raw->append(randomBytes(random, 1 + random.below(64)));
          break;
        case 2:  // filter type bytes out of range
          // Writes 5 to 254, above PNG's filter types 0 to 4. The position is any byte of the
          // rows, so a pixel byte may be hit as well.
          if (!raw->empty()) (*raw)[random.below(raw->size())] = static_cast<char>(5 + random.below(250));
          break;
        default:
          tweakBytes(*raw, random);
          break;
      }
      // Compressing the changed rows again gives a valid zlib stream, so the damage reaches the
      // code that unfilters rows instead of ending as an inflate error.
      const std::string again = deflateAll(*raw);
      // Erases from the back so that the indexes still to come stay right: with IDAT at 2, 3 and
      // 4, chunk 4 goes, then 3, and 2 remains to take the new data.
      for (std::size_t i = idat.size(); i-- > 1;) chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(idat[i]));
      const std::size_t first = idat.front();
      const std::size_t pieces = 1 + random.below(3);
      // The added 1 makes the pieces cover every byte: 100 bytes in 3 pieces give a step of 34 and
      // parts of 34, 34 and 32. The loop condition below stops before a piece would be empty.
      const std::size_t step = again.size() / pieces + 1;
      chunks[first].data = again.substr(0, step);
      for (std::size_t p = 1; p < pieces && p * step < again.size(); ++p) {
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(first + p), PngChunk{"IDAT", again.substr(p * step, step)});
      }
      break;
    }
    case 5:
      tweakBytes(some.data, random);
      break;
    case 6:  // a chunk's type changed: ancillary, critical, unknown
      // Flips the case of one letter, where PNG keeps a chunk's properties: a lower-case first
      // letter marks an ancillary chunk, so IDAT turned into iDAT may be skipped by a reader.
      some.type[random.below(4)] ^= 0x20;
      break;
    default:
      // Length and CRC are computed from the shortened data later, so a reader meets a well-framed
      // chunk that is too short for its type.
      some.data.resize(random.below(some.data.size() + 1));
      break;
  }
  std::string out(kPngSignature, 8);
  // Each chunk has its own small chance of a wrong length and, separately, of a wrong CRC. They
  // are kept rare so that most files are read past their framing.
  for (const PngChunk& chunk : chunks) out += pngChunkBytes(chunk, random.oneIn(32), random.oneIn(32));
  return out + tail;
}

// JPEG --------------------------------------------------------------------------------------------

struct JpegSegment {
  // The second byte of the marker; the 0xFF in front of it is implied and written by jpegBytes.
  std::uint8_t marker = 0;
  std::string payload;  // without the length
  std::string scan;     // entropy-coded data after a start of scan
};

// Start and end of image, TEM (0x01) and the restart markers 0xD0 to 0xD7 stand alone. Parser and
// writer both ask here, so that a segment is written in the shape it was read in.
bool jpegMarkerHasLength(std::uint8_t marker) {
  return !(marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7));
}

// Splits the file behind the start marker into segments. Parsing stops at the first byte that is
// not 0xFF where a marker is due, at a length that does not fit, or after the end marker; the rest
// goes to tail, so no input byte is lost.
std::vector<JpegSegment> parseJpeg(const std::string& input, std::string& tail) {
  std::vector<JpegSegment> segments;
  std::size_t at = 2;
  while (at + 2 <= input.size()) {
    if (static_cast<unsigned char>(input[at]) != 0xFF) break;
    const std::uint8_t marker = static_cast<std::uint8_t>(input[at + 1]);
    at += 2;
    JpegSegment segment{marker, {}, {}};
    if (jpegMarkerHasLength(marker)) {
      const std::uint32_t length = readBig(input, at, 2);
      // The length counts its own two bytes, so less than 2 is impossible and would make the
      // subtraction below wrap. A length field missing at the end of the file reads as 0 and is
      // caught here too.
      if (length < 2 || at + length > input.size()) {
        // Steps back over the marker so that it lands in the tail together with its broken
        // segment.
        at -= 2;
        break;
      }
      segment.payload = input.substr(at + 2, length - 2);
      at += length;
    }
    if (marker == 0xDA) {
      std::size_t end = at;
      while (end + 1 < input.size()) {
        const auto next = static_cast<unsigned char>(input[end + 1]);
        // A marker ends the scan, but 0xFF 0x00 is a data byte 0xFF with its stuffed zero and 0xFF
        // 0xD0 to 0xD7 are restart markers inside the scan. So FF 00 and FF D3 are passed over,
        // and FF D9 stops the loop.
        if (static_cast<unsigned char>(input[end]) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
        ++end;
      }
      // The loop looks at pairs and stops with one byte unexamined when no marker follows; that
      // last byte belongs to the scan as well.
      if (end + 1 >= input.size()) end = input.size();
      segment.scan = input.substr(at, end - at);
      at = end;
    }
    segments.push_back(std::move(segment));
    if (marker == 0xD9) break;
  }
  tail = input.substr(std::min(at, input.size()));
  return segments;
}

// Writes the start marker itself, since parseJpeg does not keep it as a segment, and puts each
// scan directly behind its header.
std::string jpegBytes(const std::vector<JpegSegment>& segments, const std::string& tail, FuzzRandom& random) {
  std::string out("\xFF\xD8", 2);
  for (const JpegSegment& s : segments) {
    out += '\xFF';
    out += static_cast<char>(s.marker);
    if (jpegMarkerHasLength(s.marker)) {
      const std::uint32_t length = static_cast<std::uint32_t>(s.payload.size()) + 2;
      // Now and then the length is a drawn value, cut to its low two bytes, while the payload
      // stays whole. The reader then looks for the next marker in the wrong place.
      out += bigBytes(random.oneIn(32) ? fieldValue(random) : length, 2);
      out += s.payload;
    }
    out += s.scan;
  }
  return out + tail;
}

std::string mutateJpeg(const std::string& input, FuzzRandom& random) {
  std::string tail;
  std::vector<JpegSegment> segments = parseJpeg(input, tail);
  // Without a segment there is nothing to draw from, so the input comes back unchanged.
  if (segments.empty()) return input;
  JpegSegment& some = segments[random.below(segments.size())];
  // Gives the first matching segment or null. The pointer leads into segments and is good only
  // until one is inserted or erased.
  const auto find = [&](auto predicate) -> JpegSegment* {
    for (auto& s : segments) {
      if (predicate(s)) return &s;
    }
    return nullptr;
  };
  switch (random.below(8)) {
    case 0: {  // frame header: precision, height, width, components and their sampling
      // Frame headers lie in 0xC0 to 0xCF, except 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC
      // (arithmetic conditioning), which have other layouts. The payload holds precision at 0,
      // height at 1, width at 3, the component count at 5 and three bytes for each component from
      // 6 on.
      JpegSegment* sof = find([](const JpegSegment& s) { return s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC; });
      if (sof == nullptr || sof->payload.size() < 6) break;
      switch (random.below(5)) {
        case 0:
          writeBig(sof->payload, 1, 2, fieldValue(random));
          break;
        case 1:
          writeBig(sof->payload, 3, 2, fieldValue(random));
          break;
        case 2:
          sof->payload[0] = static_cast<char>(random.oneIn(2) ? 12 : random.below(17));
          break;
        case 3:
          // Only the count changes, to 0 to 5; the component records behind it stay, so the two
          // can disagree.
          sof->payload[5] = static_cast<char>(random.below(6));
          break;
        default:
          if (sof->payload.size() > 7) sof->payload[6 + random.below(sof->payload.size() - 6)] = static_cast<char>(fieldValue(random));
          break;
      }
      break;
    }
    case 1:
      // No record has to be kept in front here: the start marker is not among the segments and is
      // written first in any case.
      shuffleRecords(segments, random);
      break;
    case 2:  // the frame type itself: progressive, arithmetic, lossless
      // Tables and scan stay as they were, so the decoder for another coding process is handed
      // data that was not made for it.
      if (JpegSegment* sof = find([](const JpegSegment& s) { return s.marker >= 0xC0 && s.marker <= 0xC3; })) {
        static constexpr std::uint8_t kFrames[] = {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC9, 0xCA, 0xCB};
        sof->marker = kFrames[random.below(std::size(kFrames))];
      }
      break;
    case 3:  // the entropy-coded data, never making a marker of it
      if (JpegSegment* sos = find([](const JpegSegment& s) { return !s.scan.empty(); })) {
        if (random.oneIn(3)) {
          sos->scan.resize(random.below(sos->scan.size() + 1));
        } else {
          for (std::size_t n = 1 + random.below(4); n > 0; --n) {
            const std::size_t at = random.below(sos->scan.size());
            // Leaves alone a 0xFF and the byte behind one, and the new value is at most 254. So no
            // marker appears, and stuffed zeros and restart markers survive; the entropy decoder
            // sees the damage, not the segment parser.
            if (static_cast<unsigned char>(sos->scan[at]) != 0xFF && (at == 0 || static_cast<unsigned char>(sos->scan[at - 1]) != 0xFF)) {
              sos->scan[at] = static_cast<char>(random.below(255));
            }
          }
        }
      }
      break;
    case 4: {  // the EXIF block's directory, or a new one
      // The length of 6 is given because the identifier ends in two NUL bytes, which a plain C
      // string would lose.
      JpegSegment* app1 = find([](const JpegSegment& s) { return s.marker == 0xE1 && s.payload.rfind(std::string("Exif\0\0", 6), 0) == 0; });
      if (app1 == nullptr) {
        // A complete little-endian TIFF of 26 bytes: the header pointing at offset 8, one
        // directory entry for orientation (tag 0x0112, type 3, count 1, value 6), and 0 for no
        // next directory. It goes in front and is not mutated further in this run.
        JpegSegment fresh{0xE1, std::string("Exif\0\0", 6) + std::string("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26), {}};
        segments.insert(segments.begin(), fresh);
        break;
      }
      // Offsets inside EXIF count from its TIFF header, not from the payload, so the six
      // identifier bytes are taken off first and put back afterwards.
      app1->payload = app1->payload.substr(0, 6) + mutateTiffStructure(app1->payload.substr(6), random);
      break;
    }
    case 5: {  // segments a reader handles on the way: restart interval, ICC, comments, tables
      static constexpr std::uint8_t kMarkers[] = {0xDD, 0xE2, 0xFE, 0xDB, 0xC4, 0xE0, 0xEE};
      JpegSegment fresh{kMarkers[random.below(std::size(kMarkers))], {}, {}};
      // A restart interval is two bytes, and an ICC segment opens with its 12-byte identifier
      // including the NUL, so that a reader goes on to the random bytes behind it. The other kinds
      // get up to 69 random bytes.
      fresh.payload = fresh.marker == 0xDD ? bigBytes(fieldValue(random), 2)
                      : fresh.marker == 0xE2 ? std::string("ICC_PROFILE\0", 12) + randomBytes(random, 2 + random.below(40))
                                             : randomBytes(random, random.below(70));
      segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(random.below(segments.size())), fresh);
      break;
    }
    case 6:
      tweakBytes(some.payload, random);
      break;
    default:  // scan header: components, table selectors, spectral selection
      if (JpegSegment* sos = find([](const JpegSegment& s) { return s.marker == 0xDA; })) tweakBytes(sos->payload, random);
      break;
  }
  return jpegBytes(segments, tail, random);
}

// GIF ---------------------------------------------------------------------------------------------

// One block after the screen descriptor: an extension, a frame or the trailer, as its bytes.
std::vector<std::string> parseGif(const std::string& input, std::string& head, std::string& tail) {
  std::vector<std::string> blocks;
  // Signature and screen descriptor take 13 bytes. A shorter input is returned whole as the head,
  // with no blocks and an empty tail.
  if (input.size() < 13) {
    head = input;
    return blocks;
  }
  std::size_t at = 13;
  const auto flags = static_cast<unsigned char>(input[10]);
  // The low three bits n of the flags stand for 2^(n+1) colours of three bytes: 7 means 256
  // colours and 768 bytes. The global table stays part of the head.
  if (flags & 0x80) at += 3u * (1u << ((flags & 7) + 1));
  head = input.substr(0, std::min(at, input.size()));
  // Walks a chain of sub-blocks, each a size byte and that many bytes, and returns the position
  // behind the zero size that closes it. Gives npos when the data ends first.
  const auto subBlocks = [&](std::size_t from) -> std::size_t {
    while (from < input.size()) {
      const auto size = static_cast<unsigned char>(input[from]);
      from += 1 + size;
      if (size == 0) return from;
    }
    return std::string::npos;
  };
  while (at < input.size()) {
    const auto kind = static_cast<unsigned char>(input[at]);
    std::size_t end = std::string::npos;
    if (kind == 0x21 && at + 2 <= input.size()) {
      end = subBlocks(at + 2);
    } else if (kind == 0x2C && at + 10 <= input.size()) {
      // The image descriptor is 10 bytes with its flags at offset 9. An optional local colour
      // table follows, then the LZW code size byte, then the sub-blocks, which is why the walk
      // starts at data + 1.
      std::size_t data = at + 10;
      const auto local = static_cast<unsigned char>(input[at + 9]);
      if (local & 0x80) data += 3u * (1u << ((local & 7) + 1));
      if (data < input.size()) end = subBlocks(data + 1);
    } else if (kind == 0x3B) {
      end = at + 1;
    }
    // An unknown or unfinished block ends the parsing; it and all behind it become the tail.
    if (end == std::string::npos || end > input.size()) break;
    blocks.push_back(input.substr(at, end - at));
    at = end;
  }
  tail = input.substr(std::min(at, input.size()));
  return blocks;
}

std::string mutateGif(const std::string& input, FuzzRandom& random) {
  std::string head;
  std::string tail;
  std::vector<std::string> blocks = parseGif(input, head, tail);
  switch (random.below(7)) {
    case 0:  // the screen: width, height, colour table flags
      if (head.size() >= 13) {
        const std::size_t field = random.below(3);
        if (field < 2) {
          // Field 0 is the width at offset 6, field 1 the height at offset 8.
          writeLittle(head, 6 + 2 * field, 2, fieldValue(random));
        } else {
          // The colour table keeps its bytes, so a changed table flag or size makes a reader look
          // for the first block somewhere else.
          head[10] = static_cast<char>(random.below(256));
        }
      }
      break;
    case 1: {  // a frame repeated: an animation of many frames
      auto frame = std::find_if(blocks.begin(), blocks.end(), [](const std::string& b) { return !b.empty() && b[0] == 0x2C; });
      if (frame == blocks.end()) break;
      // Taken as a copy because each insert below invalidates iterators into blocks.
      const std::string copy = *frame;
      const std::string control("\x21\xF9\x04\x04\x0A\x00\x00\x00", 8);
      for (std::size_t n = 1 + random.below(40); n > 0; --n) {
        // Inserting the frame and then the control in front of it gives control, frame, control,
        // frame, and the original last. Each insert returns the new element, so frame stays
        // usable. The control sets a delay of 10 hundredths of a second (0x0A).
        frame = blocks.insert(frame, copy);
        frame = blocks.insert(frame, control);
      }
      break;
    }
    case 2:
      shuffleRecords(blocks, random);
      break;
    case 3: {  // a frame's position, size and flags
      std::vector<std::size_t> frames;
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].size() >= 10 && blocks[i][0] == 0x2C) frames.push_back(i);
      }
      if (frames.empty()) break;
      std::string& frame = blocks[frames[random.below(frames.size())]];
      const std::size_t field = random.below(5);
      if (field < 4) {
        // Fields 0 to 3 are left, top, width and height at offsets 1, 3, 5 and 7, so a frame can
        // lie outside the screen or be far larger than it.
        writeLittle(frame, 1 + 2 * field, 2, fieldValue(random));
      } else {
        frame[9] = static_cast<char>(random.below(256));
      }
      break;
    }
    case 4: {  // extensions: frame control, looping, comments
      // A control with the longest delay (0xFFFF), an endless loop (count 0), a comment and an
      // empty plain-text block. Lengths are given because the data holds NUL bytes, and the
      // comment's literal is split because "abc" would otherwise be read as part of the hex
      // escape.
      static const std::string kExtensions[] = {std::string("\x21\xF9\x04\x09\xFF\xFF\x01\x00", 8),
                                                std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19),
                                                std::string("\x21\xFE\x03" "abc\x00", 7), std::string("\x21\x01\x00", 3)};
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(random.below(blocks.size() + 1)),
                    kExtensions[random.below(std::size(kExtensions))]);
      break;
    }
    case 5: {  // the LZW code size and data
      auto frame = std::find_if(blocks.begin(), blocks.end(), [](const std::string& b) { return b.size() > 11 && b[0] == 0x2C; });
      if (frame == blocks.end()) break;
      const auto local = static_cast<unsigned char>((*frame)[9]);
      // Offset of the LZW code size, behind a local table if there is one: flags 0x81 mean 4
      // colours, so 10 + 12 = 22.
      const std::size_t codeSize = 10 + ((local & 0x80) ? 3u * (1u << ((local & 7) + 1)) : 0);
      if (codeSize < frame->size() && random.oneIn(2)) {
        (*frame)[codeSize] = static_cast<char>(random.oneIn(2) ? random.below(16) : 0xFF);
      } else if (codeSize + 2 < frame->size()) {
        // Starts behind the code size and the length byte of the first sub-block, so that one
        // stays right. Length bytes of later sub-blocks lie in the changed range and may be hit.
        std::string data = frame->substr(codeSize + 2);
        tweakBytes(data, random);
        *frame = frame->substr(0, codeSize + 2) + data;
      }
      break;
    }
    default:  // no trailer, or a frame cut short
      if (!blocks.empty()) {
        std::string& last = blocks.back();
        // If the last block is the one-byte trailer, this drops it or leaves it; a longer one may
        // be cut anywhere.
        last.resize(random.below(last.size() + 1));
      }
      break;
  }
  std::string out = head;
  for (const std::string& b : blocks) out += b;
  return out + tail;
}

// WebP (RIFF) -------------------------------------------------------------------------------------

struct RiffChunk {
  std::string fourcc;
  std::string data;
};

// Chunks start behind the 12 bytes of RIFF, size and form type. An input without one whole chunk
// comes back unchanged.
std::string mutateWebp(const std::string& input, FuzzRandom& random) {
  std::vector<RiffChunk> chunks;
  std::size_t at = 12;
  while (at + 8 <= input.size()) {
    const std::uint32_t size = readLittle(input, at + 4, 4);
    if (size > input.size() - at - 8) break;
    chunks.push_back({input.substr(at, 4), input.substr(at + 8, size)});
    // Chunks are padded to an even length, and the pad byte is not counted in the size. If the
    // last pad is missing, the position ends one past the input, which the min below allows for.
    at += 8 + size + (size & 1);
  }
  const std::string tail = input.substr(std::min(at, input.size()));
  if (chunks.empty()) return input;
  RiffChunk& some = chunks[random.below(chunks.size())];
  switch (random.below(6)) {
    case 0:
      shuffleRecords(chunks, random);
      break;
    case 1: {  // canvas, lossless and lossy frame sizes
      if (some.fourcc == "VP8X" && some.data.size() >= 10) {
        // VP8X holds its flags in byte 0 and canvas width and height, each less one, as three-byte
        // numbers at 4 and 7. The flags say which other chunks to expect, so changing them
        // contradicts the chunks present.
        if (random.oneIn(3)) {
          some.data[0] = static_cast<char>(random.below(256));
        } else {
          writeLittle(some.data, random.oneIn(2) ? 4 : 7, 3, fieldValue(random));
        }
      } else if (some.fourcc == "VP8L" && some.data.size() >= 5) {
        // Byte 0 is the lossless signature and stays. The four bytes behind it pack width and
        // height in 14 bits each, the alpha hint and the version, so one write changes them all.
        writeLittle(some.data, 1, 4, fieldValue(random));
      } else if (some.fourcc == "VP8 " && some.data.size() >= 10) {
        // A lossy key frame starts with a three-byte tag and a three-byte start code; width and
        // height follow at 6 and 8.
        writeLittle(some.data, random.oneIn(2) ? 6 : 8, 2, fieldValue(random));
      } else if (some.fourcc == "ANMF" && some.data.size() >= 16) {
        // Five three-byte fields stand in a row: x, y, width, height and duration, at 0, 3, 6, 9
        // and 12.
        writeLittle(some.data, 3 * random.below(5), 3, fieldValue(random));
      } else {
        tweakBytes(some.data, random);
      }
      break;
    }
    case 2: {  // chunks of an extended file: canvas, alpha, animation, frames, profiles
      static const char* const kTypes[] = {"VP8X", "ALPH", "ANIM", "ANMF", "ICCP", "EXIF", "XMP ", "VP8L"};
      RiffChunk chunk{kTypes[random.below(std::size(kTypes))], {}};
      if (chunk.fourcc == "VP8X") {
        chunk.data = std::string(1, static_cast<char>(random.below(256))) + std::string(3, '\0') +
                     littleBytes(fieldValue(random), 3) + littleBytes(fieldValue(random), 3);
      } else if (chunk.fourcc == "ANMF") {
        // Makes the 16 bytes of a frame header: position 0, then width, height and duration, then
        // flags.
        chunk.data = littleBytes(0, 6) + littleBytes(fieldValue(random), 3) + littleBytes(fieldValue(random), 3) +
                     littleBytes(fieldValue(random), 3) + std::string(1, '\0');
        // Wraps the data of the last chunk as a lossless picture, whatever that chunk was, so that
        // the frame has something for the decoder to start on.
        if (random.oneIn(2) && !chunks.empty()) chunk.data += "VP8L" + littleBytes(static_cast<std::uint32_t>(chunks.back().data.size()), 4) + chunks.back().data;
      } else {
        chunk.data = randomBytes(random, random.below(24));
      }
      chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(random.below(chunks.size() + 1)), chunk);
      break;
    }
    case 3:
      tweakBytes(some.data, random);
      break;
    case 4:
      some.data.resize(random.below(some.data.size() + 1));
      break;
    default:
      some.fourcc[random.below(4)] = static_cast<char>(random.below(256));
      break;
  }
  std::string body = "WEBP";
  for (const RiffChunk& c : chunks) {
    // The odd wrong size leaves the data whole. The padding below goes by the real size, so the
    // chunks themselves stay on even offsets.
    body += c.fourcc + littleBytes(random.oneIn(32) ? fieldValue(random) : static_cast<std::uint32_t>(c.data.size()), 4) + c.data;
    if (c.data.size() & 1) body += '\0';
  }
  body += tail;
  // The RIFF size counts everything behind itself, form type and tail included, which is the whole
  // of body.
  return "RIFF" + littleBytes(random.oneIn(32) ? fieldValue(random) : static_cast<std::uint32_t>(body.size()), 4) + body;
}

// BMP ---------------------------------------------------------------------------------------------

std::string mutateBmp(const std::string& input, FuzzRandom& random) {
  std::string out = input;
  // The 14-byte file header and the 40-byte info header make 54 bytes. A shorter file is filled
  // with zeros so that the header fields exist to be written.
  if (out.size() < 54) out.resize(54, '\0');
  struct Field {
    std::size_t offset;
    std::size_t width;
    std::vector<std::uint32_t> typical;
  };
  // Offset, width and telling values for each field, among them the file size at 2, the pixel
  // offset at 10, the header size at 14, the depth at 28 and the compression at 30. For the height
  // at 22 they are negative as signed numbers, which means rows stored top-down; 0x80000000 has no
  // positive counterpart.
  static const Field kFields[] = {
      {2, 4, {}},  {10, 4, {0, 14, 54, 66, 122, 138}},           {14, 4, {12, 16, 40, 52, 56, 64, 108, 124}},
      {18, 4, {}}, {22, 4, {0xffffffff, 0xfffffffe, 0x80000000}}, {26, 2, {0, 1, 2}},
      {28, 2, {0, 1, 2, 4, 8, 16, 24, 32, 48, 64}},               {30, 4, {0, 1, 2, 3, 4, 5, 6, 11}},
      {34, 4, {}}, {46, 4, {0, 1, 2, 16, 256, 257}},              {54, 4, {0, 0xff, 0xff00, 0xff0000, 0xff000000, 0x7c00, 0x1f}}};
  const Field& field = kFields[random.below(std::size(kFields))];
  // Matters for the last field, at 54: a file of just the two headers grows to 58 bytes.
  if (out.size() < field.offset + field.width) out.resize(field.offset + field.width, '\0');
  const std::uint32_t value = !field.typical.empty() && random.oneIn(2) ? field.typical[random.below(field.typical.size())]
                                                                         : fieldValue(random);
  writeLittle(out, field.offset, field.width, value);
  if (random.oneIn(4)) out.resize(random.below(out.size() + 1));
  return out;
}

// TIFF --------------------------------------------------------------------------------------------

constexpr std::uint32_t kTiffTags[] = {256,   257,   258,   259,   262,   270,   271,   272,   273,   274,
                                       277,   278,   279,   282,   283,   284,   296,   305,   306,   513,
                                       514,   530,   531,   33432, 33434, 33437, 34665, 34853, 36867, 37377,
                                       37378, 37386, 37500, 37510, 40960, 40961, 40962, 40963, 40965, 41728,
                                       0,     1,     2,     3,     4,     5,     6,     0xffff};

}  // namespace

// Works on a whole TIFF file and on the TIFF inside an EXIF block. Changes overwrite fields in
// place, so the size stays the same, except that an input too short for a header is replaced by a
// minimal one.
std::string mutateTiffStructure(const std::string& input, FuzzRandom& random) {
  std::string out = input;
  // Header, a directory at offset 8 with no entries, and no next directory: 8 + 2 + 4 = 14 bytes.
  if (out.size() < 8) out = std::string("II*\0\x08\0\0\0\0\0\0\0\0\0", 14);
  const bool little = out[0] == 'I';
  const auto read = [&](std::size_t at, std::size_t width) { return little ? readLittle(out, at, width) : readBig(out, at, width); };
  const auto write = [&](std::size_t at, std::size_t width, std::uint32_t v) {
    little ? writeLittle(out, at, width, v) : writeBig(out, at, width, v);
  };
  // The directories, following the chain (at most a few, a loop stops it).
  std::vector<std::size_t> directories;
  std::size_t next = read(4, 4);
  while (next + 2 <= out.size() && directories.size() < 8 &&
         std::find(directories.begin(), directories.end(), next) == directories.end()) {
    directories.push_back(next);
    const std::size_t count = read(next, 2);
    // A directory is a two-byte count, 12 bytes for each entry and the four-byte offset of the
    // next one. If these run past the end, the directory is still kept for mutation but the chain
    // stops.
    const std::size_t end = next + 2 + 12 * count;
    if (end + 4 > out.size()) break;
    next = read(end, 4);
  }
  if (directories.empty() || random.oneIn(8)) {
    switch (random.below(3)) {
      case 0:
        write(4, 4, fieldValue(random));
        break;
      case 1:
        // Only the mark changes and the fields keep their bytes, so a reader takes every number in
        // the wrong order: the offset 8 becomes 0x08000000.
        out[0] = out[1] = little ? 'M' : 'I';
        break;
      default:
        // 43 is the version of BigTIFF, whose header is laid out with 64-bit offsets; classic TIFF
        // has 42.
        write(2, 2, random.oneIn(2) ? 43 : fieldValue(random));
        break;
    }
    return out;
  }
  const std::size_t directory = directories[random.below(directories.size())];
  const std::size_t count = read(directory, 2);
  // The stored count may claim more than the file holds, so only entries that lie wholly inside it
  // are used. The subtraction cannot wrap, because a directory is recorded only if its count fits.
  const std::size_t entries = std::min<std::size_t>(count, (out.size() - directory - 2) / 12);
  if (entries == 0 || random.oneIn(6)) {
    if (random.oneIn(2)) {
      write(directory, 2, fieldValue(random));
    } else if (directory + 2 + 12 * entries + 4 <= out.size()) {
      // The next directory: none, itself (a loop), anywhere in the file, or past its end.
      const std::uint32_t choices[] = {0, static_cast<std::uint32_t>(directory), static_cast<std::uint32_t>(random.below(out.size())), fieldValue(random)};
      write(directory + 2 + 12 * entries, 4, choices[random.below(4)]);
    }
    return out;
  }
  // An entry is tag (2 bytes), type (2), count (4) and value or offset (4), which gives the
  // offsets 0, 2, 4 and 8 used below.
  const std::size_t entry = directory + 2 + 12 * random.below(entries);
  switch (random.below(6)) {
    case 0:
      // Type, count and value stay, so they are now read by the rules of another tag.
      write(entry, 2, kTiffTags[random.below(std::size(kTiffTags))]);
      break;
    case 1:
      // Mostly 0 to 13: the defined types start at 1, so 0 is invalid. A type of another size also
      // changes how many bytes the count stands for.
      write(entry + 2, 2, random.oneIn(4) ? fieldValue(random) : static_cast<std::uint32_t>(random.below(14)));
      break;
    case 2:
      // A reader multiplies this by the size of the type, and with 0xffffffff that product no
      // longer fits in 32 bits.
      write(entry + 4, 4, fieldValue(random));
      break;
    case 3: {  // the value or offset: inside the file, at a directory (a loop), anywhere
      const std::uint32_t choices[] = {static_cast<std::uint32_t>(random.below(out.size())), static_cast<std::uint32_t>(directory),
                                       static_cast<std::uint32_t>(out.size()), fieldValue(random)};
      // Values of up to four bytes sit here directly; for larger ones this is an offset, so it can
      // lead to a wrong place, back to the directory or exactly to the end of the file.
      write(entry + 8, 4, choices[random.below(4)]);
      break;
    }
    case 4: {  // an entry repeated over its neighbour
      const std::size_t other = directory + 2 + 12 * random.below(entries);
      // The directory keeps its length but then has one tag twice and another lost, unless both
      // draws picked the same entry.
      std::copy(out.begin() + static_cast<std::ptrdiff_t>(entry), out.begin() + static_cast<std::ptrdiff_t>(entry + 12),
                out.begin() + static_cast<std::ptrdiff_t>(other));
      break;
    }
    default: {  // a sub-directory pointer (EXIF, GPS) aimed at another directory
      // Makes the entry a well-formed pointer (type 4, count 1) to a directory that exists. If
      // that is its own directory or an earlier one, a reader that follows it without a check goes
      // round for ever.
      write(entry, 2, random.oneIn(2) ? 34665 : 34853);
      write(entry + 2, 2, 4);
      write(entry + 4, 4, 1);
      write(entry + 8, 4, static_cast<std::uint32_t>(directories[random.below(directories.size())]));
      break;
    }
  }
  return out;
}

// Picks the mutator by the leading bytes alone, so a damaged file still goes to its format. Data
// of no known kind gets a few changed bytes, and an empty input stays empty.
std::string mutateImageStructure(const std::string& input, FuzzRandom& random) {
  if (input.rfind(std::string(kPngSignature, 8), 0) == 0) return mutatePng(input, random);
  if (input.size() >= 3 && static_cast<unsigned char>(input[0]) == 0xFF && static_cast<unsigned char>(input[1]) == 0xD8) {
    return mutateJpeg(input, random);
  }
  if (input.rfind("GIF8", 0) == 0) return mutateGif(input, random);
  if (input.rfind("RIFF", 0) == 0) return mutateWebp(input, random);
  if (input.rfind("BM", 0) == 0) return mutateBmp(input, random);
  if (input.rfind("II", 0) == 0 || input.rfind("MM", 0) == 0) return mutateTiffStructure(input, random);
  std::string out = input;
  tweakBytes(out, random);
  return out;
}

// PDF ---------------------------------------------------------------------------------------------

namespace {

// Offsets into the text it was found in; any insert or erase in front of an object makes them
// wrong.
struct PdfObject {
  std::size_t start;
  std::size_t end;  // after "endobj"
  long number;
};

bool atLineStart(const std::string& s, std::size_t at) { return at == 0 || s[at - 1] == '\n' || s[at - 1] == '\r'; }

// Finds objects by their text, without the cross-reference table. From each " obj" it walks back
// over digits and spaces to the object number, so "12 0 obj" starts at the 1, and it takes the
// next "endobj" as the end. Headers that do not start a line are not recorded, and an object that
// is never closed ends the search.
std::vector<PdfObject> pdfObjects(const std::string& s) {
  std::vector<PdfObject> objects;
  std::size_t at = 0;
  while ((at = s.find(" obj", at)) != std::string::npos) {
    std::size_t start = at;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(s[start - 1])) || s[start - 1] == ' ')) --start;
    const std::size_t end = s.find("endobj", at);
    if (end == std::string::npos) break;
    if (atLineStart(s, start) && start < at) {
      objects.push_back({start, end + 6, std::strtol(s.c_str() + start, nullptr, 10)});
    }
    // Goes on behind "endobj", so that " obj" inside an object's body is not taken for another
    // header.
    at = end + 6;
  }
  return objects;
}

// The cross-reference table and trailer written again for the objects where they now stand.
std::string rebuildXref(std::string s) {
  // The last trailer dictionary is kept as text, so a mutation made in it, say of /Root or /Size,
  // survives the rebuild.
  std::string trailer;
  const std::size_t t = s.rfind("trailer");
  if (t != std::string::npos) {
    const std::size_t open = s.find("<<", t);
    const std::size_t close = s.find("startxref", t);
    if (open != std::string::npos && close != std::string::npos && open < close) trailer = s.substr(open, close - open);
  }
  std::size_t cut = s.rfind("\nxref");
  if (cut == std::string::npos) cut = t == std::string::npos ? s.rfind("startxref") : t;
  if (cut != std::string::npos) s.resize(cut + 1);
  // Searched only after the old table is cut off, so the offsets are those of the text that the
  // new table is appended to.
  const std::vector<PdfObject> objects = pdfObjects(s);
  long highest = 0;
  std::map<long, std::size_t> offsets;
  for (const PdfObject& o : objects) {
    // An object renumbered to something like 0x7fffffff would otherwise make the table billions of
    // lines long.
    if (o.number < 0 || o.number > 100000) continue;
    highest = std::max(highest, o.number);
    // emplace keeps the first of several objects with one number, so the table leads to that one.
    offsets.emplace(o.number, o.start);
  }
  const std::size_t xref = s.size();
  // Entry 0 is the head of the free list, with generation 65535 by the PDF format; the count
  // includes it, hence highest + 1.
  s += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
  for (long n = 1; n <= highest; ++n) {
    char line[24];
    const auto found = offsets.find(n);
    // Each entry has to be exactly 20 bytes (10 + 1 + 5 + 1 + 1 and the two-byte line end),
    // because readers compute an entry's place from its number. A number without an object is
    // written as free, with offset 0.
    std::snprintf(line, sizeof line, "%010zu 00000 %c \n", found == offsets.end() ? std::size_t{0} : found->second,
                  found == offsets.end() ? 'f' : 'n');
    s += line;
  }
  // Without a trailer to keep, object 1 is assumed to be the catalogue.
  if (trailer.empty()) trailer = "<< /Root 1 0 R >>\n";
  s += "trailer\n" + trailer + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return s;
}

const char* const kPdfInsertions[] = {
    "/Parent 1 0 R",          "/Kids [3 0 R 3 0 R]",       "/Kids [1 0 R]",          "/Count -1",
    "/Count 2147483647",      "/Count 0",                  "/Rotate 45",             "/Rotate -90",
    "/Rotate 2147483647",     "/MediaBox [0 0 -1 1e30]",   "/MediaBox []",           "/Type /Pages",
    "/Type /Page",            "/Encrypt 9 0 R",            "/Prev 0",                "/XRefStm 0",
    "/Filter /FlateDecode",   "/DecodeParms << /Predictor 12 /Columns 0 >>",        "/Length 99999999",
    "/Root 2 0 R",            "/Resources << /XObject << /I 4 0 R >> >>",           "/Contents [4 0 R 4 0 R]",
    "/Annots [5 0 R]",        "/Type /ObjStm /N 5 /First 0", "<<",                  ">>",
    "[",                      "]",                         "(unbalanced",            "<4142",
    "/Linearized 1",          "/Size 0"};

const char* const kPdfNames[] = {"/Type", "/Pages", "/Page", "/Kids", "/Count", "/Parent", "/MediaBox", "/CropBox",
                                 "/Rotate", "/Root", "/Size", "/Length", "/Filter", "/Contents", "/Resources",
                                 "/Catalog", "/Encrypt", "/ObjStm", "/XRef", "/Prev", "/Annots", "/Info"};

}  // namespace

// Makes one edit in the text. The object offsets hold only until that edit, so no case uses them
// after it, and rebuildXref searches again.
std::string mutatePdfStructure(const std::string& input, FuzzRandom& random) {
  std::string out = input;
  std::vector<PdfObject> objects = pdfObjects(out);
  switch (random.below(6)) {
    case 0: {  // an object repeated, dropped or given another number
      if (objects.empty()) break;
      const PdfObject& o = objects[random.below(objects.size())];
      const std::string body = out.substr(o.start, o.end - o.start);
      switch (random.below(3)) {
        case 0:
          // Both copies carry the same number; a rebuilt table names the first, while a reader
          // that scans the file itself meets both.
          out.insert(o.end, "\n" + body);
          break;
        case 1:
          out.erase(o.start, o.end - o.start);
          break;
        default: {
          const std::size_t space = body.find(' ');
          // Half of the numbers are 0 to 11, likely to collide with another object; the rest may
          // be extreme, and those above 100000 stay out of a rebuilt table.
          const long number = random.oneIn(2) ? static_cast<long>(random.below(12)) : static_cast<long>(fieldValue(random));
          out.replace(o.start, space, std::to_string(number));
          break;
        }
      }
      break;
    }
    case 1: {  // a name for another
      // Searches from a random place and, if nothing follows there, from the start, so a match is
      // found whenever one exists. The cases below search in the same way.
      std::size_t at = out.find('/', random.below(out.size() + 1));
      if (at == std::string::npos) at = out.find('/');
      if (at == std::string::npos) break;
      std::size_t end = at + 1;
      while (end < out.size() && std::isalnum(static_cast<unsigned char>(out[end]))) ++end;
      out.replace(at, end - at, kPdfNames[random.below(std::size(kPdfNames))]);
      break;
    }
    case 2: {  // a reference to another object, to its own, to none
      std::size_t at = out.find(" 0 R", random.below(out.size() + 1));
      if (at == std::string::npos) at = out.find(" 0 R");
      if (at == std::string::npos) break;
      std::size_t start = at;
      while (start > 0 && std::isdigit(static_cast<unsigned char>(out[start - 1]))) --start;
      // Small numbers probably name an object that exists, perhaps the one holding the reference,
      // which makes a cycle; the others mostly point at nothing.
      const long number = random.oneIn(3) ? static_cast<long>(fieldValue(random)) : static_cast<long>(random.below(10));
      out.replace(start, at - start, std::to_string(number));
      break;
    }
    case 3: {  // a stream's length or content
      std::size_t at = out.find("stream\n", random.below(out.size() + 1));
      if (at == std::string::npos) at = out.find("stream\n");
      if (at == std::string::npos) break;
      const std::size_t end = out.find("endstream", at);
      if (end == std::string::npos) break;
      std::string content = out.substr(at + 7, end - at - 7);
      if (random.oneIn(2)) {
        tweakBytes(content, random);
      } else {
        // The stream's /Length is not adjusted, so a reader that trusts it runs past the shortened
        // content.
        content.resize(random.below(content.size() + 1));
      }
      out.replace(at + 7, end - at - 7, content);
      break;
    }
    case 4: {  // a dictionary entry a reader acts on
      std::size_t at = out.find("<<", random.below(out.size() + 1));
      if (at == std::string::npos) at = out.find("<<");
      if (at == std::string::npos) break;
      // Goes directly behind "<<", ahead of the existing entries, so a key can then occur twice
      // with different values. Some insertions are lone brackets that upset the nesting instead.
      out.insert(at + 2, std::string(" ") + kPdfInsertions[random.below(std::size(kPdfInsertions))] + " ");
      break;
    }
    default: {  // the header, the end marker, or an object cut short
      static const char* const kHeads[] = {"%PDF-1.4\n", "%PDF-2.0\n", "%PDF-9.9\n", "%PDF-\n", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"};
      if (random.oneIn(2) && out.rfind("%PDF", 0) == 0) {
        const std::size_t line = out.find('\n');
        out.replace(0, line == std::string::npos ? out.size() : line + 1, kHeads[random.below(std::size(kHeads))]);
      } else if (!objects.empty()) {
        const PdfObject& o = objects[random.below(objects.size())];
        // Removes 1 to 32 bytes from inside the object on. This may take away its "endobj" or the
        // start of the next object; erase itself stops at the end of the text.
        out.erase(o.start + random.below(o.end - o.start), 1 + random.below(32));
      }
      break;
    }
  }
  // Mostly a table that matches, so that the reader reads the mutated objects and does not repair.
  return random.below(4) != 0 ? rebuildXref(out) : out;
}

// Text encodings ----------------------------------------------------------------------------------

namespace {

// Goes by the lead byte only and does not check continuation bytes, overlong forms or surrogates,
// so damaged text still gives something to encode. A bad lead byte or a sequence cut off by the
// end becomes U+FFFD and moves on one byte, so the loop always ends.
std::vector<std::uint32_t> decodeUtf8Loosely(const std::string& s) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead byte, 0x0f for three bytes. E4 BD A0 gives 4,
    // then 0x13D, then 0x4F60.
    std::uint32_t p = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) p = (p << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    points.push_back(p);
    i += length;
  }
  return points;
}

std::string utf16(const std::string& s, bool little, bool mark) {
  std::string out;
  const auto unit = [&](std::uint32_t u) {
    out += static_cast<char>(little ? (u & 0xff) : (u >> 8));
    out += static_cast<char>(little ? (u >> 8) : (u & 0xff));
  };
  if (mark) unit(0xFEFF);
  for (std::uint32_t p : decodeUtf8Loosely(s)) {
    // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00. Values past 0x10FFFF, which the loose decoder can produce, are cut to 16
    // bits instead.
    if (p >= 0x10000 && p <= 0x10FFFF) {
      p -= 0x10000;
      unit(0xD800 + (p >> 10));
      unit(0xDC00 + (p & 0x3ff));
    } else {
      unit(p & 0xffff);
    }
  }
  return out;
}

}  // namespace

std::string mutateTextEncoding(const std::string& input, FuzzRandom& random) {
  std::string out = input;
  // May equal the size, which means the end of the text; this also keeps the draw valid for an
  // empty input.
  const std::size_t at = random.below(out.size() + 1);
  switch (random.below(8)) {
    case 0:
      return utf16(input, true, true);
    case 1:
      return utf16(input, false, true);
    case 2:
      // Without a byte order mark, a reader has to tell the encoding from the bytes alone.
      return utf16(input, random.oneIn(2), false);
    case 3:
      return "\xEF\xBB\xBF" + input;
    case 4: {  // cut inside a character
      // Moves on to the next continuation byte (10xxxxxx) and cuts in front of it, so the
      // character before is left incomplete: "a" and E4 BD A0 cut from 0 leave "a" and E4. If no
      // such byte follows, the text stays whole.
      std::size_t cut = at;
      while (cut < out.size() && (static_cast<unsigned char>(out[cut]) & 0xC0) != 0x80) ++cut;
      out.resize(std::min(cut, out.size()));
      return out;
    }
    case 5: {
      // In order: an overlong NUL, a surrogate, a code point past 0x10FFFF, a lone continuation
      // byte, a byte UTF-8 never uses, a UTF-16 mark, and characters missing their last byte. None
      // holds a NUL, so inserting them as C strings is complete.
      static const char* const kInvalid[] = {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xFF", "\xFE\xFF",
                                             "\xE4\xB8", "\xF0\x9F\x98"};
      out.insert(at, kInvalid[random.below(std::size(kInvalid))]);
      return out;
    }
    case 6: {  // double and four-byte sequences of GB18030
      std::string run;
      for (std::size_t n = 1 + random.below(8); n > 0; --n) {
        if (random.oneIn(4)) {
          // Four-byte form: first and third byte 0x81 to 0xFE, second and fourth the digits 0x30
          // to 0x39. A reader that knows only double bytes loses step here.
          run += static_cast<char>(0x81 + random.below(0x7E));
          run += static_cast<char>(0x30 + random.below(10));
          run += static_cast<char>(0x81 + random.below(0x7E));
          run += static_cast<char>(0x30 + random.below(10));
        } else {
          run += static_cast<char>(0x81 + random.below(0x7E));
          // The second byte runs from 0x40 to 0xFE and so includes 0x7F, which the encoding leaves
          // out.
          run += static_cast<char>(0x40 + random.below(0xBF));
        }
      }
      out.insert(at, run);
      return out;
    }
    default: {  // control characters and NUL
      static const char kControls[] = {'\0', '\x01', '\x1b', '\x7f', '\f', '\v', '\x1f'};
      for (std::size_t n = 1 + random.below(6); n > 0; --n) {
        // The form with a count and a character is used because it inserts NUL like any other
        // byte. Each character gets its own position in the text as it has grown so far.
        out.insert(random.below(out.size() + 1), 1, kControls[random.below(std::size(kControls))]);
      }
      return out;
    }
  }
}

}  // namespace corvane_testing
