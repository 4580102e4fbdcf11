/*
 * Routes file and folder requests either to the core pickers or to prepared answers, behind one
 * interface. Callers get an implementation from convertFileDialogsFor, which asks the provider of
 * the surrounding scope and falls back to one shared native object.
 */
#include "features/tools/convert/presentation/widgets/convert_file_dialogs.h"

#include "core/state/consumer.h"
#include "core/widgets/file_pick.h"
#include "core/widgets/file_type_filter.h"

#include <QFileDialog>

namespace features::convert_tools {

namespace {

class NativeConvertFileDialogs final : public ConvertFileDialogs {
 public:
  QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) override {
    if (multiple) return core::widgets::pickExistingFiles(parent, title, {}, core::widgets::fileTypeFilter(parent, extensions));
    const QString one = core::widgets::pickExistingFile(parent, title, {}, core::widgets::fileTypeFilter(parent, extensions));
    // A cancelled pick arrives as an empty path and must become an empty list, not a list holding
    // one empty string.
    return one.isEmpty() ? QStringList{} : QStringList{one};
  }
  std::optional<QString> pickFolder(QWidget* parent, const QString& title) override {
    const QString folder = core::widgets::pickExistingFolder(parent, title);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
  }
};

}  // namespace

std::shared_ptr<ConvertFileDialogs> nativeConvertFileDialogs() {
  // Created on the first call and shared by all later ones; the class holds no state.
  static const auto dialogs = std::make_shared<NativeConvertFileDialogs>();
  return dialogs;
}

std::shared_ptr<ConvertFileDialogs> convertFileDialogsFor(const QWidget* widget) {
  if (auto* scope = core::state::findScope(widget)) return scope->read(convertFileDialogsProvider);
  return nativeConvertFileDialogs();
}

QStringList ScriptedConvertFileDialogs::openFiles(QWidget*, const QString&, const QStringList& extensions, bool multiple) {
  // The request is recorded even when no answer is queued.
  askedExtensions.append(extensions);
  askedMultiple.append(multiple);
  return fileAnswers.isEmpty() ? QStringList{} : fileAnswers.takeFirst();
}

std::optional<QString> ScriptedConvertFileDialogs::pickFolder(QWidget*, const QString&) {
  // A queued nullopt plays a cancelled dialog, like an empty queue.
  return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

}  // namespace features::convert_tools

namespace features::convert_tools {

const core::state::Provider<std::shared_ptr<ConvertFileDialogs>> convertFileDialogsProvider(
    [](core::state::Ref&) { return nativeConvertFileDialogs(); }, {.name = "convertFileDialogsProvider"});

}  // namespace features::convert_tools
