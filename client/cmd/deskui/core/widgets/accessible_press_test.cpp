/*
 * Uses widgets through Qt's accessibility tree as a screen reader would: it queries a widget's
 * interface, checks role, name, state and offered actions, runs an action by name and then looks
 * at what the widget or its handlers did. Cards, a hand-drawn switch, combo boxes, ordinary
 * buttons and menu buttons are covered this way, and the last test checks texts that change in
 * place. The tests need a live QApplication, since Qt cannot create widgets without one.
 */
#include "core/widgets/accessible_role.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/tool_catalog.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QSignalBlocker>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

// Builds the expected name from a label. Removing all ampersands is enough, as no label in this
// test set has an escaped "&&".
QString withoutAmpersand(QString text) { return text.remove(QLatin1Char('&')); }

// Null when the widget has no interface or the interface offers no actions. Qt keeps the interface
// in its own cache, so callers must not delete it.
QAccessibleActionInterface* actionsOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface != nullptr ? iface->actionInterface() : nullptr;
}

TEST(AccessiblePress, ATappableCardIsReachedByKeyboardAndPressedThroughTheTree) {
  QWidget window;
  auto* card = new PageCard(&window, true);
  card->setAccessibleName(QStringLiteral("Peer"));
  // The window is shown and made active first, since a widget in a hidden window cannot hold the
  // keyboard focus.
  window.show();
  QApplication::setActiveWindow(&window);
  QSignalSpy clicks(card, &PageCard::clicked);

  EXPECT_TRUE(card->focusPolicy() & Qt::TabFocus);
  card->setFocus();
  QTest::keyClick(card, Qt::Key_Space);
  QTest::keyClick(card, Qt::Key_Return);
  auto* actions = actionsOf(card);
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  // One click each from Space, Return and the press action: all three ways must end in the same
  // signal, and none may fire it twice.
  EXPECT_EQ(clicks.count(), 3);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Button);

  // The same card built with false must stay out of the tab order, so that keyboard users do not
  // stop at something they cannot press.
  auto* still = new PageCard(&window, false);
  EXPECT_FALSE(still->focusPolicy() & Qt::TabFocus);
}

TEST(AccessiblePress, ASwitchDrawnByHandSaysWhetherItIsOnAndToggles) {
  QWidget toggle;
  bool on = false;
  // The callback has to publish the new state itself: on = !on flips the flag and passes the
  // result on. The tree would otherwise keep announcing the old state.
  setAccessiblePress(&toggle, [&] { setAccessibleChecked(&toggle, on = !on); }, QAccessible::CheckBox);
  setAccessibleChecked(&toggle, on);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&toggle);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::CheckBox);
  EXPECT_TRUE(iface->state().checkable);
  EXPECT_FALSE(iface->state().checked);
  ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  // Toggle here and press further down are two names for the one callback registered above.
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(on);
  EXPECT_TRUE(iface->state().checked);
  toggle.setEnabled(false);
  // The call goes straight to doAction without looking at the offered names, as a reader with an
  // old list might. Were it let through, the flag would flip back to false.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(on);  // a disabled switch is not pressed
}

TEST(AccessiblePress, ADropDownIsNamedByItsRowAndSaysItsChoiceAsValue) {
  QComboBox box;
  box.addItems({QStringLiteral("PNG"), QStringLiteral("JPG")});
  (void)QAccessible::queryAccessibleInterface(&box);  // the toolkit's interface, made first
  // Qt caches one interface per object, so the query above makes this the harder order: the title
  // must take effect even though an interface was already handed out.
  setComboBoxTitle(&box, QStringLiteral("Output format"));
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Output format"));
  EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("PNG"));
  EXPECT_EQ(iface->role(), QAccessible::ComboBox);
  // The value is read through the interface obtained earlier, which must follow the box and not a
  // copy of its first choice.
  box.setCurrentIndex(1);
  EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("JPG"));
  setComboBoxTitle(&box, QStringLiteral("Format"));
  // Queried anew, so the check does not depend on the earlier pointer still being the one in use.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Name), QStringLiteral("Format"));
}

