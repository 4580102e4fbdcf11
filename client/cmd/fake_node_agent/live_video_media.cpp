/*
 * Makes small media files and reads the length and frame size back out of MP4-style ones. Clips
 * run through a GStreamer pipeline into a temporary file, whose bytes are returned and kept per
 * extension and frame count while the process lives. GIFs use no library: each frame is drawn as
 * palette indexes, compressed with LZW and appended behind a header and palette that have to match
 * those indexes. Reading walks nested boxes, and a track's size is recorded once the movie header
 * before it has given a length.
 */
#include "live_video_media.h"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace fake_node_agent {

namespace {

namespace fs = std::filesystem;

// The pipeline text in fakeClipOfLength spells this rate out again as framerate=25/1 and sizes its
// audio buffers by it, so these change together.
constexpr int kClipFps = 25;

std::string mediaLe16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// GIF's variable-width LZW codes, packed from the lowest bit, in sub-blocks of at most 255 bytes.
class GifCodeWriter {
 public:
  // At most 7 bits wait here between calls, so a 12-bit code fits in the 32-bit buffer. For
  // example, 256 in 9 bits emits 0x00 and leaves one set bit; 257 in 9 bits then makes 0x203,
  // emits 0x03 and leaves two bits.
  void put(int code, int size) {
    bits_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += size;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<char>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Pads the last partial byte with zero bits, then cuts the bytes up: 300 of them become a block
  // of 255, a block of 45 and the closing zero length. The writer is empty again afterwards.
  [[nodiscard]] std::string blocks() {
    if (count_ > 0) bytes_.push_back(static_cast<char>(bits_ & 0xFF));
    bits_ = 0;
    count_ = 0;
    std::string out;
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
      out.push_back(static_cast<char>(n));
      out.append(bytes_, at, n);
    }
    out.push_back('\0');
    bytes_.clear();
    return out;
  }

 private:
  std::string bytes_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

// The image data of one frame of 8-bit palette indexes.
std::string gifLzw(const std::vector<std::uint8_t>& pixels) {
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  // Indexed by prefix code times 256 plus the next pixel, so a lookup takes one step; -1 marks a
  // string not seen since the last clear.
  std::vector<std::int16_t> table(4096 * 256, -1);
  GifCodeWriter out;
  int size = 9;
  int next = 258;
  out.put(kClear, size);
  int prefix = pixels.empty() ? 0 : pixels[0];
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const int k = pixels[i];
    const std::size_t key = static_cast<std::size_t>(prefix) * 256 + static_cast<std::size_t>(k);
    if (table[key] >= 0) {
      prefix = table[key];
      continue;
    }
    out.put(prefix, size);
    if (next < 4096) {
      // New strings count from 258. Once 512 is handed out, next is 513 and the following codes
      // take 10 bits instead of 9.
      table[key] = static_cast<std::int16_t>(next++);
      // The reader widens its codes one entry later than this table grows.
      if (next > (1 << size) && size < 12) ++size;
    } else {
      // Twelve bits can name no code past 4095, so a clear code makes reader and writer drop their
      // tables and go back to 9 bits at the same point.
      out.put(kClear, size);
      std::fill(table.begin(), table.end(), -1);
      size = 9;
      next = 258;
    }
    prefix = k;
  }
  out.put(prefix, size);
  out.put(kEnd, size);
  // The leading 8 is the bit depth of the indexes. It fixes the clear code at 256 and the first
  // code width at 9, so it must agree with the constants above.
  return std::string(1, '\x08') + out.blocks();
}

// The picture's colour bars (SMPTE order) and a white block that crosses it once in the stretch.
std::vector<std::uint8_t> gifFrame(int width, int height, int frame, int frames) {
  // Indexes into the 6 x 6 x 6 colour cube: 36 r + 6 g + b.
  static constexpr std::array<std::uint8_t, 7> kBars{36 * 4 + 6 * 4 + 4, 36 * 4 + 6 * 4, 6 * 4 + 4, 6 * 4,
                                                     36 * 4 + 4,         36 * 4,         4};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const int block = std::max(1, width / 12);
  // Runs from 0 in the first frame to width - block in the last: at width 480 the block is 40 wide
  // and ends at 440. A single frame has no span to divide by, so it stays at the left edge.
  const int left = frames > 1 ? (width - block) * frame / (frames - 1) : 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t index = kBars[static_cast<std::size_t>(x * 7 / width)];
      if (y > height * 3 / 4) index = static_cast<std::uint8_t>((x * 6 / width) * 43);  // a grey ramp below
      if (x >= left && x < left + block && y >= height / 3 && y < height / 3 + block) index = 215;
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = index;
    }
  }
  return pixels;
}

