#pragma once

// The native file and folder pickers of the video pages, behind a provider so that tests answer
// them. Every call blocks in the dialog's own loop and answers nothing on cancel.

#include "core/state/state.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace features::video_tools {

class VideoFileDialogs {
 public:
  virtual ~VideoFileDialogs() = default;
  // Files of the given extensions (lower case, without point); one unless multiple.
  virtual QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                bool multiple) = 0;
  virtual std::optional<QString> pickFolder(QWidget* parent, const QString& title) = 0;
};

[[nodiscard]] std::shared_ptr<VideoFileDialogs> nativeVideoFileDialogs();

extern const core::state::Provider<std::shared_ptr<VideoFileDialogs>> videoFileDialogsProvider;

// The dialogs of the scope around widget, else the native ones.
[[nodiscard]] std::shared_ptr<VideoFileDialogs> videoFileDialogsFor(const QWidget* widget);

}  // namespace features::video_tools
