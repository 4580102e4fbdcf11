#pragma once

// How an image tool page says where its output went: the page's own success text, the path that
// was written ("已保存到 {path}"), a line for what the output lost (an animation's later frames), and
// the "打开文件夹" action that shows the file in the file manager. One way for every page.

#include "core/feedback/app_feedback.h"
#include "core/state/state.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace features::image_tools {

struct ImageToolSavedNotice final {
  QString title;
  // The page's own text; empty: only where the file went.
  QString message;
  // The file written (a batch: the first one).
  QString path;
  // Lines of what the output lost.
  QStringList notes;
};

// "已保存到 {path}" in the page's language, with the path as the system writes it.
[[nodiscard]] QString imageToolSavedToText(const QWidget* context, const QString& path);
// The "打开文件夹" action on the path (core::feedback::revealInFolder from the widget).
[[nodiscard]] core::feedback::FeedbackAction imageToolRevealAction(const QWidget* context, const QString& path);
// Posts the success through the feedback of the widget's scope (nothing outside one).
void postImageToolSaved(const QWidget* context, const ImageToolSavedNotice& notice);

}  // namespace features::image_tools
