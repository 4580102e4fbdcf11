#pragma once

// Media whose facts follow the job that asked for it, so that what a demo page shows after a run
// (a trimmed length, a GIF's size against its video) is what the run produced: a clip of the
// test picture and tone of a given length, an animated GIF of a given stretch, width and frame
// rate, and the length and frame size an MP4 or QuickTime file's own header states.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace fake_node_agent {

// `seconds` of the demo clip's picture and tone (640 x 360 at 25 frames a second, at least one
// frame) in the container the extension names; none for a container the fake does not make.
[[nodiscard]] std::optional<std::string> fakeClipOfLength(const std::string& extension, double seconds);

struct FakeGifRequest {
  int width = 480;          // the height follows at 16:9
  int framesPerSecond = 10;
  double seconds = 5;       // at least one frame
  int loopCount = 0;        // 0: endless
};
// An animated GIF89a of colour bars with a moving block, one frame per 1/fps of the stretch.
[[nodiscard]] std::string fakeAnimatedGif(const FakeGifRequest& request);

// Runs a GStreamer pipeline that writes `file` to its end (two minutes at most); the file's bytes,
// none when it failed. The file is removed either way.
[[nodiscard]] std::optional<std::string> fakeRunPipelineInto(const std::string& description, const std::filesystem::path& file);

struct FakeMediaFacts {
  double seconds = 0;
  int width = 0;   // 0 when no track states a frame size
  int height = 0;
};
// The length (movie header) and frame size (first visual track) an ISO media file states; none
// for a file that is no such file.
[[nodiscard]] std::optional<FakeMediaFacts> fakeIsoMediaFacts(const std::string& path);

}  // namespace fake_node_agent
