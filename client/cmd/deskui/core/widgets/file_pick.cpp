#include "core/widgets/file_pick.h"

#include "core/i18n/i18n_providers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeDatabase>
#include <QShowEvent>

#include <filesystem>
#include <memory>
#include <system_error>

namespace core::widgets {

namespace {

bool isBoundary(const QString& text, qsizetype at) { return at >= text.size() || text.at(at).isSpace(); }

// Keeps the Open button where this dialog puts it, whatever Qt's own check decided last.
class OpenButtonGuard final : public QObject {
 public:
  OpenButtonGuard(QPushButton* button, std::function<bool()> enabled, QObject* parent)
      : QObject(parent), button_(button), enabled_(std::move(enabled)) {
    button_->installEventFilter(this);
  }
  void apply() {
    if (applying_) return;
    applying_ = true;
    button_->setEnabled(enabled_());
    applying_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == button_ && event->type() == QEvent::EnabledChange && !applying_) apply();
    return false;
  }

 private:
  QPushButton* button_;
  std::function<bool()> enabled_;
  bool applying_ = false;
};

QString pickText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Types and icons from the name alone, for the dialog's model (which asks on its own thread and,
// for a typed path, on the window's): the base provider reads a file to tell its type.
class NameOnlyFileIconProvider final : public QFileIconProvider {
 public:
  NameOnlyFileIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return icon(Folder);
    if (!info.isFile()) return icon(File);
    const QMimeType type = byName(info);
    QIcon themed = QIcon::fromTheme(type.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(type.genericIconName());
    return themed.isNull() ? icon(File) : themed;
  }
  QString type(const QFileInfo& info) const override {
    // Folders, links and special files are told from their metadata; only files were read.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType type = byName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
  }

 private:
  [[nodiscard]] QMimeType byName(const QFileInfo& info) const {
    return types_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
  QMimeDatabase types_;
};

// The one provider of every dialog: a dialog's model may still ask while the dialog goes.
QFileIconProvider* nameOnlyIconProvider() {
  static auto* provider = new NameOnlyFileIconProvider;
  return provider;
}

// A pipe, a socket or a device (links followed): nothing a picker hands to a page.
bool isSpecialFile(const QString& path) {
  std::error_code error;
  const auto status = std::filesystem::status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  if (error) return false;
  const auto type = status.type();
  return type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory &&
         type != std::filesystem::file_type::not_found;
}

}  // namespace

QStringList typedFileNames(const QString& text, const QString& folder) {
  if (text.trimmed().isEmpty()) return {};
  // Qt writes one chosen name bare and several between quotes.
  if (!text.trimmed().startsWith(QLatin1Char('"'))) return {text};
  const QDir dir(folder);
  const auto exists = [&](const QString& name) {
    return !folder.isEmpty() && !name.isEmpty() && QFileInfo::exists(dir.absoluteFilePath(name));
  };
  QStringList names;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && text.at(i).isSpace()) ++i;
    if (i >= n) break;
    if (text.at(i) != QLatin1Char('"')) {
      qsizetype end = i;
      while (end < n && !text.at(end).isSpace()) ++end;
      names.append(text.mid(i, end - i));
      i = end;
      continue;
    }
    const qsizetype start = i + 1;
    qsizetype close = -1;
    qsizetype first = -1;
    for (qsizetype j = start; j < n; ++j) {
      if (text.at(j) != QLatin1Char('"') || !isBoundary(text, j + 1)) continue;
      if (first < 0) first = j;
      if (exists(text.mid(start, j - start))) {
        close = j;
        break;
      }
    }
    if (close < 0) close = first;
    const QString name = close < 0 ? text.mid(start) : text.mid(start, close - start);
    if (!name.trimmed().isEmpty()) names.append(name);
    if (close < 0) break;
    i = close + 1;
  }
  return names;
}

QStringList chosenFiles(const QFileDialog& dialog) {
  const QStringList selected = dialog.selectedFiles();
  // The native dialog has no field of ours to read: its answer is whole.
  const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr) return selected;
  const QDir folder = dialog.directory();
  QStringList out;
  for (const QString& name : typedFileNames(field->text(), folder.absolutePath())) {
    const QString path = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(name)));
    if (!out.contains(path)) out.append(path);
  }
  // The field names what the list selected (a click writes the rows' names into it), and what the
  // list kept from earlier keystrokes is no choice; it answers only when nothing is typed.
  if (out.isEmpty()) out = selected;
  return dialog.fileMode() == QFileDialog::ExistingFile ? out.mid(0, 1) : out;
}

// The folder the last accepted picker was in, where the next one without a folder of its own opens.
QString& lastPickedFolder() {
  static QString folder;
  return folder;
}

