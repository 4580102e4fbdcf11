#include "features/tools/image/services/image_effect_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <atomic>
#include <thread>

namespace features::image_tools {

QString filterTypeText(FilterType type) {
  static const char* const names[] = {"none", "vintage", "sepia", "noir", "fade", "chrome", "instant", "mono", "tonal"};
  return QStringLiteral("FilterType.") + QLatin1String(names[static_cast<int>(type)]);
}

QString blurTypeText(BlurType type) {
  static const char* const names[] = {"gaussian", "motion", "radial"};
  return QStringLiteral("BlurType.") + QLatin1String(names[static_cast<int>(type)]);
}

ImageEffectResult ImageEffectResult::failure(const QString& message) {
  ImageEffectResult result;
  result.errorMessage = message;
  return result;
}

const ImageEffectService& ImageEffectService::instance() {
  static const ImageEffectService service;
  return service;
}

int ImageEffectService::blurRadiusFor(int blurAmount) {
  return static_cast<int>(std::clamp<long long>(roundHalfAway(blurAmount / 5.0), 1, 20));
}

namespace {

// Rows a band of the chain takes: small enough that the stages overlap, large enough for the
// pixel threads to share.
constexpr int kEffectBandRows = 64;

// The colour stages in place on rows of a picture of our own.
void applyPointRows(const EffectPointChain& chain, QImage& image, int y0, int y1) {
  if (y0 >= y1) {
    return;
  }
  const WritableRows rows(image);
  const int width = image.width();
  const int chunks = (y1 - y0 + 7) / 8;
  parallelFor(chunks, [&](int chunk) {
    const int end = std::min(y1, y0 + (chunk + 1) * 8);
    for (int y = y0 + chunk * 8; y < end; ++y) {
      chain.applyRow(rows.row(y), width);
    }
  });
}

void computeStageRows(const EffectRowStage& stage, const QImage& input, const WritableRows& output, int y0, int y1) {
  if (y0 >= y1) {
    return;
  }
  const int rowsPerChunk = std::max(1, static_cast<int>((1 << 16) / std::max(1, stage.size.width())));
  const int chunks = (y1 - y0 + rowsPerChunk - 1) / rowsPerChunk;
  parallelFor(chunks, [&](int chunk) {
    const int begin = y0 + chunk * rowsPerChunk;
    stage.computeRows(input, output, begin, std::min(y1, begin + rowsPerChunk));
  });
}

// The chain over a picture that arrives row by row: every stage keeps its own picture and how far
// it got; asking for rows of the last stage computes exactly the rows of every earlier one that
// they read.
class EffectChainRun final {
 public:
  // With direct, the last stage keeps no picture: its rows go straight to writeResultRows' buffer.
  EffectChainRun(QImage source, RowProgress* arriving, const ImageEffectSettings& settings, bool direct = false)
      : source_(std::move(source)), arriving_(arriving), chain_(settings),
        stages_(ImageEffectService::spatialStages(settings, source_.size(), source_.hasAlphaChannel())) {
    const size_t kept = direct && !stages_.empty() ? stages_.size() - 1 : stages_.size();
    // A first stage that works row by row writes over the source, which nothing reads after it.
    firstInPlace_ = kept > 0 && stages_[0].rowLocal && stages_[0].size == source_.size() &&
                    stages_[0].alpha == source_.hasAlphaChannel();
    for (size_t i = 0; i < kept; ++i) {
      const EffectRowStage& stage = stages_[i];
      if (i == 0 && firstInPlace_) {
        outputs_.emplace_back();
        rows_.emplace_back(source_);  // detaches a source shared with the caller first
      } else {
        outputs_.push_back(newWorkingImage(stage.size.width(), stage.size.height(), stage.alpha));
        rows_.emplace_back(outputs_.back());
      }
      done_.push_back(0);
    }
  }

  [[nodiscard]] const QImage& result() const { return outputs_.empty() ? source_ : outputOf(outputs_.size() - 1); }
  [[nodiscard]] const EffectRowStage& lastStage() const { return stages_.back(); }

