/*
 * Rebuilds one section of a scrolled page in a live window and checks what survives: the scroll
 * position, and the focus when it lay inside the section. The page fixture fills the section
 * through the same build call the rebuild uses, so old and new controls share their names. The
 * tests differ in where the focus or the scroll stood before the rebuild and in what the new
 * content offers.
 */
#include "core/widgets/keep_place.h"

#include "core/async/event_loop.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

// A page in a short scroll area: a search field above a section whose controls depend on a mode.
struct ModePage {
  ModePage() {
    area.resize(320, 240);
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    search = new QLineEdit(page);
    search->setObjectName(QStringLiteral("search"));
    column->addWidget(search);
    section = new QWidget(page);
    controls = new QVBoxLayout(section);
    column->addWidget(section);
    area.setWidget(page);
    build(QStringLiteral("a"));
    area.show();
    // QApplication::focusWidget() answers only for the active window, so without this the focus
    // checks would find nothing.
    QApplication::setActiveWindow(&area);
    settle();
  }
  static void settle() {
    // Handling one layout request can post another for the parent, hence several passes.
    for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
  }
  // Mode a: ten fields; mode b: a note first, then the same fields and a button.
  void build(const QString& mode) {
    if (mode == QLatin1String("b")) controls->addWidget(new QLabel(QStringLiteral("note")));
    for (int i = 0; i < 10; ++i) {
      auto* field = new QLineEdit;
      field->setObjectName(QStringLiteral("field"));
      // Ten fields of at least 60 make 600 or more in an area 240 high, which leaves at least 360
      // to scroll.
      field->setMinimumHeight(60);
      controls->addWidget(field);
    }
    if (mode == QLatin1String("b")) controls->addWidget(new QPushButton(QStringLiteral("go")));
  }
  QLineEdit* field(int nth) const { return section->findChildren<QLineEdit*>(QStringLiteral("field")).value(nth); }
  QScrollArea area;
  QLineEdit* search = nullptr;
  QWidget* section = nullptr;
  QVBoxLayout* controls = nullptr;
};

TEST(KeepPlace, ARebuildKeepsTheScrollAndTheFocusOnTheControlOfTheSamePlace) {
  ModePage page;
  page.field(6)->setFocus();
  page.area.verticalScrollBar()->setValue(350);
  // A scroll bar cuts a value to its range, so this makes sure the starting place was really
  // reached.
  ASSERT_EQ(page.area.verticalScrollBar()->value(), 350);
  QPointer<QLineEdit> old = page.field(6);

  rebuildKeepingPlace(page.controls, [&] { page.build(QStringLiteral("b")); });
  // Until the deferred deletions run, the old fields are still children of the section, and
  // field(6) would count them first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(old.isNull());
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  // The note now stands first, but the place is counted among siblings of the same class and name,
  // so 6 still means the seventh field.
  EXPECT_EQ(focus, page.field(6));
  EXPECT_EQ(page.area.verticalScrollBar()->value(), 350);
}

TEST(KeepPlace, AFocusOutsideTheRebuiltPartStaysUntouched) {
  ModePage page;
  page.search->setFocus();
  page.search->setText(QStringLiteral("abc"));
  page.search->selectAll();
  rebuildKeepingPlace(page.controls, [&] { page.build(QStringLiteral("b")); });
  EXPECT_EQ(QApplication::focusWidget(), page.search);
  // A line edit drops its selection when the focus is taken from it, so the kept selection shows
  // that the focus was not cleared and given back.
  EXPECT_EQ(page.search->selectedText(), QStringLiteral("abc"));
}

TEST(KeepPlace, AFocusedControlThatIsGoneLeavesTheFocusInThePart) {
  ModePage page;
  auto* only = new QPushButton(QStringLiteral("only in b"));
  only->setObjectName(QStringLiteral("only"));
  page.controls->addWidget(only);
  ModePage::settle();
  only->setFocus();
  // Nothing built here is named "only", so both the path and the search by name fail and the
  // section's first control gets the focus.
  rebuildKeepingPlace(page.controls, [&] { page.build(QStringLiteral("a")); });
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(page.section->isAncestorOf(focus));
}

TEST(KeepPlace, AScrollTheNewContentReachesOnlyLaterIsGivenBackThen) {
  ModePage page;
  page.area.verticalScrollBar()->setValue(400);
  ASSERT_EQ(page.area.verticalScrollBar()->value(), 400);
  QWidget* late = nullptr;
  rebuildKeepingPlace(page.controls, [&] {
    page.build(QStringLiteral("a"));
    late = page.field(9);
    late->setMinimumHeight(0);
    late->setMaximumHeight(10);
  });
  // The content grew back after the rebuild (an image that loaded, a late answer).
  late->setMaximumHeight(QWIDGETSIZE_MAX);
  late->setMinimumHeight(300);
  core::async::drainEvents();
  EXPECT_EQ(page.area.verticalScrollBar()->value(), 400);
}

}  // namespace
}  // namespace core::widgets
