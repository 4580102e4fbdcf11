#pragma once

// GIFs of a chosen logical screen and frames, for the checks that read a picture's header and
// frames before any decode. A frame of up to four million pixels carries its whole data (every
// pixel the table's first colour); a larger one, which no decode takes, one pixel's worth.

#include <QByteArray>

#include <initializer_list>

namespace deskui_testing {

struct GifFrame final {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
};

// LZW data of `pixels` zeros at a minimum code size of 2, in sub-blocks with their terminator: a
// clear code before every two pixels keeps every code three bits wide.
inline QByteArray gifZeroPixels(long long pixels) {
  QByteArray packed;
  unsigned buffer = 0;
  int bits = 0;
  const auto put = [&](unsigned code) {
    buffer |= code << bits;
    bits += 3;
    while (bits >= 8) {
      packed.append(char(buffer & 0xFF));
      buffer >>= 8;
      bits -= 8;
    }
  };
  for (long long done = 0; done < pixels; done += 2) {
    put(4);  // clear
    put(0);
    if (done + 1 < pixels) put(0);
  }
  put(5);  // end of information
  if (bits > 0) packed.append(char(buffer & 0xFF));
  QByteArray out(1, '\x02');
  for (qsizetype at = 0; at < packed.size(); at += 255) {
    const QByteArray block = packed.mid(at, 255);
    out += QByteArray(1, char(block.size())) + block;
  }
  return out + QByteArray(1, '\0');
}

inline QByteArray gifWithFrames(int screenWidth, int screenHeight, std::initializer_list<GifFrame> frames) {
  const auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); };
  // A two-colour global table.
  QByteArray gif = "GIF89a" + le16(screenWidth) + le16(screenHeight) + QByteArray::fromHex("800000000000ffffff");
  for (const GifFrame& f : frames) {
    const long long pixels = (long long)(f.width) * f.height;
    gif += "\x2C" + le16(f.left) + le16(f.top) + le16(f.width) + le16(f.height) + QByteArray(1, '\0') +
           (pixels <= 4'000'000 ? gifZeroPixels(pixels) : QByteArray::fromHex("0202440100"));
  }
  return gif + ";";
}

}  // namespace deskui_testing
