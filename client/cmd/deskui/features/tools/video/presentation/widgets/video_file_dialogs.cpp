#include "features/tools/video/presentation/widgets/video_file_dialogs.h"

#include "core/state/consumer.h"
#include "core/widgets/file_pick.h"
#include "core/widgets/file_type_filter.h"

#include <QFileDialog>

namespace features::video_tools {

namespace {

class NativeVideoFileDialogs final : public VideoFileDialogs {
 public:
  QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) override {
    if (multiple) return core::widgets::pickExistingFiles(parent, title, {}, core::widgets::fileTypeFilter(parent, extensions));
    const QString one = core::widgets::pickExistingFile(parent, title, {}, core::widgets::fileTypeFilter(parent, extensions));
    return one.isEmpty() ? QStringList{} : QStringList{one};
  }
  std::optional<QString> pickFolder(QWidget* parent, const QString& title) override {
    const QString folder = core::widgets::pickExistingFolder(parent, title);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
  }
};

}  // namespace

std::shared_ptr<VideoFileDialogs> nativeVideoFileDialogs() {
  static const auto dialogs = std::make_shared<NativeVideoFileDialogs>();
  return dialogs;
}

std::shared_ptr<VideoFileDialogs> videoFileDialogsFor(const QWidget* widget) {
  if (auto* scope = core::state::findScope(widget)) return scope->read(videoFileDialogsProvider);
  return nativeVideoFileDialogs();
}

}  // namespace features::video_tools

namespace features::video_tools {

const core::state::Provider<std::shared_ptr<VideoFileDialogs>> videoFileDialogsProvider(
    [](core::state::Ref&) { return nativeVideoFileDialogs(); }, {.name = "videoFileDialogsProvider"});

}  // namespace features::video_tools
