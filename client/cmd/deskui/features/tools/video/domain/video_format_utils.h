#pragma once

// The text forms of durations and sizes that the video pages show.

#include <QString>

#include <chrono>
#include <cstdint>

namespace features::video_tools {

using VideoDuration = std::chrono::microseconds;

// "05:07" under an hour, else "01:02:05" (hours keep all their digits); fractions are dropped.
[[nodiscard]] QString formatDuration(VideoDuration duration);
// "1m 5s" under an hour, else "1h 2m 5s".
[[nodiscard]] QString formatDurationCompact(VideoDuration duration);
// Units of 1024: "512 B", "1.5 KB", "117.7 MB", "1.00 GB" (no larger unit).
[[nodiscard]] QString formatFileSize(std::int64_t bytes);

[[nodiscard]] inline VideoDuration videoSeconds(double seconds) {
  return VideoDuration(static_cast<std::int64_t>(seconds * 1'000'000.0));
}

}  // namespace features::video_tools
