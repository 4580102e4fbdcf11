#include "features/tools/image/presentation/pages/image_gif/gif_actions.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_gif/gif_encoder.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace features::image_tools {

const QStringList& GifActions::acceptedExtensions() {
  static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("bmp")};
  return extensions;
}

QCoro::Task<std::optional<QStringList>> GifActions::pickFiles(QString dialogTitle) {
  const auto& pickers = imageToolPickers();
  co_return pickers.pickFiles ? pickers.pickFiles(dialogTitle, acceptedExtensions()) : std::nullopt;
}

QCoro::Task<QStringList> GifActions::resolveDroppedPaths(QStringList dropped) {
  co_return co_await core::async::runOnWorker(
      [dropped] { return resolveDroppedImagePathsNow(dropped, acceptedExtensions(), false); });
}

QCoro::Task<QStringList> GifActions::scanFolder(QString folder) {
  co_return co_await core::async::runOnWorker([folder] { return scanImageFolderNow(folder, acceptedExtensions()); });
}

ImageToolItemLoad<GifFrame> GifActions::loadFrameNow(const QString& path, int delayMilliseconds) {
  return listedImageLoad<GifFrame>(path, [&](QSize size) {
    return GifFrame{.path = path,
                    .name = imageToolFileName(path),
                    .width = size.width(),
                    .height = size.height(),
                    .delay = delayMilliseconds};
  });
}

QCoro::Task<ImageToolItemLoad<GifFrame>> GifActions::loadFrame(QString path, int delayMilliseconds) {
  co_return co_await core::async::runOnWorker([path, delayMilliseconds] { return loadFrameNow(path, delayMilliseconds); });
}