// Over the accessibility bus a drop-down publishes no value text: its choice is read as the selected
// entry of its list, which stays its child, also when it was filled and set with signals blocked.
TEST(AccessiblePress, ADropDownsListIsItsChildAndSelectsItsChoice) {
  QComboBox box;
  setComboBoxTitle(&box, QStringLiteral("Scale mode"));
  {
    // While blocked, the box emits no signal about its new rows or index, so a list that learned
    // of its selection by signals alone would miss the third entry. The block ends with this
    // scope, before the first query.
    const QSignalBlocker quiet(&box);
    box.addItems({QStringLiteral("Fit"), QStringLiteral("Stretch"), QStringLiteral("Fill")});
    box.setCurrentIndex(2);
  }
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
  ASSERT_EQ(iface->childCount(), 1);
  QAccessibleInterface* list = iface->child(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  // The link must hold in both directions: a reader that lands on the list has to find its way
  // back up to the box.
  EXPECT_EQ(list->parent()->object(), &box);
  EXPECT_EQ(iface->indexOfChild(list), 0);
  // Collects the names of all rows marked as selected, so a stale second selection would show up
  // as an extra entry.
  const auto selected = [&] {
    (void)iface->text(QAccessible::Name);  // a reader reads the drop-down before its list
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
      if (list->child(i)->state().selected) names << list->child(i)->text(QAccessible::Name);
    }
    return names;
  };
  EXPECT_EQ(selected(), QStringList{QStringLiteral("Fill")});
  box.setCurrentIndex(0);
  EXPECT_EQ(selected(), QStringList{QStringLiteral("Fit")});
  // Without rows nothing can be selected, and the title must outlive the entries.
  box.clear();
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Scale mode"));
}

// Every kind of button, pressed or toggled through the tree, runs what a click runs: the
// handler on clicked(), the group's choice, the check state it leaves.
TEST(AccessiblePress, EveryButtonsToggleAndPressAreAClick) {
  struct Case {
    const char* name;
    // A factory and not a widget, because each case needs a fresh, unchecked button in a window of
    // its own. The lambdas below capture nothing, which is what lets them convert to this pointer
    // type.
    QAbstractButton* (*make)(QWidget*);
    QString action;
    QAccessible::Role role;
  };
  const auto checkBox = [](QWidget* parent) -> QAbstractButton* { return new QCheckBox(QStringLiteral("Share"), parent); };
  const auto radio = [](QWidget* parent) -> QAbstractButton* { return new QRadioButton(QStringLiteral("Warm"), parent); };
  const auto segment = [](QWidget* parent) -> QAbstractButton* {
    auto* button = new QPushButton(QStringLiteral("Local"), parent);
    // Checkable but not auto-exclusive, so its expected role is CheckBox and not RadioButton.
    button->setCheckable(true);
    return button;
  };
  const auto plain = [](QWidget* parent) -> QAbstractButton* { return new QPushButton(QStringLiteral("&Save"), parent); };
  const Case cases[] = {
      {"check box, toggle", checkBox, QAccessibleActionInterface::toggleAction(), QAccessible::CheckBox},
      {"check box, press", checkBox, QAccessibleActionInterface::pressAction(), QAccessible::CheckBox},
      {"radio, toggle", radio, QAccessibleActionInterface::toggleAction(), QAccessible::RadioButton},
      {"checkable push button, toggle", segment, QAccessibleActionInterface::toggleAction(), QAccessible::CheckBox},
      {"push button, press", plain, QAccessibleActionInterface::pressAction(), QAccessible::Button},
  };
  for (const auto& c : cases) {
    QWidget window;
    QButtonGroup group;
    QAbstractButton* button = c.make(&window);
    // The id 7 differs from the -1 that chosen starts with, so its arrival proves that the click
    // went through the group.
    group.addButton(button, 7);
    // Not exclusive, the group leaves the check state to the button and just reports the click.
    group.setExclusive(false);
    int clicked = 0;
    int chosen = -1;
    QObject::connect(button, &QAbstractButton::clicked, &window, [&] { ++clicked; });
    QObject::connect(&group, &QButtonGroup::idClicked, &window, [&](int id) { chosen = id; });
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr) << c.name;
    EXPECT_EQ(iface->role(), c.role) << c.name;
    EXPECT_EQ(iface->text(QAccessible::Name), withoutAmpersand(button->text())) << c.name;
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(c.action)) << c.name;
    iface->actionInterface()->doAction(c.action);
    // Exactly one: a toggle that changed the state without a click would leave 0, and a click run
    // twice would give 2.
    EXPECT_EQ(clicked, 1) << c.name;
    EXPECT_EQ(chosen, 7) << c.name;
    // The button starts unchecked, so after one click a checkable one is checked and a plain one
    // is not, which is just what isCheckable() says.
    EXPECT_EQ(button->isChecked(), button->isCheckable()) << c.name;
    EXPECT_EQ(iface->state().checked, button->isCheckable()) << c.name;
    button->setEnabled(false);
    iface->actionInterface()->doAction(c.action);
    // The count stays at 1 because the second doAction meets a disabled button.
    EXPECT_EQ(clicked, 1) << c.name << ": a disabled button is not pressed";
  }
}

