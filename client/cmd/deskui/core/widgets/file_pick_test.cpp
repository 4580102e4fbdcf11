#include "core/widgets/file_pick.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::widgets {
namespace {

// Qt's dialog as the pickers open it, with the names typed into its field key by key.
struct TypedPick {
  QTemporaryDir dir;
  QFileDialog dialog{nullptr, QStringLiteral("pick"), QString(), QStringLiteral("Images (*.png)")};

  TypedPick() {
    for (const char* name : {"empty.png", "bomb_60000.png", "over_300mp_20000x15001.png", "other.png"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialog.setDirectory(dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.show();
    QTest::qWait(50);
  }
  QLineEdit* field() { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
  void type(const QString& text) {
    field()->setFocus();
    QTest::keyClicks(field(), text);
  }
  // What the list shows selected loses the row of `name`, as when its folder was still loading.
  void unselect(const QString& name) {
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
      if (row.data().toString() == name) list->selectionModel()->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
  }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST(FilePick, EveryTypedNameIsAnsweredWhenTheListDroppedItsRow) {
  TypedPick pick;
  ASSERT_TRUE(pick.field());
  pick.type(QStringLiteral("\"empty.png\" \"bomb_60000.png\" \"over_300mp_20000x15001.png\""));
  pick.unselect(QStringLiteral("bomb_60000.png"));
  ASSERT_EQ(pick.dialog.selectedFiles().size(), 2);  // what Qt alone would answer
  EXPECT_EQ(chosenFiles(pick.dialog),
            (QStringList{pick.path("empty.png"), pick.path("bomb_60000.png"), pick.path("over_300mp_20000x15001.png")}));
}

TEST(FilePick, TypedNamesComeInTheirOrderOnceAndAMissingOneIsKeptForThePageToName) {
  const struct {
    const char* typed;
    QStringList names;
  } cases[] = {
      {"other.png", {"other.png"}},
      {"\"other.png\" \"empty.png\" \"other.png\"", {"other.png", "empty.png"}},
      {"\"gone.png\" \"empty.png\"", {"gone.png", "empty.png"}},
      {"\"empty.png\"   ", {"empty.png"}},
  };
  for (const auto& c : cases) {
    TypedPick pick;
    pick.type(QString::fromUtf8(c.typed));
    QStringList expected;
    for (const QString& name : c.names) expected.append(pick.dir.filePath(name));
    EXPECT_EQ(chosenFiles(pick.dialog), expected) << c.typed;
  }
}


// The picker as the pages open it: a name may hold quotes, a single pick takes one name, and the
// Open button and the line under the list say what the dialog can answer.
struct CheckedPick {
  QTemporaryDir dir;
  FilePickDialog dialog;

  explicit CheckedPick(QFileDialog::FileMode mode)
      : dialog(nullptr, QStringLiteral("pick"), QString(), QString(), mode) {
    for (const char* name : {"say \"hi\".png", "a\" b.png", "b.png", "c.png"}) {
      QFile file(dir.filePath(QString::fromUtf8(name)));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialog.setDirectory(dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QTest::qWait(50);
  }
  void type(const QString& text) {
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, text);
  }
  bool openEnabled() {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->isEnabled();
  }
  QString hint() {
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("file_pick_hint"));
    return label && label->isVisible() ? label->text() : QString();
  }
};

TEST(FilePick, NamesHoldingQuotesAreAnsweredAndWhatCannotBeIsSaid) {
  const struct {
    QFileDialog::FileMode mode;
    const char* typed;
    QStringList names;  // empty: refused
    const char* says;
  } cases[] = {
      {QFileDialog::ExistingFiles, "\"say \"hi\".png\" \"b.png\"", {"say \"hi\".png", "b.png"}, ""},
      {QFileDialog::ExistingFiles, "\"a\" b.png\" \"c.png\"", {"a\" b.png", "c.png"}, ""},
      {QFileDialog::ExistingFiles, "say \"hi\".png", {"say \"hi\".png"}, ""},
      {QFileDialog::ExistingFiles, "\"b.png\" \"gone.png\"", {"b.png", "gone.png"}, ""},
      {QFileDialog::ExistingFile, "gone.png", {}, "gone.png"},
      {QFileDialog::ExistingFile, "\"b.png\" \"c.png\"", {}, "只能选择一个文件"},
      {QFileDialog::ExistingFile, "say \"hi\".png", {"say \"hi\".png"}, ""},
  };
  for (const auto& c : cases) {
    CheckedPick pick(c.mode);
    pick.type(QString::fromUtf8(c.typed));
    QTest::qWait(20);
    if (c.names.isEmpty()) {
      EXPECT_FALSE(pick.openEnabled()) << c.typed;
      EXPECT_TRUE(pick.hint().contains(QString::fromUtf8(c.says))) << c.typed << " " << pick.hint().toStdString();
      pick.dialog.accept();
      EXPECT_TRUE(pick.dialog.isVisible()) << c.typed;
      continue;
    }
    EXPECT_TRUE(pick.openEnabled()) << c.typed;
    EXPECT_TRUE(pick.hint().isEmpty()) << c.typed;
    QStringList expected;
    for (const QString& name : c.names) expected.append(pick.dir.filePath(name));
    EXPECT_EQ(pick.dialog.answer(), expected) << c.typed;
    pick.dialog.accept();
    EXPECT_EQ(pick.dialog.result(), QDialog::Accepted) << c.typed;
  }
}

// A folder with what a picker must not read to draw its list: a pipe, a file whose name tells
// nothing of its kind (Qt's own model opens such a file to guess its type, as it opened the files
// of /proc, where a read may never end) and an empty one, as /proc's files are. The kernel reports
// every open of a file in the folder.
struct HostileFolder {
  QTemporaryDir dir;
  int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);

  HostileFolder() {
    EXPECT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    write("notes", "%PDF-1.4\n");
    write("kmsg", "");
    write("photo.png", "\x89PNG\r\n\x1a\n");
    EXPECT_GE(::inotify_add_watch(events, QFile::encodeName(dir.path()).constData(), IN_OPEN), 0);
  }
  ~HostileFolder() { ::close(events); }
  void write(const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // The files of the folder opened since the last call (the folder's own listing left out).
  QStringList opened() {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(events, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names << QString::fromUtf8(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }
};

TEST(FilePick, APickerListsAFolderByNamesAloneAndRefusesAPipeWithItsReason) {
  HostileFolder folder;
  FilePickDialog dialog(nullptr, QStringLiteral("pick"), folder.dir.path(), QString(), QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_TRUE(model);
  const QModelIndex root = model->index(folder.dir.path());
  // The list as its model fills it, types and all.
  const auto listed = [&] {
    QStringList rows;
    for (int i = 0; i < model->rowCount(root); ++i) {
      rows << model->index(i, 0, root).data().toString() + QLatin1Char('=') + model->index(i, 2, root).data().toString();
    }
    rows.sort();
    return rows;
  };
  const QMimeDatabase types;
  const auto byName = [&](const char* name) {
    return QString::fromLatin1(name) + QLatin1Char('=') +
           types.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension).comment();
  };
  const QStringList expected{byName("kmsg"), byName("notes"), byName("photo.png")};
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == expected; }, 5000)) << listed().join(' ').toStdString();
  QTest::qWait(100);  // what the model still had to ask has been asked
  EXPECT_EQ(folder.opened(), QStringList());

  // A pipe typed by name is refused with its reason, and still nothing is opened.
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_TRUE(field);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("pipe.png"));
  QTest::qWait(50);
  auto* hint = dialog.findChild<QLabel*>(QStringLiteral("file_pick_hint"));
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("不是普通文件"))) << hint->text().toStdString();
  EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->isEnabled());
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(folder.opened(), QStringList());
}

// The folder and save pickers are made the same way: whichever opens, its model guesses by name.
TEST(FilePick, FolderAndSavePickersGuessByNameToo) {
  HostileFolder folder;
  const QFileInfo notes(folder.dir.filePath(QStringLiteral("notes")));
  const QString plain = QMimeDatabase().mimeTypeForFile(QStringLiteral("notes"), QMimeDatabase::MatchExtension).comment();
  const std::function<QString()> pickers[] = {
      [&] { return pickExistingFolder(nullptr, QStringLiteral("folder"), folder.dir.path()); },
      [&] { return pickSaveFile(nullptr, QStringLiteral("save"), folder.dir.filePath(QStringLiteral("out.txt"))); },
      [&] { return pickExistingFile(nullptr, QStringLiteral("open"), folder.dir.path()); },
  };
  for (const auto& pick : pickers) {
    QString seenType;
    QString seenFolder;
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        seenType = dialog->iconProvider() ? dialog->iconProvider()->type(notes) : QString();
        seenFolder = dialog->directory().absolutePath();
        dialog->reject();
      }
    });
    EXPECT_EQ(pick(), QString());
    EXPECT_EQ(seenType, plain);
    EXPECT_EQ(seenFolder, QDir(folder.dir.path()).absolutePath());
  }
  QTest::qWait(100);
  EXPECT_EQ(folder.opened(), QStringList());
}

// A save picker told only a file name opens where the last picker was (else the user's folder),
// with the name proposed: never at the root the dialog is made at.
TEST(FilePick, ASaveProposedByNameAloneOpensWhereTheLastPickerWas) {
  HostileFolder folder;
  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
  });
  (void)pickExistingFolder(nullptr, QStringLiteral("folder"), folder.dir.path());
  QString seenFolder;
  QStringList seenNames;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      seenFolder = dialog->directory().absolutePath();
      seenNames = dialog->selectedFiles();
      dialog->reject();
    }
  });
  EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("save"), QStringLiteral("report_translated.txt")), QString());
  EXPECT_NE(seenFolder, QDir::rootPath());
  EXPECT_EQ(seenFolder, QDir(folder.dir.path()).absolutePath());
  ASSERT_EQ(seenNames.size(), 1);
  EXPECT_EQ(QFileInfo(seenNames.first()).fileName(), QStringLiteral("report_translated.txt"));
}

}  // namespace
}  // namespace core::widgets