  // Rows first .. first + rows − 1 of the last stage into the caller's buffer, bands in order.
  void writeResultRows(int first, int rows, uchar* pixels, qsizetype stride) {
    const int last = static_cast<int>(stages_.size()) - 1;
    const EffectRowStage& stage = stages_.back();
    ensureStage(last - 1, stage.inputRowsFor(first + rows));
    const QImage& input = last == 0 ? source_ : outputOf(static_cast<size_t>(last - 1));
    computeStageRows(stage, input, WritableRows(pixels, stride, first), first, first + rows);
  }

  // Makes rows 0 .. end − 1 of the result ready.
  void ensure(int end) { ensureStage(static_cast<int>(stages_.size()) - 1, end); }

 private:
  void ensureStage(int index, int end) {
    if (index < 0) {
      ensureSource(end);
      return;
    }
    auto& done = done_[static_cast<size_t>(index)];
    if (done >= end) {
      return;
    }
    const EffectRowStage& stage = stages_[static_cast<size_t>(index)];
    ensureStage(index - 1, stage.inputRowsFor(end));
    const QImage& input = index == 0 ? source_ : outputOf(static_cast<size_t>(index - 1));
    computeStageRows(stage, input, rows_[static_cast<size_t>(index)], done, end);
    done = end;
  }

  [[nodiscard]] const QImage& outputOf(size_t index) const {
    return index == 0 && firstInPlace_ ? source_ : outputs_[index];
  }

  void ensureSource(int end) {
    if (pointDone_ >= end) {
      return;
    }
    if (arriving_ != nullptr) {
      arriving_->waitFor(end);
    }
    if (!chain_.isNeutral()) {
      applyPointRows(chain_, source_, pointDone_, end);
    }
    pointDone_ = end;
  }

