#pragma once

// Small layout pieces of the video pages' cards: a row whose trailing button moves under the row
// when the card is narrow (the text keeps the width), a path on one line that elides in its
// middle, so that the file's own name stays in view, and a watch of a widget's width that lets a
// layout change its arrangement in place.

#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace features::video_tools {

class VideoTrailingRow final : public QFrame {
 public:
  // The trailing widget stands at the row's end from `wideFrom` px of width on.
  explicit VideoTrailingRow(int wideFrom, QWidget* parent = nullptr);
  [[nodiscard]] QHBoxLayout* row() const { return row_; }
  void setTrailing(QWidget* trailing);
  [[nodiscard]] bool trailingBeside() const { return wide_.value_or(true); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place(bool wide);

  int wideFrom_;
  QVBoxLayout* column_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QHBoxLayout* under_ = nullptr;
  QWidget* trailing_ = nullptr;
  std::optional<bool> wide_;
};

// Calls back with the watched widget's width now and on every resize; ends with its owner.
class VideoWidthWatch final : public QObject {
 public:
  VideoWidthWatch(QObject* owner, QWidget* watched, std::function<void(int)> onWidth);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(int)> onWidth_;
};

class VideoPathLabel final : public QLabel {
 public:
  explicit VideoPathLabel(const QString& path, QWidget* parent = nullptr);
  void setPath(const QString& path);
  [[nodiscard]] const QString& path() const { return path_; }
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();

  QString path_;
};

}  // namespace features::video_tools
