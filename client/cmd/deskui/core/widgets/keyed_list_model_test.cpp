/*
 * Drives the model with whole new lists and watches what a view or a kept index sees. A strict
 * model tester is attached in each test, so an inconsistent row signal stops the run even where no
 * expectation looks at it. Two tests use fixed lists with a real list view; the last feeds random
 * lists and compares the rows and persistent indexes after each one.
 */
#include "core/widgets/keyed_list_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace core::widgets {
namespace {

struct Task {
  QString id;
  int progress = 0;
  // The model compares items with this, so a changed progress under the same id counts as a data
  // change.
  bool operator==(const Task&) const = default;
};

using TaskModel = KeyedListModel<Task>;

TaskModel* makeModel(QObject* parent) {
  return new TaskModel([](const Task& t) { return t.id; },
                       [](const Task& t, int role) -> QVariant {
                         // Task t7 at 40 reads "t7 40%"; the last percent sign has no digit after
                         // it and stays as it is.
                         if (role == Qt::DisplayRole) return QStringLiteral("%1 %2%").arg(t.id).arg(t.progress);
                         return {};
                       },
                       parent);
}

QList<Task> tasks(const QStringList& ids, int progress = 0) {
  QList<Task> out;
  for (const QString& id : ids) out.append({id, progress});
  return out;
}

TEST(KeyedListModel, AProgressEventChangesOneRowAndTheViewKeepsItsPlace) {
  QListView view;
  auto* model = makeModel(&view);
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  view.setModel(model);
  view.resize(200, 120);
  QStringList ids;
  for (int i = 0; i < 200; ++i) ids.append(QStringLiteral("t%1").arg(i));
  auto items = tasks(ids);
  model->setItems(items);
  view.show();
  QApplication::setActiveWindow(&view);
  view.setFocus();
  view.setCurrentIndex(model->index(model->rowOf(QStringLiteral("t120"))));
  // Set after the current row, because making a row current scrolls the view to it.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
  const int scroll = view.verticalScrollBar()->value();

  // The spies start after the first fill, whose insertion would otherwise be counted.
  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  items[7].progress = 40;
  model->setItems(items);
  model->setItems(items);  // the same list again: nothing to say

  // One signal for both calls together: the repeated list adds none.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 7);
  EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 7);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(view.currentIndex().data(TaskModel::KeyRole).toString(), QStringLiteral("t120"));
  EXPECT_EQ(view.verticalScrollBar()->value(), scroll);
  EXPECT_EQ(QApplication::focusWidget(), &view);
}

TEST(KeyedListModel, TheSelectionFollowsItsKeyThroughRemovalsMovesAndInsertions) {
  QListView view;
  auto* model = makeModel(&view);
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  view.setModel(model);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  model->setItems(tasks({"a", "b", "c", "d", "e"}));
  view.selectionModel()->select(model->index(model->rowOf(QStringLiteral("d"))), QItemSelectionModel::Select);
  // NoUpdate moves the current row to b without touching the selection on d, so the two are
  // followed separately.
  view.selectionModel()->setCurrentIndex(model->index(model->rowOf(QStringLiteral("b"))), QItemSelectionModel::NoUpdate);

  // First a and e go, leaving b c d. Then x is inserted at 0, d moves from 3 to 1, c moves from 3
  // to 2, b already fits, and y is inserted at 4.
  model->setItems(tasks({"x", "d", "c", "b", "y"}, 5));

  EXPECT_EQ(model->keys(), QStringList({"x", "d", "c", "b", "y"}));
  const auto selected = view.selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data(TaskModel::KeyRole).toString(), QStringLiteral("d"));
  EXPECT_EQ(view.currentIndex().data(TaskModel::KeyRole).toString(), QStringLiteral("b"));
  EXPECT_EQ(model->item(QStringLiteral("c"))->progress, 5);
  EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("x 5%"));
}

// Random lists (repeated ids among them): the rows always end as given, and an index kept across
// a change still points at the row of its key.
TEST(KeyedListModel, AnyChangeEndsInTheGivenListWithIndexesOnTheirKeys) {
  // The fixed seed gives the same lists on every run, so a failing round can be repeated.
  std::mt19937 random(11);
  auto* model = makeModel(nullptr);
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (int round = 0; round < 300; ++round) {
    QList<Task> next;
    // From 0 to 11 rows drawn from nine ids: empty lists occur, and 10 or more rows must repeat an
    // id.
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) {
      next.append({QString(QChar('a' + static_cast<int>(random() % 9))), static_cast<int>(random() % 3)});
    }
    // Qt shifts persistent indexes along with the row signals and invalidates those whose row is
    // removed.
    QList<QPersistentModelIndex> kept;
    QStringList keptKeys;
    for (int row = 0; row < model->rowCount(); ++row) {
      kept.append(model->index(row));
      keptKeys.append(model->keyAt(row));
    }
    model->setItems(next);
    ASSERT_EQ(model->items(), next) << round;
    for (qsizetype i = 0; i < kept.size(); ++i) {
      if (kept[i].isValid()) {
        EXPECT_EQ(kept[i].data(TaskModel::KeyRole).toString(), keptKeys[i]) << round;
      } else {
        // An index may be lost only when its key is gone; a kept row that was removed and inserted
        // again would fail here.
        EXPECT_EQ(model->rowOf(keptKeys[i]), -1) << round;
      }
    }
  }
  delete model;
}

}  // namespace
}  // namespace core::widgets