QString GifActions::outputFileName(const QString& baseName) {
  // A blank name (or one ending in a separator) would give the hidden file ".gif.gif".
  const QString last = baseName.mid(baseName.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
  return core::file::LiteOutputFileTarget::normalizeFileName(QStringLiteral("gif"), QStringLiteral("animation"),
                                                             last.isEmpty() ? QString() : baseName + ".gif");
}

namespace {

// A frame of at most this many pixels is held as a picture once its rows are in (a resized frame, a
// small picture); a larger one is read from the reader again for each of its encoder's passes.
constexpr qint64 kHeldFramePixels = 16'000'000;

// One frame's rows from the reader: its picture as decoded (turned by its orientation when it is
// resized), stretched to the target nearest-neighbour as resizeNearest does.
class FrameRows final {
 public:
  FrameRows(const QString& path, QByteArray format, bool resize, QSize target)
      : path_(path), format_(std::move(format)), resize_(resize) {
    stream_ = open();
    source_ = stream_->sourceSize();
    size_ = resize ? target : source_;
    alpha_ = stream_->hasAlpha();
  }
  [[nodiscard]] QSize size() const { return size_; }
  [[nodiscard]] bool alpha() const { return alpha_; }
  // The last failure came from the frame's rows, not from what took them (the file written).
  [[nodiscard]] bool failedReading() const { return reading_; }

  // Every row of the frame in turn; the picture is read again for every pass after the first.
  void pass(const std::function<void(const QRgb*)>& eachRow) {
    if (!stream_) {
      reading_ = true;
      stream_ = open();
      reading_ = false;
    }
    std::unique_ptr<ImageRowStream> stream = std::move(stream_);
    std::vector<QRgb> in(static_cast<size_t>(source_.width()));
    const auto read = [&] {
      reading_ = true;
      stream->readRows(reinterpret_cast<uchar*>(in.data()), 0, 1);
      reading_ = false;
    };
    if (size_ == source_) {
      for (int y = 0; y < size_.height(); ++y) {
        read();
        eachRow(in.data());
      }
      return;
    }
    std::vector<int> xs(static_cast<size_t>(size_.width()));
    for (int x = 0; x < size_.width(); ++x) {
      xs[static_cast<size_t>(x)] = static_cast<int>(static_cast<qint64>(x) * source_.width() / size_.width());
    }
    std::vector<QRgb> out(static_cast<size_t>(size_.width()));
    int done = 0;
    for (int y = 0; y < size_.height(); ++y) {
      const int wanted = static_cast<int>(static_cast<qint64>(y) * source_.height() / size_.height());
      for (; done <= wanted; ++done) read();
      for (int x = 0; x < size_.width(); ++x) out[static_cast<size_t>(x)] = in[static_cast<size_t>(xs[static_cast<size_t>(x)])];
      eachRow(out.data());
    }
  }

 private:
  [[nodiscard]] std::unique_ptr<ImageRowStream> open() const {
    return ImageRowStream::openPicture(openImageFile(path_), format_, path_, resize_);
  }

  QString path_;
  QByteArray format_;
  bool resize_;
  std::unique_ptr<ImageRowStream> stream_;
  QSize source_;
  QSize size_;
  bool alpha_ = false;
  bool reading_ = false;
};

}  // namespace

QString GifActions::createGifNow(const GifCreateRequest& request) {
  const QString output = QDir(request.outputFolder).filePath(outputFileName(request.outputBaseName));
  // The file is written as the frames are encoded: nothing of it, nor of any frame, is held whole.
  return core::file::SafeOutputFile::writeWith(output, [&](QIODevice& file) {
    AnimatedGifEncoder encoder(loopCountToWrite(request.loop, request.loopCount),
                               [&file](const QByteArray& bytes) { writeImageOutput(file, bytes); });
    const QSize target(std::max(1, request.targetWidth), std::max(1, request.targetHeight));
    int index = 0;
    for (const GifFrame& frame : request.frames) {
      ++index;
      // A frame counts when it decoded whole: one that does not stops the run with its number and
      // its cause, never a shorter animation called a success. One over the cap or the memory
      // bound says so itself.
      const auto unreadable = [&] {
        return ImagePartUnreadableError(frame.path, QStringLiteral("image_tools.gif.frame_unreadable"),
                                        QString::fromUtf8("第 {index} 帧无法读取：{cause}"), index, std::current_exception());
      };
      std::optional<FrameRows> rows;
      try {
        const core::file::PictureSource source = openImageFile(frame.path);
        const ImageHeader header = readImageHeader(source, frame.path);
        if (header.tooLarge()) throw ImageTooLargeError(frame.path, header.canvas, kMaxImagePixels);
        rows.emplace(frame.path, header.format, request.resize, target);
      } catch (const ImageTooLargeError&) {
        throw;
      } catch (const ImageToolError&) {
        throw unreadable();
      } catch (const core::file::LocalFileError&) {
        throw unreadable();
      }
      const QSize size = rows->size();
      const int delay = delayHundredths(frame.delay);
      if (qint64(size.width()) * size.height() <= kHeldFramePixels) {
        QImage image = newWorkingImage(size.width(), size.height(), rows->alpha());
        int y = 0;
        try {
          rows->pass([&](const QRgb* row) { std::memcpy(image.scanLine(y++), row, size_t(size.width()) * 4); });
        } catch (const ImageToolError&) {
          throw unreadable();
        } catch (const core::file::LocalFileError&) {
          throw unreadable();
        }
        encoder.addFrame(image, delay);
        continue;
      }
      // A large frame is read again for each of its encoder's passes.
      try {
        encoder.addFrame(size, rows->alpha(), [&](const std::function<void(const QRgb*)>& eachRow) { rows->pass(eachRow); },
                         delay);
      } catch (const ImageTooLargeError&) {
        throw;
      } catch (const ImageToolError&) {
        if (!rows->failedReading()) throw;
        throw unreadable();
      } catch (const core::file::LocalFileError&) {
        if (!rows->failedReading()) throw;
        throw unreadable();
      }
    }
    if (encoder.frameCount() == 0) {
      throw ImageToolError(ImageToolErrorKind::state, request.encodingFailedMessage);
    }
    (void)encoder.finish();
  });
}

QCoro::Task<QString> GifActions::createGif(GifCreateRequest request) {
  co_return co_await core::async::runOnWorker([request = std::move(request)] { return createGifNow(request); });
}

}  // namespace features::image_tools
