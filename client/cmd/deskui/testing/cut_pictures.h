#pragma once

// Pictures cut short as a copy or download that stopped leaves them, for the tests of the one
// completeness check and of the places that take pictures in.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace deskui_testing {

// Pixels no encoder squeezes much, so that every part of the file holds rows (the same for a seed).
inline QImage noisePicture(int width, int height, quint32 seed = 7) {
  QImage image(width, height, QImage::Format_RGB32);
  quint32 state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, 0xff000000u | (state >> 8));
    }
  }
  return image;
}

// Encoded by the toolkit's writer ("JPEG", "PNG", ...).
inline QByteArray encodedPicture(const QImage& image, const char* format, int quality = 90) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return out;
}

// The first 60 % of a file; `closed`: given the JPEG end marker a repair tool or a careless writer
// adds, so that its structure looks whole and only the decoder tells what is missing.
inline QByteArray cutShort(const QByteArray& bytes, bool closed = false) {
  return bytes.left(bytes.size() * 6 / 10) + (closed ? QByteArray::fromHex("ffd9") : QByteArray());
}

}  // namespace deskui_testing
