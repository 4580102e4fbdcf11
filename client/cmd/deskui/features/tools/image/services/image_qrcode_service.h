#pragma once

// Reads the text of one QR code from an image file. Never raises: every outcome is a result with
// a message the page shows. The decode runs on a worker thread, and a picture whose header names
// more pixels than the one cap of every picture tool is refused before anything is decoded.

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <exception>
#include <optional>

namespace features::image_tools {

struct ImageQRCodeDecodeResult final {
  bool success = false;
  std::optional<QString> content;       // trimmed; present exactly on success
  std::optional<QString> errorMessage;  // present on failure
  // The failure behind the message when there was one (a file that cannot be read, a picture too
  // large): the page shows it in its own language.
  std::exception_ptr error;

  [[nodiscard]] static ImageQRCodeDecodeResult ok(QString text) { return {true, std::move(text), std::nullopt, nullptr}; }
  [[nodiscard]] static ImageQRCodeDecodeResult failure(QString message) {
    return {false, std::nullopt, std::move(message), nullptr};
  }
};

class ImageQRCodeService final {
 public:
  static ImageQRCodeService& instance();

  // The second attempt on the picture doubled by nearest neighbour runs only while the doubled
  // picture stays within this many pixels: beyond it a photo is large enough that doubling
  // finds nothing new, and the copy would take hundreds of megabytes.
  static constexpr qint64 kMaxRetryPixels = 40'000'000;

  [[nodiscard]] QCoro::Task<ImageQRCodeDecodeResult> decodeFile(QString path) const;
  [[nodiscard]] ImageQRCodeDecodeResult decodeFileNow(const QString& path) const;
  // The decoder's text of a decoded picture (first attempt, then the doubled one); none when no
  // QR code is found.
  [[nodiscard]] std::optional<QString> decodeImage(const QImage& image) const;

 private:
  ImageQRCodeService() = default;
};

}  // namespace features::image_tools
