#include "core/widgets/file_pick.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace core::widgets
