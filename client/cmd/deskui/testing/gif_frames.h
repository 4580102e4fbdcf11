#pragma once

// GIFs of a chosen logical screen and frames, for the checks that read a picture's header and
// frames before any decode: each frame carries one pixel's worth of data, whatever size it claims.

#include <QByteArray>

#include <initializer_list>

namespace deskui_testing {

struct GifFrame final {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
};

inline QByteArray gifWithFrames(int screenWidth, int screenHeight, std::initializer_list<GifFrame> frames) {
  const auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); };
  // A two-colour global table.
  QByteArray gif = "GIF89a" + le16(screenWidth) + le16(screenHeight) + QByteArray::fromHex("800000000000ffffff");
  for (const GifFrame& f : frames) {
    gif += "\x2C" + le16(f.left) + le16(f.top) + le16(f.width) + le16(f.height) + QByteArray(1, '\0') +
           QByteArray::fromHex("0202440100");
  }
  return gif + ";";
}

}  // namespace deskui_testing
