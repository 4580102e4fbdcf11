#include "core/widgets/file_pick.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

namespace core::widgets {

namespace {

// As Qt reads the field: the names between quotes, else the whole text as one name.
QStringList typedNames(const QString& text) {
  if (!text.contains(QLatin1Char('"'))) return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
  QStringList names;
  const QStringList pieces = text.split(QLatin1Char('"'));
  for (qsizetype i = 1; i < pieces.size(); i += 2) {
    if (!pieces.at(i).trimmed().isEmpty()) names.append(pieces.at(i));
  }
  return names;
}

}  // namespace

QStringList chosenFiles(const QFileDialog& dialog) {
  const QStringList selected = dialog.selectedFiles();
  // The native dialog has no field of ours to read: its answer is whole.
  const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr || dialog.fileMode() != QFileDialog::ExistingFiles) return selected;
  const QDir folder = dialog.directory();
  QStringList out;
  for (const QString& name : typedNames(field->text())) {
    const QString path = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(name)));
    if (!out.contains(path)) out.append(path);
  }
  for (const QString& path : selected) {
    if (!out.contains(QDir::cleanPath(path))) out.append(path);
  }
  return out;
}

QStringList pickExistingFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return {};
  return chosenFiles(dialog);
}

}  // namespace core::widgets
