#pragma once

// One tile of a batch tool's input grid: the thumbnail with its format tag, the file's name and
// size, and, while or after the run, its progress, result size and saving, or its failure. The
// thumbnail is decoded off the Qt thread; a newer path drops the older answer.

#include "core/async/lifetime.h"

#include <QFrame>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;

namespace core::widgets {
class ElidedText;
}

namespace features::image_tools {

// "512 B", "1.5 KB", "2.4 MB" (one decimal; no larger unit).
[[nodiscard]] QString formatTileSize(qint64 bytes);
// "512 B", "1.5 KB", "2.38 MB" (two decimals in MB).
[[nodiscard]] QString formatResultBytes(qint64 bytes);
// The whole-number part of (before − after) × 100 ÷ before, exactly; 0 when before is 0.
[[nodiscard]] qint64 savingPercent(qint64 before, qint64 after);
// "-36%" for a saving; "+12%" when the output grew.
[[nodiscard]] QString savingTagText(qint64 before, qint64 after);

class ImageGridPreview final : public QFrame {
  Q_OBJECT

 public:
  struct State {
    QString name;
    QString path;
    qint64 size = 0;
    QString format;
    bool isProcessing = false;
    double progress = 0;  // 0..100
    bool isCompleted = false;
    bool hasError = false;
    std::optional<qint64> resultSize;
    std::function<void()> onRemove;  // none hides the remove button
    // A line under the sizes: why the file failed or what its output will lose; none hides it.
    QString note;
    bool noteIsError = false;  // else a warning
  };
  explicit ImageGridPreview(State state, QWidget* parent = nullptr);

  void setState(State state);
  [[nodiscard]] const State& state() const { return state_; }
  // The decoded thumbnail (null while loading or when the file is missing or unreadable).
  [[nodiscard]] const QImage& thumbnail() const { return thumbnail_; }
  [[nodiscard]] bool showsPlaceholder() const { return thumbnail_.isNull(); }
  [[nodiscard]] bool isLoadingThumbnail() const { return loading_; }

  [[nodiscard]] QSize sizeHint() const override { return {200, 200}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void loadThumbnail();
  void applyState();

  State state_;
  QImage thumbnail_;
  bool loading_ = false;
  int run_ = 0;
  core::async::Lifetime lifetime_;
  core::widgets::ElidedText* name_ = nullptr;
  QLabel* sizes_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* saving_ = nullptr;
  core::widgets::ElidedText* note_ = nullptr;
  QToolButton* remove_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QWidget* info_ = nullptr;
};

}  // namespace features::image_tools
