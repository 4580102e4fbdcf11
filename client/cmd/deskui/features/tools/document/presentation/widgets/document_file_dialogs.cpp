/*
 * Opens the platform's file, folder and save pickers for the document tools, and turns a cancelled
 * dialog into an empty list or nullopt. Callers reach the pickers through documentFileDialogsFor,
 * which reads the provider from the scope around a widget and falls back to the one native
 * instance when there is no scope. The native pickers hold no state: each call works out its start
 * folder anew from the environment.
 */
#include "features/tools/document/presentation/widgets/document_file_dialogs.h"

#include "core/state/consumer.h"
#include "core/widgets/file_pick.h"
#include "core/widgets/file_type_filter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace features::document_tools {

namespace {

// The demo run's sample documents, where the pickers open first (none outside the demo run).
QString documentStartFolder() {
  // The folder counts only if it exists: with the variable at /s, /s/documents is answered when it
  // is a directory. An unset or empty variable, or a missing folder, gives an empty string.
  const QString samples = qEnvironmentVariable("CORVANE_DEMO_SAMPLES");
  const QString documents = samples.isEmpty() ? QString() : QDir(samples).filePath(QStringLiteral("documents"));
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QString();
}

class NativeDocumentFileDialogs final : public DocumentFileDialogs {
 public:
  QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) override {
    if (multiple) {
      return core::widgets::pickExistingFiles(parent, title, documentStartFolder(), core::widgets::fileTypeFilter(parent, extensions));
    }
    // A cancelled single pick is an empty path. It must become an empty list, not a list holding
    // one empty string, or callers would take it for a chosen file.
    const QString one = core::widgets::pickExistingFile(parent, title, documentStartFolder(), core::widgets::fileTypeFilter(parent, extensions));
    return one.isEmpty() ? QStringList{} : QStringList{one};
  }
  std::optional<QString> pickFolder(QWidget* parent, const QString& title) override {
    const QString folder = core::widgets::pickExistingFolder(parent, title, documentStartFolder());
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
  }
  std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                  const QStringList& extensions, const QString& initialFolder,
                                  bool confirmOverwrite) override {
    // Never the process's working folder: without a folder of its own the dialog starts in the documents folder.
    const QString folder = !initialFolder.isEmpty() ? initialFolder
                           : !documentStartFolder().isEmpty()
                               ? documentStartFolder()
                               : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog takes folder and name as one path: /home/u/docs and a.pdf make it start at
    // /home/u/docs/a.pdf.
    const QString start = folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName);
    // Pages that never overwrite pick a free name themselves; only a Save in place asks.
    const QString path = core::widgets::pickSaveFile(
        parent, title, start, core::widgets::fileTypeFilter(parent, extensions),
        confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
  }
};

}  // namespace

std::shared_ptr<DocumentFileDialogs> nativeDocumentFileDialogs() {
  // Built on the first call and shared by later ones; the class has no fields, so callers cannot
  // disturb one another.
  static const auto dialogs = std::make_shared<NativeDocumentFileDialogs>();
  return dialogs;
}

std::shared_ptr<DocumentFileDialogs> documentFileDialogsFor(const QWidget* widget) {
  if (auto* scope = core::state::findScope(widget)) {
    return scope->read(documentFileDialogsProvider);
  }
  return nativeDocumentFileDialogs();
}

}  // namespace features::document_tools

namespace features::document_tools {

// The Ref goes unused because the value depends on no other provider.
const core::state::Provider<std::shared_ptr<DocumentFileDialogs>> documentFileDialogsProvider(
    [](core::state::Ref&) { return nativeDocumentFileDialogs(); }, {.name = "documentFileDialogsProvider"});

}  // namespace features::document_tools
