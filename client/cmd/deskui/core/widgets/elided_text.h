#pragma once

// Text on at most a number of lines, the last one cut with an ellipsis; its height
// follows its width. The colour is read from the theme at paint time, so it follows
// theme changes without a restyle.

#include "core/theme/app_style.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace core::widgets {

class ElidedText final : public QWidget {
  Q_OBJECT

 public:
  using ColorOf = std::function<QColor(const QWidget*)>;

  explicit ElidedText(const QString& text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  [[nodiscard]] QString text() const { return text_; }
  // 0 for no limit.
  void setMaxLines(int lines);
  void setTextRole(core::theme::TextRole role);
  void setColorOf(ColorOf colorOf);
  void setAlignment(Qt::Alignment alignment);
  // Multiplies the font's natural line height (1.0 keeps it).
  void setLineHeight(double factor);
  // Lines factor × the font's pixel size apart, as a type scale states line heights, but never
  // closer than the font's natural line height.
  void setLineHeightOfFontSize(double factor);
  [[nodiscard]] int lineCountForWidth(int width) const;
  // The text does not show whole at the current size: its last line is cut, or the widget is
  // shorter than its lines.
  [[nodiscard]] bool isElided() const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Laid {
    QStringList lines;
    int height = 0;
    bool elided = false;
  };
  [[nodiscard]] Laid layoutFor(int width) const;
  [[nodiscard]] double lineStep() const;

  QString text_;
  int maxLines_ = 0;
  ColorOf colorOf_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  double lineHeight_ = 1.0;
  double lineHeightOfSize_ = 0;
};

}  // namespace core::widgets
