#include "core/widgets/file_pick.h"

#include "core/i18n/i18n_providers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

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

FilePickDialog::FilePickDialog(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                               FileMode mode)
    : QFileDialog(parent, title, folder, filter) {
  setFileMode(mode);
  setAcceptMode(QFileDialog::AcceptOpen);
}

QString FilePickDialog::refusal() const {
  const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr) return {};
  const QDir folder = directory();
  const QStringList names = typedFileNames(field->text(), folder.absolutePath());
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

}  // namespace core::widgets
