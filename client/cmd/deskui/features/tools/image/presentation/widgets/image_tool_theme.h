#pragma once

// Styles that follow the theme even when the view was polished before it reached its themed host
// (a page built, laid out in a scroll area, and only then placed in the shell): the look is applied
// on every theme change as usual and again whenever the view is shown.

#include "core/theme/app_style.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <utility>

namespace features::image_tools {

class ImageToolShowRestyle final : public QObject {
 public:
  ImageToolShowRestyle(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && apply_) {
      apply_();
    }
    return false;
  }

 private:
  std::function<void()> apply_;
};

inline void followImageToolTheme(QWidget* widget, const std::function<void()>& apply) {
  core::theme::onThemeChange(widget, apply);
  new ImageToolShowRestyle(widget, apply);
}

}  // namespace features::image_tools