// A menu button whose press opens its menu at once opens it through the tree too, and one that
// also has a click of its own offers both.
TEST(AccessiblePress, AMenuButtonOpensItsMenuThroughTheTree) {
  // Two popup modes without a set role, then InstantPopup again with the role set from outside,
  // which must still offer and open the menu.
  const struct {
    QToolButton::ToolButtonPopupMode mode;
    bool roleSet;  // read in a role of its own (a card's 更多)
  } cases[] = {{QToolButton::InstantPopup, false}, {QToolButton::MenuButtonPopup, false}, {QToolButton::InstantPopup, true}};
  for (const auto& c : cases) {
    const auto mode = c.mode;
    SCOPED_TRACE(c.roleSet ? "role set" : "plain");
    QWidget window;
    auto* button = new QToolButton(&window);
    button->setAccessibleName(QStringLiteral("Read aloud"));
    button->setPopupMode(mode);
    if (c.roleSet) setAccessibleRole(button, QAccessible::ButtonMenu);
    auto* menu = new QMenu(button);
    int chosen = 0;
    QObject::connect(menu->addAction(QStringLiteral("Turn off")), &QAction::triggered, &window, [&] { ++chosen; });
    button->setMenu(menu);
    int clicked = 0;
    QObject::connect(button, &QToolButton::clicked, &window, [&] { ++clicked; });
    window.show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ButtonMenu);
    if (!c.roleSet) EXPECT_TRUE(iface->state().hasPopup);
    const QStringList names = iface->actionInterface()->actionNames();
    ASSERT_TRUE(names.contains(QAccessibleActionInterface::showMenuAction()));
    // A MenuButtonPopup button has a click of its own beside its menu and must list the press too;
    // an InstantPopup button has none and must not.
    if (!c.roleSet) EXPECT_EQ(names.contains(QAccessibleActionInterface::pressAction()), mode != QToolButton::InstantPopup);
    // The menu runs its own loop until it closes: the first entry is chosen from inside it.
    bool opened = false;
    // aboutToShow fires just before the menu appears, so the queued call waits and runs inside the
    // menu's own loop. It picks the first entry and closes the menu; without it the processEvents
    // call below would not return.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &opened] {
      opened = true;
      QMetaObject::invokeMethod(
          menu,
          [menu] {
            menu->actions().front()->trigger();
            menu->close();
          },
          Qt::QueuedConnection);
    });
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // The action answered before the menu opened: a screen reader is not held while it is open.
    EXPECT_FALSE(opened) << mode;
    // Delivers the queued opening. The menu's loop runs inside this call, so the menu has opened,
    // been used and closed again by the time it returns.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened) << mode;
    EXPECT_EQ(chosen, 1) << mode;
    // Opening the menu must not count as a click, or the button's own handler would run as well.
    EXPECT_EQ(clicked, 0) << mode;
  }
}

TEST(AccessiblePress, CatalogueTextsChangeOnTheSameCards) {
  QWidget page;
  auto* card = new ToolCard(QStringLiteral("merge"), QStringLiteral("合并"), QStringLiteral("合并 PDF"), {});
  ToolSection section(QStringLiteral("PDF 工具"), QStringLiteral("picture_as_pdf"), 0xFF2196F3, {card}, &page);
  // The texts are replaced on the existing card, as a change of language would do. The accessible
  // name must move together with the visible title, or a reader would go on speaking the old text.
  card->setTexts(QStringLiteral("Merge"), QStringLiteral("Merge PDFs"));
  section.setTitle(QStringLiteral("PDF tools"));
  EXPECT_EQ(card->title(), QStringLiteral("Merge"));
  EXPECT_EQ(card->accessibleName(), QStringLiteral("Merge"));
  EXPECT_EQ(section.title(), QStringLiteral("PDF tools"));
  EXPECT_EQ(section.accessibleName(), QStringLiteral("PDF tools"));
}

}  // namespace
}  // namespace core::widgets
