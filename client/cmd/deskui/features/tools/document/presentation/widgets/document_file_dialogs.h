#pragma once

// The native file and folder pickers of the document tool pages, behind a provider so that tests
// answer them. Every call blocks in the dialog's own loop and answers none (or nothing) on cancel.

#include "core/state/state.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace features::document_tools {

class DocumentFileDialogs {
 public:
  virtual ~DocumentFileDialogs() = default;
  // Files of the given extensions (any file when empty); one unless multiple.
  virtual QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) = 0;
  virtual std::optional<QString> pickFolder(QWidget* parent, const QString& title) = 0;
  virtual std::optional<QString> saveFile(QWidget* parent, const QString& title, const QString& suggestedName,
                                          const QStringList& extensions, const QString& initialFolder,
                                          bool confirmOverwrite = false) = 0;
};

// The platform's dialogs.
[[nodiscard]] std::shared_ptr<DocumentFileDialogs> nativeDocumentFileDialogs();

extern const core::state::Provider<std::shared_ptr<DocumentFileDialogs>> documentFileDialogsProvider;

// The dialogs of the scope around widget, else the native ones.
[[nodiscard]] std::shared_ptr<DocumentFileDialogs> documentFileDialogsFor(const QWidget* widget);

}  // namespace features::document_tools
