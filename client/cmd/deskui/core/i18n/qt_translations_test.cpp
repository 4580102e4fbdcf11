/*
 * Checks Qt's texts as a user would see them, by switching the interface language and asking Qt
 * for known strings, file dialog cells and delegates. The translators and the default locale are
 * shared by the whole process, so each test ends by switching back to English. The expected
 * Chinese and Taiwanese wordings come from the Qt translations installed on the machine, which the
 * tests therefore need.
 */
#include "core/i18n/qt_translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <gtest/gtest.h>

#include <optional>

namespace core::i18n {
namespace {

QString cancelText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

TEST(QtTranslations, QtsOwnTextsFollowTheInterfaceLanguage) {
  EXPECT_EQ(qtTranslationName(QLocale(QLocale::Chinese, QLocale::China)), "qtbase_zh_CN");
  EXPECT_EQ(qtTranslationName(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)),
            "qtbase_zh_TW");
  EXPECT_TRUE(qtTranslationName(QLocale(QLocale::English, QLocale::UnitedStates)).isEmpty());

  // Each call replaces the translation set by the one before. The last step selects English, which
  // installs none, so the source text "Cancel" comes back unchanged.
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
  EXPECT_EQ(cancelText(), QStringLiteral("取消"));
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("開啟(&O)"));
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

// The file dialog's type column said "Folder" in Chinese: the system's translation lacks it.
TEST(QtTranslations, TextsTheSystemTranslationLacksComeFromTheAppsTables) {
  const auto folder = [] { return QCoreApplication::translate("QAbstractFileIconProvider", "Folder"); };
  // Only the folder key is known to these tables. "Drive" is therefore answered by the fallback
  // text that the translator passes along with its key.
  const QtTextLookup tables = [](const QString& key, const QString& fallback) {
    return key == QLatin1String("common.file_type.folder") ? QStringLiteral("文件夹") : fallback;
  };
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::Chinese, QLocale::China), tables));
  EXPECT_EQ(folder(), QStringLiteral("文件夹"));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("驱动器"));
  EXPECT_EQ(cancelText(), QStringLiteral("取消"));
  // The lookup is passed again, but English has no Qt translation and so gets no gap translator:
  // "Folder" stays as Qt wrote it.
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates), tables));
  EXPECT_EQ(folder(), QStringLiteral("Folder"));
}

// A Chinese window's file dialog said "74 bytes" and "28 Dec 2026": Qt's file model words sizes
// and dates in the system's language, not the interface's.
TEST(QtTranslations, AFileDialogWordsSizesAndDatesInTheInterfacesLanguage) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(74, 'x'));
  file.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  // Holds the default locale as it was, to be put back at the end. fileDialogCellText formats with
  // the default locale, so that has to be Chinese before any cell is read.
  const QLocale before;
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QLocale::setDefault(chinese);
  ASSERT_TRUE(useQtTranslations(chinese));
  QFileSystemModel model;
  const QModelIndex root = model.setRootPath(dir.path());
  // The model reads the folder on a thread of its own: slow on a loaded machine.
  QElapsedTimer waited;
  waited.start();
  // Two rows are expected, notes.txt and sub. Events must be processed while waiting, as the model
  // takes in what its thread has read through the event loop. After 20 seconds the check below
  // fails instead of hanging.
  while (model.rowCount(root) < 2 && waited.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  ASSERT_EQ(model.rowCount(root), 2);
  const QModelIndex notes = model.index(dir.filePath(QStringLiteral("notes.txt")));
  const QModelIndex sub = model.index(dir.filePath(QStringLiteral("sub")));
  const struct {
    const char* what;
    QModelIndex index;
    std::optional<QString> expected;
  } cells[] = {
      {"a file's size", notes.siblingAtColumn(1), chinese.formattedDataSize(74)},
      {"a file's date", notes.siblingAtColumn(3), chinese.toString(model.lastModified(notes), QLocale::ShortFormat)},
      {"a folder's size", sub.siblingAtColumn(1), std::nullopt},
      {"a name", notes, std::nullopt},
  };
  // Both columns of a file are reworded, while a folder's size and the name column return nothing
  // and so keep Qt's text.
  for (const auto& cell : cells) {
    EXPECT_EQ(fileDialogCellText(cell.index), cell.expected) << cell.what;
  }
  EXPECT_NE(fileDialogCellText(notes.siblingAtColumn(1)), QStringLiteral("74 bytes"));
  // Every file dialog shown takes the words.
  QFileDialog dialog(nullptr, QString(), dir.path());
  // Only Qt's own dialog is built from widgets; a native one would give no tree view to inspect.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  QCoreApplication::processEvents();
  const auto views = dialog.findChildren<QTreeView*>();
  ASSERT_FALSE(views.isEmpty());
  // A view returns null for a column that was given no delegate, so non-null shows that the
  // watcher handled the dialog's Show event.
  for (auto* view : views) {
    EXPECT_NE(view->itemDelegateForColumn(1), nullptr);
    EXPECT_NE(view->itemDelegateForColumn(3), nullptr);
  }
  dialog.hide();
  QLocale::setDefault(before);
  ASSERT_TRUE(useQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
}

}  // namespace
}  // namespace core::i18n