void prepareFileDialog(QFileDialog& dialog, const QString& start) {
  dialog.setIconProvider(nameOnlyIconProvider());
  dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
  // Pipes, sockets and devices stay out of the list (QDir::System), whatever a caller set.
  dialog.setFilter(dialog.filter() & ~QDir::System);
  QObject::connect(&dialog, &QDialog::accepted, &dialog,
                   [&dialog] { lastPickedFolder() = dialog.directory().absolutePath(); });
  const QFileInfo proposed(start);
  // Without a folder of its own a picker opens where the last one was, else in the user's folder:
  // never at the root it was made at, nor in whatever folder App was started from.
  const QString& last = lastPickedFolder();
  const QString fallback = !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
  if (start.isEmpty() || proposed.isDir()) {
    dialog.setDirectory(!start.isEmpty() ? start : fallback);
    return;
  }
  dialog.setDirectory(proposed.path() != QStringLiteral(".") ? proposed.absolutePath() : fallback);
  dialog.selectFile(proposed.fileName());
}

QFileDialog* newFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
  // Made at the root, which holds folders: the model reads nothing before the provider is in.
  auto* dialog = new QFileDialog(parent, title, QDir::rootPath(), filter);
  prepareFileDialog(*dialog, start);
  return dialog;
}

FilePickDialog::FilePickDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                               FileMode mode)
    // Made at the root, which holds folders: the model reads nothing before the provider is in.
    : QFileDialog(parent, title, QDir::rootPath(), filter) {
  setFileMode(mode);
  setAcceptMode(QFileDialog::AcceptOpen);
  prepareFileDialog(*this, folder);
}

QString FilePickDialog::refusal() const {
  const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr) return {};
  const QDir folder = directory();
  const QStringList names = typedFileNames(field->text(), folder.absolutePath());
  for (const QString& name : names) {
    if (isSpecialFile(folder.absoluteFilePath(QDir::fromNativeSeparators(name)))) {
      return pickText(this, "file_pick.special_file", "“{name}”不是普通文件（管道、设备或套接字），不能打开：请选择一个普通文件。",
                      {{QStringLiteral("name"), name}});
    }
  }
  if (fileMode() == ExistingFile && names.size() > 1) {
    return pickText(this, "file_pick.one_file_only", "这里只能选择一个文件：请只选中或输入一个文件名。");
  }
  // Several names answer what exists and leave a missing one for the page to name; one name is
  // the file itself.
  if (fileMode() != ExistingFile) return {};
  for (const QString& name : names) {
    if (!QFileInfo::exists(folder.absoluteFilePath(QDir::fromNativeSeparators(name)))) {
      return pickText(this, "file_pick.not_found", "找不到文件“{name}”：请检查文件名，或在列表中选中它。",
                      {{QStringLiteral("name"), name}});
    }
  }
  return {};
}

QStringList FilePickDialog::answer() const { return chosenFiles(*this); }

void FilePickDialog::accept() {
  const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr) {
    QFileDialog::accept();
    return;
  }
  if (const QString why = refusal(); !why.isEmpty()) {
    follow();
    return;
  }
  const QStringList chosen = answer();
  // A folder typed or chosen alone is opened, as Qt's own dialog does.
  if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir()) {
    setDirectory(chosen.first());
    findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
    return;
  }
  if (chosen.isEmpty()) return;
  // Qt's own accept reads the field again its way; the answer here is already whole.
  QDialog::accept();
}

void FilePickDialog::follow() {
  const QString why = refusal();
  if (hint_ == nullptr) {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid == nullptr) return;
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("file_pick_hint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    grid->addWidget(hint_, grid->rowCount(), 0, 1, grid->columnCount());
  }
  hint_->setText(why);
  hint_->setVisible(!why.isEmpty());
  hint_->setAccessibleName(why);
}

void FilePickDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  // Qt makes its own widgets when it shows them; ours follow them from then on.
  if (guard_ != nullptr) return;
  auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
  if (field == nullptr || open == nullptr) return;
  auto* guard = new OpenButtonGuard(
      open,
      [this] {
        const auto* f = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        return f != nullptr && !f->text().trimmed().isEmpty() ? refusal().isEmpty() : !selectedFiles().isEmpty();
      },
      this);
  guard_ = guard;
  connect(field, &QLineEdit::textChanged, this, [this, guard] {
    guard->apply();
    follow();
  });
  connect(this, &QFileDialog::directoryEntered, this, [this, guard] {
    guard->apply();
    follow();
  });
  guard->apply();
  follow();
}

QStringList pickExistingFiles(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  FilePickDialog dialog(parent, title, folder, filter, QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.answer();
}

QString pickExistingFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
  FilePickDialog dialog(parent, title, folder, filter, QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.answer().value(0);
}

QString pickExistingFolder(QWidget* parent, const QString& title, const QString& folder) {
  std::unique_ptr<QFileDialog> dialog(newFileDialog(parent, title, folder));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles().value(0);
}

QString pickSaveFile(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                     QFileDialog::Options options) {
  std::unique_ptr<QFileDialog> dialog(newFileDialog(parent, title, start, filter));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOptions(dialog->options() | options);
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles().value(0);
}

}  // namespace core::widgets
