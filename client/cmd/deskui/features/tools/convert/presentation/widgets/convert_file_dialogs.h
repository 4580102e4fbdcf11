#pragma once

// The native file and folder pickers of the conversion pages, behind a provider so that tests
// and renders answer them. Each call blocks in the dialog's own loop; cancel answers nothing.

#include "core/state/state.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QWidget;

namespace features::convert_tools {

class ConvertFileDialogs {
 public:
  virtual ~ConvertFileDialogs() = default;
  // Files of the extensions (any file when empty); one unless multiple.
  virtual QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) = 0;
  virtual std::optional<QString> pickFolder(QWidget* parent, const QString& title) = 0;
};

[[nodiscard]] std::shared_ptr<ConvertFileDialogs> nativeConvertFileDialogs();

extern const core::state::Provider<std::shared_ptr<ConvertFileDialogs>> convertFileDialogsProvider;

// The dialogs of the scope around widget, else the native ones.
[[nodiscard]] std::shared_ptr<ConvertFileDialogs> convertFileDialogsFor(const QWidget* widget);

// Answers from queues, for tests and renders: each call takes the next answer (nothing when empty).
class ScriptedConvertFileDialogs final : public ConvertFileDialogs {
 public:
  QStringList openFiles(QWidget*, const QString&, const QStringList& extensions, bool multiple) override;
  std::optional<QString> pickFolder(QWidget*, const QString&) override;

  QList<QStringList> fileAnswers;
  QList<std::optional<QString>> folderAnswers;
  QList<QStringList> askedExtensions;
  QList<bool> askedMultiple;
};

}  // namespace features::convert_tools