std::uint64_t mediaBe(const std::string& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  // Without the unsigned cast, a byte of 0x80 or more would sign-extend and overwrite the higher
  // bytes. The caller has to make sure the bytes are there.
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Calls visit(type, bodyStart, bodyEnd) for each box in [from, to).
template <class Visit>
void mediaBoxes(const std::string& b, std::size_t from, std::size_t to, Visit&& visit) {
  std::size_t at = from;
  while (at + 8 <= to) {
    std::uint64_t size = mediaBe(b, at, 4);
    std::size_t header = 8;
    if (size == 1) {
      if (at + 16 > to) return;
      size = mediaBe(b, at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = to - at;
    }
    // A size smaller than its own header cannot be stepped over, and a box reaching past its
    // parent is cut short; either one ends the walk quietly, keeping what was visited so far.
    if (size < header || at + size > to) return;
    visit(b.substr(at + 4, 4), at + header, static_cast<std::size_t>(at + size));
    at += static_cast<std::size_t>(size);
  }
}

}  // namespace

std::optional<std::string> fakeClipOfLength(const std::string& extension, double seconds) {
  static const std::map<std::string, std::string> muxers{{"mp4", "mp4mux"}, {"m4v", "mp4mux"}, {"mov", "qtmux"},
                                                         {"mkv", "matroskamux"}, {"ts", "mpegtsmux"}, {"flv", "flvmux"}};
  const auto muxer = muxers.find(extension);
  if (muxer == muxers.end()) return std::nullopt;
  // Rounding to whole frames also decides what is shared: 2.0 and 2.01 seconds both give 50 frames
  // and so one cached clip.
  const int frames = std::max(1, static_cast<int>(std::lround(seconds * kClipFps)));
  // One process may make many lengths: each is made once.
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, std::optional<std::string>> made;
  // Held through the pipeline run as well, because the temporary name depends just on process and
  // extension, and two runs at once would write the same file.
  const std::lock_guard guard(lock);
  const auto key = std::make_pair(extension, frames);
  if (const auto found = made.find(key); found != made.end()) return found->second;
  const fs::path file = fs::temp_directory_path() /
                        ("fake_node_agent_clip_" + std::to_string(::getpid()) + "." + extension);
  // 1764 samples are 44100 / 25, so each audio buffer lasts one picture frame and equal buffer
  // counts give sound and picture the same length. The closing "mux." joins the audio branch to
  // the muxer named earlier.
  const std::string description =
      "videotestsrc num-buffers=" + std::to_string(frames) +
      " pattern=smpte ! video/x-raw,width=640,height=360,framerate=25/1 ! videoconvert ! openh264enc ! h264parse ! " +
      muxer->second + " name=mux ! filesink location=\"" + file.string() + "\" audiotestsrc num-buffers=" +
      std::to_string(frames) + " samplesperbuffer=1764 wave=sine freq=440 volume=0.1 ! audio/x-raw,rate=44100,channels=1 ! "
      "audioconvert ! voaacenc ! aacparse ! mux.";
  // A failed run is stored too, so the same length is not tried again in this process.
  return made[key] = fakeRunPipelineInto(description, file);
}

std::optional<std::string> fakeRunPipelineInto(const std::string& description, const fs::path& file) {
  static std::once_flag started;
  std::call_once(started, [] { gst_init(nullptr, nullptr); });
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // gst_parse_launch can return a pipeline and still set an error, so both are tested, and the
  // pipeline is released below in either case.
  bool ok = pipeline != nullptr && error == nullptr;
  if (!ok) std::cerr << "fake node agent: a media pipeline failed: " << (error != nullptr ? error->message : "") << "\n";
  if (error != nullptr) g_error_free(error);
  if (ok) {
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A null message means the two minutes ran out. End of stream matters because a muxer such as
    // mp4mux completes its file there.
    ok = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message != nullptr) gst_message_unref(message);
    gst_object_unref(bus);
    // An element has to be in the NULL state before its last reference goes; this also makes the
    // sink close the file before it is read.
    gst_element_set_state(pipeline, GST_STATE_NULL);
  }
  if (pipeline != nullptr) gst_object_unref(pipeline);
  std::optional<std::string> bytes;
  if (ok) {
    std::ifstream in(file, std::ios::binary);
    bytes = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  fs::remove(file, ec);
  return bytes;
}

std::string fakeAnimatedGif(const FakeGifRequest& request) {
  const int width = std::clamp(request.width, 1, 4096);
  const int height = std::max(1, width * 9 / 16);
  const int fps = std::clamp(request.framesPerSecond, 1, 100);
  const int frames = std::max(1, static_cast<int>(std::lround(request.seconds * fps)));
  std::string out = "GIF89a" + mediaLe16(width) + mediaLe16(height) + "\xF7" + std::string(2, '\0');
  // The first 216 entries are the colour cube that gifFrame indexes, in steps of 51: index 215 is
  // 5, 5, 5 and so 255, 255, 255. The other 40 are black filler up to 256.
  for (int i = 0; i < 256; ++i) {
    const int r = i < 216 ? i / 36 : 0;
    const int g = i < 216 ? (i / 6) % 6 : 0;
    const int b = i < 216 ? i % 6 : 0;
    out += {static_cast<char>(r * 51), static_cast<char>(g * 51), static_cast<char>(b * 51)};
  }
  out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01" + mediaLe16(std::max(0, request.loopCount)) + std::string(1, '\0');
  // GIF delays are whole hundredths of a second: 10 frames a second give 10, 25 give 4, and the
  // upper limit of 100 gives 1.
  const int delay = std::max(1, 100 / fps);
  for (int frame = 0; frame < frames; ++frame) {
    out += "\x21\xF9\x04" + std::string(1, '\0') + mediaLe16(delay) + std::string(2, '\0');
    out += "\x2C" + mediaLe16(0) + mediaLe16(0) + mediaLe16(width) + mediaLe16(height) + std::string(1, '\0');
    out += gifLzw(gifFrame(width, height, frame, frames));
  }
  out += "\x3B";
  return out;
}

std::optional<FakeMediaFacts> fakeIsoMediaFacts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (b.size() < 16 || b.compare(4, 4, "ftyp") != 0) return std::nullopt;
  std::optional<FakeMediaFacts> facts;
  mediaBoxes(b, 0, b.size(), [&](const std::string& type, std::size_t from, std::size_t to) {
    if (type != "moov") return;
    mediaBoxes(b, from, to, [&](const std::string& inner, std::size_t body, std::size_t end) {
      if (inner == "mvhd" && end - body >= 32) {
        const bool wide = b[body] == 1;
        // Version 1 stores its two timestamps in 8 bytes each instead of 4, so the time scale sits
        // at 4 + 16 = 20 rather than 4 + 8 = 12. The longest read ends at byte 32, which is the
        // length checked above.
        const std::size_t scaleAt = body + (wide ? 20 : 12);
        const std::uint64_t scale = mediaBe(b, scaleAt, 4);
        const std::uint64_t length = mediaBe(b, scaleAt + 4, wide ? 8 : 4);
        if (scale > 0) {
          if (!facts) facts = FakeMediaFacts{};
          facts->seconds = static_cast<double>(length) / static_cast<double>(scale);
        }
      } else if (inner == "trak") {
        mediaBoxes(b, body, end, [&](const std::string& part, std::size_t at, std::size_t stop) {
          // The frame size closes the track header, as 16.16 fixed-point numbers.
          if (part != "tkhd" || stop - at < 84 || !facts || facts->width > 0) return;
          // The upper 16 bits are the whole pixels: 0x02800000 is 640. A sound track states zero
          // here and leaves the size open for a later track.
          const int width = static_cast<int>(mediaBe(b, stop - 8, 4) >> 16);
          const int height = static_cast<int>(mediaBe(b, stop - 4, 4) >> 16);
          if (width > 0 && height > 0) {
            facts->width = width;
            facts->height = height;
          }
        });
      }
    });
  });
  return facts;
}

}  // namespace fake_node_agent
