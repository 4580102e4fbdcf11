/*
 * Checks that keyed rows survive updates as the same widgets, mostly in a real scroll area and
 * once in a wrap layout. ListHost builds the layout, counts the rows made and lets pending events
 * settle after each sync. The tests then compare widget pointers, layout order, focus and the
 * number of rows made with what they were before the sync.
 */
#include "core/widgets/keyed_rows.h"

#include "core/widgets/wrap_layout.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

struct Entry {
  QString key;
  QString status;
};

// A row with a status that changes and a field the user types into.
class EntryRow final : public QWidget {
 public:
  explicit EntryRow(QWidget* parent = nullptr) : QWidget(parent), status(new QLabel(this)), field(new QLineEdit(this)) {
    auto* row = new QHBoxLayout(this);
    row->addWidget(status);
    row->addWidget(field);
    // Thirty rows of at least 40 pixels need 1200 or more in an area 200 high, which puts the
    // scroll value of 400 used below well within range.
    setMinimumHeight(40);
  }
  // Hides QWidget::show() by name. The counter tells how often a sync showed this row, kept or
  // new.
  void show(const Entry& e) {
    ++shown;
    status->setText(e.status);
    // The key travels as the field's object name, so that order() can read it back from the
    // layout.
    field->setObjectName(e.key);
  }
  QLabel* status;
  QLineEdit* field;
  int shown = 0;
};

QList<Entry> entries(const QStringList& keys, const QString& status = QStringLiteral("waiting")) {
  QList<Entry> out;
  for (const QString& key : keys) out.append({key, status});
  return out;
}

// Rows under a header and above a stretch, in a scroll area shorter than they are.
struct ListHost {
  // column() runs while rows is being initialised and sets content, layout and header. That works
  // because rows is the last member: declared earlier, the nullptr initialisers of those three
  // would run afterwards and wipe them. The header is in the layout by then, so the rows start at
  // place 1.
  ListHost() : rows(column()) {
    area.resize(300, 200);
    area.setWidgetResizable(true);
    area.setWidget(content);
    area.show();
    // Without an active window, setFocus() on a field would not show up in
    // QApplication::focusWidget().
    QApplication::setActiveWindow(&area);
  }
  QVBoxLayout* column() {
    content = new QWidget;
    layout = new QVBoxLayout(content);
    header = new QLabel(QStringLiteral("header"), content);
    layout->addWidget(header);
    return layout;
  }
  int made = 0;
  bool sync(const QList<Entry>& items) {
    const bool changed = rows.sync(items, [](const Entry& e) { return e.key; },
                                   [this](const Entry&) {
                                     ++made;
                                     return new EntryRow;
                                   },
                                   [](EntryRow& row, const Entry& e) { row.show(e); });
    // Added after the first sync only, so every later sync has to insert its rows before an item
    // that already follows them.
    if (!stretched) {
      layout->addStretch(1);
      stretched = true;
    }
    // Handling one round of events can post further ones, such as layout requests, hence several
    // rounds.
    for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();  // shown and laid out
    return changed;
  }
  QStringList order() const {
    QStringList out;
    for (int i = 0; i < layout->count(); ++i) {
      // The header fails the cast and the stretch has no widget, so only rows are listed.
      if (auto* row = dynamic_cast<EntryRow*>(layout->itemAt(i)->widget())) out.append(row->field->objectName());
    }
    return out;
  }
  QScrollArea area;
  QWidget* content = nullptr;
  QVBoxLayout* layout = nullptr;
  QLabel* header = nullptr;
  bool stretched = false;
  KeyedRowList<EntryRow> rows;
};

QStringList numbered(int n) {
  QStringList keys;
  for (int i = 0; i < n; ++i) keys.append(QStringLiteral("k%1").arg(i));
  return keys;
}

TEST(KeyedRows, AnUpdateKeepsTheRowsTheirFocusTypedTextScrollAndAccessibleObjects) {
  ListHost host;
  host.sync(entries(numbered(30)));
  EntryRow* row = host.rows.row(QStringLiteral("k12"));
  ASSERT_NE(row, nullptr);
  row->field->setFocus();
  QTest::keyClicks(row->field, QStringLiteral("typed"));
  host.area.verticalScrollBar()->setValue(400);
  ASSERT_EQ(host.area.verticalScrollBar()->value(), 400);
  const auto accessibleId = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(row->field));

  for (int event = 0; event < 5; ++event) {
    // The status differs each time but the keys do not, so sync() reports no change while still
    // showing the new text.
    EXPECT_FALSE(host.sync(entries(numbered(30), QStringLiteral("at %1").arg(event))));
  }

  EXPECT_EQ(host.rows.row(QStringLiteral("k12")), row);
  EXPECT_EQ(row->status->text(), QStringLiteral("at 4"));
  // One show from the first sync and one from each of the five updates.
  EXPECT_EQ(row->shown, 6);
  EXPECT_EQ(QApplication::focusWidget(), row->field);
  EXPECT_EQ(row->field->text(), QStringLiteral("typed"));
  EXPECT_EQ(host.area.verticalScrollBar()->value(), 400);
  EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(row->field)), accessibleId);
  EXPECT_EQ(host.made, 30);
}

