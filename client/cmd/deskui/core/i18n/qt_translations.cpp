/*
 * Keeps Qt's own texts in the interface's language through two translators and an application-wide
 * event filter. useQtTranslations is the entry point: it installs the dialog watcher once, renews
 * the gap translator, and then swaps the loaded Qt translation if its name has changed. Both
 * translators live in function-local statics, since Qt does not take ownership of an installed
 * translator. File dialogs are handled apart from this: the watcher puts a delegate on the size
 * and date columns, and the delegate asks fileDialogCellText for the wording when a cell is
 * painted.
 */
#include "core/i18n/qt_translations.h"

#include "core/log/log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QStyledItemDelegate>
#include <QTranslator>
#include <QTreeView>

#include <QPointer>

#include <memory>

namespace core::i18n {
namespace {

std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// Qt's texts that the installed translation leaves in English, answered from the app's tables;
// any other text goes on to Qt's translation.
class QtGapTranslator final : public QTranslator {
 public:
  explicit QtGapTranslator(QtTextLookup lookup) : lookup_(std::move(lookup)) {}
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    // A null string tells Qt that this translator has no answer, and the search goes on to the
    // next one. Without the context check, a "Folder" or "Unknown" from any other part of Qt would
    // be answered here too.
    if (!lookup_ || qstrcmp(context, "QAbstractFileIconProvider") != 0) {
      return {};
    }
    struct Gap {
      const char* source;
      const char* key;
      const char* fallback;
    };
    static constexpr Gap kGaps[] = {{"Folder", "common.file_type.folder", "文件夹"},
                                    {"Drive", "common.file_type.drive", "驱动器"},
                                    {"Unknown", "common.file_type.unknown", "未知"}};
    for (const auto& gap : kGaps) {
      if (qstrcmp(source, gap.source) == 0) {
        return lookup_(QString::fromLatin1(gap.key), QString::fromUtf8(gap.fallback));
      }
    }
    return {};
  }
  // The base class reports empty when no file was loaded, and Qt sends no language change event
  // for an empty translator.
  [[nodiscard]] bool isEmpty() const override { return !lookup_; }

 private:
  QtTextLookup lookup_;
};

std::unique_ptr<QtGapTranslator>& installedGaps() {
  static std::unique_ptr<QtGapTranslator> translator;
  return translator;
}

// Rebuilds the translator on every call, so that a new lookup takes effect even if the language
// stays the same. The old one is removed from the application before it is destroyed.
void useGaps(bool wanted, QtTextLookup lookup) {
  auto& gaps = installedGaps();
  if (gaps) {
    QCoreApplication::removeTranslator(gaps.get());
    gaps.reset();
  }
  if (wanted && lookup) {
    gaps = std::make_unique<QtGapTranslator>(std::move(lookup));
    QCoreApplication::installTranslator(gaps.get());
  }
}

// The size and date columns of a file dialog's detail view, worded by fileDialogCellText.
class FileDialogCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base call fills in the model's own text, so it has to come first. Cells for which
    // fileDialogCellText returns nothing keep that text.
    QStyledItemDelegate::initStyleOption(option, index);
    if (const auto text = fileDialogCellText(index)) option->text = *text;
  }
};

// Gives every file dialog's detail view the delegate once, when the dialog first shows.
class FileDialogWatcher final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      // The property marks a dialog as done, so hiding and showing it again does not create
      // further delegates.
      if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog != nullptr && !dialog->property(kDone).toBool()) {
        dialog->setProperty(kDone, true);
        for (auto* view : dialog->findChildren<QTreeView*>()) {
          // A view does not own its delegates, so the view is made the parent to have them deleted
          // with it.
          auto* delegate = new FileDialogCellDelegate(view);
          view->setItemDelegateForColumn(1, delegate);
          view->setItemDelegateForColumn(3, delegate);
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr const char* kDone = "corvane_file_dialog_cells";
};

void watchFileDialogs() {
  // The application owns the watcher. The QPointer turns null when the application is destroyed,
  // so a later application gets a watcher of its own.
  static QPointer<FileDialogWatcher> watcher;
  if (watcher == nullptr && qApp != nullptr) {
    watcher = new FileDialogWatcher(qApp);
    qApp->installEventFilter(watcher);
  }
}

bool traditional(const QLocale& locale) {
  return locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan ||
         locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao;
}

}  // namespace

QString qtTranslationName(const QLocale& locale) {
  if (locale.language() != QLocale::Chinese) {
    return {};
  }
  return traditional(locale) ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
}

std::optional<QString> fileDialogCellText(const QModelIndex& index) {
  const auto* model = qobject_cast<const QFileSystemModel*>(index.model());
  // The cast is also null for an index without a model and for one from a proxy model, so both
  // keep their text.
  if (model == nullptr || (index.column() != 1 && index.column() != 3)) return std::nullopt;
  const QFileInfo info = model->fileInfo(index);
  if (index.column() == 1) {
    // A folder has no size.
    if (!info.isFile()) return std::nullopt;
    return QLocale().formattedDataSize(info.size());
  }
  const QDateTime modified = model->lastModified(index);
  if (!modified.isValid()) return std::nullopt;
  return QLocale().toString(modified, QLocale::ShortFormat);
}

bool useQtTranslations(const QLocale& locale, QtTextLookup lookup) {
  watchFileDialogs();
  auto& current = installed();
  const QString name = qtTranslationName(locale);
  // Runs before the early return below, because the lookup may have changed while the language has
  // not.
  useGaps(!name.isEmpty(), std::move(lookup));
  // The object name holds the name of the loaded translation. It is never empty, so switching to
  // English does not match here and goes on to the removal.
  if (current && current->objectName() == name) {
    return true;
  }
  if (current) {
    QCoreApplication::removeTranslator(current.get());
    current.reset();
  }
  if (name.isEmpty()) {
    return true;
  }
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The former translation is already gone at this point. After a failed load Qt's texts fall back
  // to their source wording, and the next call tries again because nothing is recorded as current.
  if (!translator->load(name, folder)) {
    core::log::Log::w(QStringLiteral("Qt translation %1 not found in %2").arg(name, folder));
    return false;
  }
  translator->setObjectName(name);
  QCoreApplication::installTranslator(translator.get());
  current = std::move(translator);
  return true;
}

}  // namespace core::i18n
