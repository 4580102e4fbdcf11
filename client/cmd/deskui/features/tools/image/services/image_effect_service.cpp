#include "features/tools/image/services/image_effect_service.h"

#include "core/async/worker.h"
#include "core/file/safe_output_file.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/services/encoding/image_output_encoder.h"
#include "features/tools/image/services/encoding/image_row_output.h"
#include "features/tools/image/services/image_input_rows.h"
#include "features/tools/image/services/image_bands.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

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

void computeStageRows(const EffectRowStage& stage, const EffectInputRows& input, const WritableRows& output, int y0,
                      int y1) {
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

// The chain over a whole picture: every stage keeps its own picture and how far it got; asking for
// rows of the last stage computes exactly the rows of every earlier one that they read.
class EffectChainRun final {
 public:
  EffectChainRun(QImage source, RowProgress* arriving, const ImageEffectSettings& settings)
      : source_(std::move(source)), arriving_(arriving), chain_(settings),
        stages_(ImageEffectService::spatialStages(settings, source_.size(), source_.hasAlphaChannel())) {
    const size_t kept = stages_.size();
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
    computeStageRows(stage, EffectInputRows(input), rows_[static_cast<size_t>(index)], done, end);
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

void EffectRowWindow::append(const uchar* first, qsizetype stride, int count) {
  for (int i = 0; i < count; ++i) {
    const auto* row = reinterpret_cast<const QRgb*>(first + stride * i);
    rows_.emplace_back(row, row + width_);
  }
}

void EffectRowWindow::dropBelow(int y) {
  while (lo_ < y && !rows_.empty()) {
    rows_.pop_front();
    ++lo_;
  }
}

EffectInputRows::EffectInputRows(const QImage& image) : image_(&image), width_(image.width()), height_(image.height()) {}

EffectInputRows::EffectInputRows(const EffectRowWindow& window)
    : window_(&window), width_(window.width()), height_(window.height()) {}

const QRgb* EffectInputRows::row(int y) const {
  return image_ != nullptr ? reinterpret_cast<const QRgb*>(image_->constScanLine(y)) : window_->row(y);
}

namespace {

// The whole chain over rows as they arrive, top to bottom: the colour stages on each arriving row,
// then every spatial stage computing the rows its input already allows, each stage holding only the
// rows of its input it will still read. The last stage's rows go to the sink in order: the same
// pixels as the chain over the whole picture, which is never held.
class EffectRowChain final {
 public:
  EffectRowChain(const ImageEffectSettings& settings, QSize size, bool alpha)
      : chain_(settings), stages_(ImageEffectService::spatialStages(settings, size, alpha)) {
    windows_.emplace_back(size.width(), size.height());
    for (size_t k = 0; k + 1 < stages_.size(); ++k) {
      windows_.emplace_back(stages_[k].size.width(), stages_[k].size.height());
    }
    done_.assign(stages_.size(), 0);
  }

  // The next count source rows, in order.
  void add(int count, uchar* first, qsizetype stride, const ImageRowsSink& sink) {
    const int width = windows_.front().width();
    if (!chain_.isNeutral()) {
      parallelFor((count + 7) / 8, [&](int chunk) {
        for (int y = chunk * 8; y < std::min(count, chunk * 8 + 8); ++y) {
          chain_.applyRow(reinterpret_cast<QRgb*>(first + stride * y), width);
        }
      });
    }
    if (stages_.empty()) {
      sink(first, stride, count);
      return;
    }
    windows_.front().append(first, stride, count);
    advance(sink);
  }

 private:
  void advance(const ImageRowsSink& sink) {
    for (size_t k = 0; k < stages_.size(); ++k) {
      const EffectRowStage& stage = stages_[k];
      EffectRowWindow& in = windows_[k];
      const int outHeight = stage.size.height();
      int end = done_[k];
      if (in.hi() >= in.height()) {
        end = outHeight;
      } else {
        while (end < outHeight && stage.inputRowsFor(end + 1) <= in.hi()) ++end;
      }
      const int width = stage.size.width();
      for (int first = done_[k]; first < end; first += kEffectBandRows) {
        const int count = std::min(kEffectBandRows, end - first);
        band_.resize(static_cast<size_t>(width) * static_cast<size_t>(count));
        auto* pixels = reinterpret_cast<uchar*>(band_.data());
        const qsizetype stride = qsizetype(width) * 4;
        computeStageRows(stage, EffectInputRows(in), WritableRows(pixels, stride, first), first, first + count);
        if (k + 1 == stages_.size()) {
          sink(pixels, stride, count);
        } else {
          windows_[k + 1].append(pixels, stride, count);
        }
      }
      done_[k] = end;
      in.dropBelow(end >= outHeight ? in.height() : stage.firstInputRowFor(end));
    }
  }

  EffectPointChain chain_;
  std::vector<EffectRowStage> stages_;
  std::vector<EffectRowWindow> windows_;  // each stage's input
  std::vector<int> done_;                 // each stage's output rows made
  std::vector<QRgb> band_;
};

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
    // An empty output path means beside the input, never a bare ".jpg" in the working folder.
    const std::optional<QString> output =
        settings.outputPath.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(settings.outputPath);
    // Each band is read, coloured, passed through the spatial stages and written as it goes, for
    // every format in and out, so App never holds the picture nor its file: each stage keeps only
    // the rows it will still read.
    ImageInputRows rows(input, settings.inputPath);
    const std::vector<EffectRowStage> stages = spatialStages(settings, rows.size(), rows.alpha());
    const QSize size = stages.empty() ? rows.size() : stages.back().size;
    const bool alpha = stages.empty() ? rows.alpha() : stages.back().alpha;
    const ImageEncodingChoice choice = ImageOutputEncoder::choose(settings.inputPath, output, 90);
    const ImageRowsPass pass = [&](const ImageRowsSink& sink) {
      EffectRowChain chain(settings, rows.size(), rows.alpha());
      rows.pass(kEffectBandRows, [&](int, int count, uchar* first, qsizetype stride) {
        chain.add(count, first, stride, sink);
        return true;
      });
    };
    const QString written = core::file::SafeOutputFile::writeWith(
        EncodedImageOutput{{}, choice.extension}.resolvePath(settings.suffix, settings.inputPath, output),
        [&](QIODevice& file) { (void)writeImageRows(file, rowOutputOf(choice), size, alpha, pass); });
    ImageEffectResult result;
    result.success = true;
    result.outputPath = written;
    return result;
  } catch (...) {
    return imageToolFailedResult<ImageEffectResult>(std::current_exception());
  }
}

}  // namespace features::image_tools