TEST(KeyedRows, RowsMoveAndGoOnlyWhenTheirKeyGoes) {
  struct Case {
    QStringList before;
    QStringList after;
  };
  // In turn: a move, a removal and an arrival at once; a reversal; emptying the list; filling an
  // empty one; the first row going to the end; arrivals around and between kept rows.
  const QList<Case> cases = {
      {{"a", "b", "c", "d"}, {"d", "a", "c", "e"}},
      {{"a", "b", "c"}, {"c", "b", "a"}},
      {{"a", "b", "c"}, {}},
      {{}, {"x", "y"}},
      {{"a", "b", "c", "d", "e"}, {"b", "c", "d", "e", "a"}},
      {{"a", "b"}, {"z", "a", "y", "b", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.before.join(QLatin1Char(',')) + QStringLiteral(" -> ") + c.after.join(QLatin1Char(','))).toStdString());
    ListHost host;
    host.sync(entries(c.before));
    QHash<QString, QPointer<EntryRow>> was;
    for (const QString& key : c.before) was.insert(key, host.rows.row(key));
    // From here on only rows made by the second sync count; in the first case that is e alone.
    host.made = 0;

    host.sync(entries(c.after));
    // Deferred deletes wait for an event loop, which the test does not run, so they are asked for
    // by type. Otherwise the removed rows would still be alive below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(host.order(), c.after);
    EXPECT_EQ(host.layout->itemAt(0)->widget(), host.header);  // what precedes the rows stays first
    EXPECT_NE(host.layout->itemAt(host.layout->count() - 1)->spacerItem(), nullptr);  // the stretch stays last
    int fresh = 0;
    for (const QString& key : c.after) {
      if (was.contains(key)) {
        EXPECT_EQ(host.rows.row(key), was.value(key).data()) << key.toStdString();
      } else {
        ++fresh;
      }
    }
    EXPECT_EQ(host.made, fresh);
    for (const QString& key : c.before) {
      if (!c.after.contains(key)) EXPECT_TRUE(was.value(key).isNull()) << key.toStdString();
    }
  }
}

TEST(KeyedRows, ARepeatedKeyIsASecondRow) {
  ListHost host;
  host.sync(entries({"a", "b", "a"}));
  EXPECT_EQ(host.rows.count(), 3);
  EXPECT_NE(host.rows.at(0), host.rows.at(2));
  EntryRow* second = host.rows.at(2);
  // The second a has the same derived key in both lists, so its widget moves from index 2 to 1
  // when b goes.
  host.sync(entries({"a", "a"}));
  EXPECT_EQ(host.rows.at(1), second);
}

TEST(KeyedRows, TheFocusOfARemovedRowPassesToTheRowInItsPlace) {
  ListHost host;
  host.sync(entries({"a", "b", "c"}));
  host.rows.row(QStringLiteral("b"))->field->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), host.rows.row(QStringLiteral("b"))->field);

  // c moves up to index 1, where b was. Neither the row widget nor its label takes Tab focus, so
  // the focus lands on the field.
  host.sync(entries({"a", "c"}));
  EXPECT_EQ(QApplication::focusWidget(), host.rows.row(QStringLiteral("c"))->field);

  host.sync(entries({"a"}));  // the last one went: the one before it takes the focus
  EXPECT_EQ(QApplication::focusWidget(), host.rows.row(QStringLiteral("a"))->field);
}

TEST(KeyedRows, RowsOfAWrapLayoutKeepTheirOrder) {
  QWidget holder;
  auto* wrap = new WrapLayout(&holder);
  KeyedRows chips(wrap);
  // Reads the order straight after setKeys(), without flushing deletes: a removed row leaves the
  // layout at once, even though its widget is deleted later.
  const auto make = [&](const QStringList& keys) {
    chips.setKeys(keys, [&keys](qsizetype i) {
      auto* label = new QLabel(keys[i]);
      label->setObjectName(keys[i]);
      return label;
    });
    QStringList out;
    for (int i = 0; i < wrap->count(); ++i) out.append(wrap->itemAt(i)->widget()->objectName());
    return out;
  };
  EXPECT_EQ(make({"png", "jpg", "gif"}), QStringList({"png", "jpg", "gif"}));
  QWidget* jpg = chips.row(QStringLiteral("jpg"));
  // png goes, jpg stays in the middle, gif moves to the front and webp is new.
  EXPECT_EQ(make({"gif", "jpg", "webp"}), QStringList({"gif", "jpg", "webp"}));
  EXPECT_EQ(chips.row(QStringLiteral("jpg")), jpg);
}

}  // namespace
}  // namespace core::widgets
