#include "core/widgets/file_pick.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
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

}  // namespace
}  // namespace core::widgets
