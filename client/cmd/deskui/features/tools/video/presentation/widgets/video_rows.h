#pragma once

// Two small layout pieces of the video pages' cards: a row whose trailing button moves under the
// row when the card is narrow (the text keeps the width), and a path on one line that elides in
// its middle, so that the file's own name stays in view.

#include <QFrame>
#include <QLabel>
#include <QString>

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
