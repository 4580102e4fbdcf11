#pragma once

// The arithmetic behind the settings panels: the GIF time range and preview, the audio sample
// rate labels, the ICO size selection and the SVG output size. Pure.

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace features::convert_tools {

// Whole minutes and seconds, each at least two digits: 75.9 → "01:15", 3600 → "60:00".
[[nodiscard]] QString formatTimelineTime(double seconds);

struct TimelineRange final {
  double end = 0;            // start + duration, within 0 … total
  double maxStart = 0;       // total − duration, within 0 … total
  double maxDuration = 1;    // total, within 1 … 30
  int durationDivisions = 1; // whole seconds of maxDuration, within 1 … 29
  double shownStart = 0;     // the start within 0 … maxStart
  double shownDuration = 1;  // the duration within 1 … maxDuration
};
[[nodiscard]] TimelineRange timelineRange(double start, double duration, double total);
// A new duration is taken only while start + it stays within the video.
[[nodiscard]] bool timelineAcceptsDuration(double start, double duration, double total);

struct GifPreview final {
  int seconds = 0;
  int height = 0;   // width × 9 ÷ 16: the preview assumes 16:9
  int frames = 0;
  QString sizeMb;   // width × duration × fps × 0.01, one decimal
};
[[nodiscard]] GifPreview gifPreview(int width, int fps, double durationSeconds);

// 22050 → "22 kHz", below 1000 "<n> Hz".
[[nodiscard]] QString sampleRateLabel(int hz);
// 44100 → "44 kHz" (the preview divides by 1000 always).
[[nodiscard]] QString sampleRatePreview(int hz);

inline const QList<int> kIcoSizesOnOffer{16, 24, 32, 48, 64, 128, 256, 512};
inline const QList<int> kIcoDefaultSizes{16, 32, 48, 64, 128, 256};
// The sizes of "windows", "macos", "web", "all"; empty for another id.
[[nodiscard]] QList<int> icoPresetSizes(const QString& id);
// Adds a size not selected, removes a selected one unless it is the last; insertion order kept.
[[nodiscard]] QList<int> toggleIcoSize(QList<int> selection, int size);
[[nodiscard]] QList<int> sortedSizes(QList<int> sizes);
// min(80, max(16, s ÷ 512 × 80)), and its corner radius (8 from 32 up, else 2).
[[nodiscard]] double icoPreviewSide(int size);
[[nodiscard]] double icoPreviewRadius(int size);

// What the SVG request carries: width × scale and height × scale rounded half away from zero,
// the height 0 while the aspect lock is on.
[[nodiscard]] std::pair<int, int> svgRequestSize(int width, int height, bool lock, double scale);
// "1.0x", "1.5x".
[[nodiscard]] QString scaleLabel(double scale);

}  // namespace features::convert_tools