  QImage source_;
  RowProgress* arriving_;
  EffectPointChain chain_;
  std::vector<EffectRowStage> stages_;
  std::vector<QImage> outputs_;
  std::vector<WritableRows> rows_;
  std::vector<int> done_;
  int pointDone_ = 0;
  bool firstInPlace_ = false;
};

}  // namespace

namespace {

// Bands of the result, in order, to the encoder the choice names.
EncodedImageOutput encodeBands(const ImageEncodingChoice& choice, QSize size, bool alpha, const BandFn& produce) {
  if (choice.format == ImageEncodingChoice::Format::jpeg) {
    JpegRowEncoder encoder(size.width(), size.height(), choice.quality);
    pipeBands(size.height(), size.width(), kEffectBandRows, produce,
              [&](int, int rows, uchar* pixels, qsizetype stride) { encoder.writeRows(pixels, stride, rows); });
    return {encoder.finish(), choice.extension};
  }
  PngRowEncoder encoder(size.width(), size.height(), alpha, choice.pngLevel);
  pipeBands(size.height(), size.width(), kEffectBandRows, produce,
            [&](int, int rows, uchar* pixels, qsizetype stride) { encoder.writeRows(pixels, stride, rows); });
  return {encoder.finish(), choice.extension};
}

// A JPEG input written as JPEG or PNG: decoding, the chain and encoding run at once, band by band
// (the decoder ahead on a thread of its own, the encoder behind on another). None where the input
// or output takes the whole-picture road.
std::optional<EncodedImageOutput> encodeEffectsStreaming(const core::file::PictureSource& input, const ImageEffectSettings& settings,
                                                         const std::optional<QString>& output) {
  const ImageEncodingChoice choice = ImageOutputEncoder::choose(settings.inputPath, output, 90);
  if (choice.format != ImageEncodingChoice::Format::jpeg && choice.format != ImageEncodingChoice::Format::png) {
    return std::nullopt;
  }
  auto decoder = ImageRowStream::openJpeg(input);
  if (!decoder) {
    return std::nullopt;
  }
  QImage source = newWorkingImage(decoder->sourceSize().width(), decoder->sourceSize().height(), false);
  const WritableRows sourceRows(source);
  const int height = source.height();
  RowProgress arriving;
  // The run owns the only reference to the picture, so writing through sourceRows never detaches.
  EffectChainRun run(std::move(source), &arriving, settings, true);
  std::atomic<bool> stop{false};
  bool unreadable = false;
  std::thread reader([&] {
    try {
      for (int y = 0; y < height && !stop; y += 16) {
        const int count = std::min(16, height - y);
        decoder->readRows(reinterpret_cast<uchar*>(sourceRows.row(y)), sourceRows.stride, count);
        arriving.publish(y + count);
      }
    } catch (const ImageReadInterruptedError&) {
      arriving.fail(std::current_exception());
    } catch (const ImageToolError&) {
      unreadable = true;
      arriving.fail(std::current_exception());
    } catch (...) {
      arriving.fail(std::current_exception());
    }
  });
  std::optional<EncodedImageOutput> encoded;
  std::exception_ptr failure;
  try {
    const EffectRowStage& last = run.lastStage();
    encoded = encodeBands(choice, last.size, last.alpha, [&](int first, int rows, uchar* pixels, qsizetype stride) {
      run.writeResultRows(first, rows, pixels, stride);
    });
  } catch (...) {
    failure = std::current_exception();
    stop = true;
  }
  reader.join();
  if (unreadable) {
    return std::nullopt;  // the whole-picture road reports it as the toolkit would
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  return encoded;
}

}  // namespace

QImage ImageEffectService::processed(QImage decoded, const ImageEffectSettings& s) {
  // Worked on in place when the caller handed the picture over; one the caller still holds is
  // copied by the first write (a picture at the cap takes gigabytes a copy).
  const auto format = decoded.format();
  QImage source = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ? std::move(decoded)
                                                                                    : workingImageOf(std::move(decoded));
  EffectChainRun run(std::move(source), nullptr, s);
  run.ensure(run.result().height());
  return run.result();
}

QCoro::Task<ImageEffectResult> ImageEffectService::applyEffects(ImageEffectSettings settings) const {
  co_return co_await core::async::runOnWorker(
      [settings = std::move(settings)] { return instance().applyEffectsNow(settings); });
}

ImageEffectResult ImageEffectService::applyEffectsNow(const ImageEffectSettings& settings) const {
  try {
    if (!imageInputExists(settings.inputPath)) {
      return imageToolFailedResult<ImageEffectResult>(inputMissingError(settings.inputPath));
    }
    const core::file::PictureSource input = openImageFile(settings.inputPath);
    const ImageHeader header = readImageHeader(input, settings.inputPath);
    // An empty output path means beside the input, never a bare ".jpg" in the working folder.
    const std::optional<QString> output =
        settings.outputPath.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(settings.outputPath);
    if (ImageEffectService::spatialStages(settings, header.size, header.alpha).empty()) {
      // Colour stages alone: each band is read, coloured and written as it passes, for every format
      // in and out, so App never holds the picture nor its file.
      ImageInputRows rows(input, settings.inputPath);
      const EffectPointChain chain(settings);
      const int width = rows.size().width();
      const ImageEncodingChoice choice = ImageOutputEncoder::choose(settings.inputPath, output, 90);
      const auto colour = [&](int, int count, uchar* first, qsizetype stride) {
        if (chain.isNeutral()) return;
        parallelFor((count + 7) / 8, [&](int chunk) {
          for (int y = chunk * 8; y < std::min(count, chunk * 8 + 8); ++y) {
            chain.applyRow(reinterpret_cast<QRgb*>(first + stride * y), width);
          }
        });
      };
      const QString written = core::file::SafeOutputFile::writeWith(
          EncodedImageOutput{{}, choice.extension}.resolvePath(settings.suffix, settings.inputPath, output),
          [&](QIODevice& file) {
            (void)writeImageRows(file, rowOutputOf(choice), rows.size(), rows.alpha(), editedRowsPass(rows, colour));
          });
      ImageEffectResult result;
      result.success = true;
      result.outputPath = written;
      return result;
    }
    std::optional<EncodedImageOutput> encoded;
    if (header.format == "jpeg" && !header.tooLarge()) {
      encoded = encodeEffectsStreaming(input, settings, output);
    }
    if (!encoded) {
      encoded = ImageOutputEncoder::encode(processed(decodeImageBytes(input, settings.inputPath), settings),
                                           settings.inputPath, output, 90);
    }
    const QString written = core::file::SafeOutputFile::writeBytes(
        encoded->resolvePath(settings.suffix, settings.inputPath, output), encoded->bytes);
    ImageEffectResult result;
    result.success = true;
    result.outputPath = written;
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageEffectResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
