/*
 * Plain value records that hold one conversion's input path, output path and settings; the
 * optional fields start empty, which keeps "not chosen" apart from a number such as 0.
 */
#pragma once

// What the pages ask of the node agent's audio and video conversions.

#include <QString>

#include <optional>

namespace features::convert_tools {

struct AudioConvertParams final {
  QString inputPath;
  QString outputPath;
  QString targetFormat;
  QString audioCodec;
  bool stripMetadata = false;
  std::optional<int> bitrateKbps;
  std::optional<int> sampleRateHz;
  std::optional<int> channels;
  bool normalizeVolume = false;
};

struct VideoConvertParams final {
  QString inputPath;
  QString outputPath;
  QString targetFormat;
  std::optional<int> bitrateKbps;
  std::optional<int> crf;
  bool copyStreams = false;
  bool stripMetadata = false;
};

// Start and duration are fractional seconds, so a clip of 3.2 s can be asked for whole.
struct VideoToGifParams final {
  QString inputPath;
  QString outputPath;
  int fps = 15;
  int width = 480;
  double durationSeconds = 5;
  int colors = 256;
  int loopCount = 0;
  bool optimizePalette = true;
  double startSeconds = 0;
};

}  // namespace features::convert_tools
