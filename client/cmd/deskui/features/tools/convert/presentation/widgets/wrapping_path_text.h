#pragma once

// A path shown as selectable text that wraps wherever a line is full, without a character added:
// a copy gives exactly the path (a path has no spaces to wrap at). Its height follows its width;
// its font is the theme's body text in a fixed-width face.

#include <QTextEdit>

namespace features::convert_tools {

class WrappingPathText final : public QTextEdit {
  Q_OBJECT

 public:
  explicit WrappingPathText(QWidget* parent = nullptr);
  void setPath(const QString& path);
  [[nodiscard]] QString path() const { return path_; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 private:
  void fill();
  void fitHeight();

  QString path_;
};

}  // namespace features::convert_tools
