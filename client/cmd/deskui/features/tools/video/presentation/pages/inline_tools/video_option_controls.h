/*
 * Widgets that turn sliders, text fields, chips and segments into typed callbacks for the owner.
 * The callbacks are passed at construction and run synchronously inside the user's action, but not
 * from the constructors themselves. Presets and direct edits of one setting end in the same
 * callback, so the owner needs no distinction between them. The accessors hand out child controls
 * that the widget owns, so their pointers must not outlive it.
 */
#pragma once

// The option controls of the hub's inline tools. Each keeps only its own editing state and reports
// every accepted change to its owner at once; text that fails a control's check stays on screen and
// is not reported, so the owner keeps the last reported value. Initial values are read once.

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QSlider;

namespace features::video_tools {

// An action chip: its label, and a tap runs the action.
class QuickValueChip final : public QPushButton {
  Q_OBJECT

 public:
  // onTap may be empty; it is kept until the chip is destroyed, so whatever it captures must live
  // as long.
  QuickValueChip(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
};

// Volume factor chosen by slider or preset, in slider steps of 0.05.
class VolumeOptions final : public QWidget {
  Q_OBJECT

 public:
  VolumeOptions(double initial, std::function<void(double)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] double volume() const { return volume_; }
  [[nodiscard]] QSlider* slider() const { return slider_; }
  [[nodiscard]] QString badgeText() const;
  // Acts like a preset tap: updates the display and calls onChanged once, even when the volume is
  // unchanged.
  void setVolume(double volume);

 private:
  // Hides QWidget::show() for code that holds a VolumeOptions pointer; the inherited one remains
  // reachable through a QWidget pointer.
  void show(double volume);
  // The exact factor last set, which can lie between two slider steps after setVolume().
  double volume_;
  std::function<void(double)> onChanged_;
  QSlider* slider_ = nullptr;
  QLabel* badge_ = nullptr;
};

class TimePointOptions final : public QWidget {
  Q_OBJECT

 public:
  TimePointOptions(double initialSeconds, std::function<void(double)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_ = nullptr;
};

class ExtractFramesOptions final : public QWidget {
  Q_OBJECT

 public:
  ExtractFramesOptions(int initialFps, QString initialFormat, std::function<void(int)> onFps,
                       std::function<void(const QString&)> onFormat, QWidget* parent = nullptr);
  [[nodiscard]] QSlider* slider() const { return slider_; }
  [[nodiscard]] QPushButton* formatButton(const QString& format) const;

 private:
  int fps_;
  // Lower-case "png" or "jpg" once the user has chosen; compared on each click to drop repeats.
  QString format_;
  QSlider* slider_ = nullptr;
  QLabel* value_ = nullptr;
  QPushButton* png_ = nullptr;
  QPushButton* jpg_ = nullptr;
};

class ThumbnailOptions final : public QWidget {
  Q_OBJECT

 public:
  ThumbnailOptions(double initialSeconds, int initialWidth, int initialHeight, std::function<void(double)> onTime,
                   std::function<void(int)> onWidth, std::function<void(int)> onHeight, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* timeField() const { return time_; }
  [[nodiscard]] QLineEdit* widthField() const { return width_; }
  [[nodiscard]] QLineEdit* heightField() const { return height_; }

 private:
  QLineEdit* time_ = nullptr;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
};

class BitrateOptions final : public QWidget {
  Q_OBJECT

 public:
  BitrateOptions(std::function<void(int)> onVideo, std::function<void(int)> onAudio, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* videoField() const { return video_; }
  [[nodiscard]] QLineEdit* audioField() const { return audio_; }

 private:
  QLineEdit* video_ = nullptr;
  QLineEdit* audio_ = nullptr;
};

// Reports width and height together, with nullopt for a field that holds no whole number.
class ResolutionOptions final : public QWidget {
  Q_OBJECT

 public:
  ResolutionOptions(std::optional<int> initialWidth, std::optional<int> initialHeight,
                    std::function<void(std::optional<int>, std::optional<int>)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* widthField() const { return width_; }
  [[nodiscard]] QLineEdit* heightField() const { return height_; }
  void setSize(int width, int height);

 private:
  void report();
  std::function<void(std::optional<int>, std::optional<int>)> onChanged_;
  QLineEdit* width_ = nullptr;
  QLineEdit* height_ = nullptr;
};

class FrameRateOptions final : public QWidget {
  Q_OBJECT

 public:
  FrameRateOptions(int initialFps, std::function<void(int)> onChanged, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* segment(int fps) const;

 private:
  // The last chosen rate, used to ignore a repeated click; it may start at a rate that has no
  // segment.
  int fps_;
};

}  // namespace features::video_tools
