#include "core/widgets/accessible_role.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/tool_catalog.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

QAccessibleActionInterface* actionsOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface != nullptr ? iface->actionInterface() : nullptr;
}

TEST(AccessiblePress, ATappableCardIsReachedByKeyboardAndPressedThroughTheTree) {
  QWidget window;
  auto* card = new PageCard(&window, true);
  card->setAccessibleName(QStringLiteral("Peer"));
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
  EXPECT_EQ(clicks.count(), 3);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::Button);

  auto* still = new PageCard(&window, false);
  EXPECT_FALSE(still->focusPolicy() & Qt::TabFocus);
}

TEST(AccessiblePress, ASwitchDrawnByHandSaysWhetherItIsOnAndToggles) {
  QWidget toggle;
  bool on = false;
  setAccessiblePress(&toggle, [&] { setAccessibleChecked(&toggle, on = !on); }, QAccessible::CheckBox);
  setAccessibleChecked(&toggle, on);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&toggle);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::CheckBox);
  EXPECT_TRUE(iface->state().checkable);
  EXPECT_FALSE(iface->state().checked);
  ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(on);
  EXPECT_TRUE(iface->state().checked);
  toggle.setEnabled(false);
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(on);  // a disabled switch is not pressed
}

TEST(AccessiblePress, ADropDownIsNamedByItsRowAndSaysItsChoiceAsValue) {
  QComboBox box;
  box.addItems({QStringLiteral("PNG"), QStringLiteral("JPG")});
  (void)QAccessible::queryAccessibleInterface(&box);  // the toolkit's interface, made first
  setComboBoxTitle(&box, QStringLiteral("Output format"));
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Output format"));
  EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("PNG"));
  EXPECT_EQ(iface->role(), QAccessible::ComboBox);
  box.setCurrentIndex(1);
  EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("JPG"));
  setComboBoxTitle(&box, QStringLiteral("Format"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Name), QStringLiteral("Format"));
}

// Over the accessibility bus a drop-down publishes no value text: its choice is read as the selected
// entry of its list, which stays its child, also when it was filled and set with signals blocked.
TEST(AccessiblePress, ADropDownsListIsItsChildAndSelectsItsChoice) {
  QComboBox box;
  setComboBoxTitle(&box, QStringLiteral("Scale mode"));
  {
    const QSignalBlocker quiet(&box);
    box.addItems({QStringLiteral("Fit"), QStringLiteral("Stretch"), QStringLiteral("Fill")});
    box.setCurrentIndex(2);
  }
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
  ASSERT_EQ(iface->childCount(), 1);
  QAccessibleInterface* list = iface->child(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->parent()->object(), &box);
  EXPECT_EQ(iface->indexOfChild(list), 0);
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
  box.clear();
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Scale mode"));
}

TEST(AccessiblePress, CatalogueTextsChangeOnTheSameCards) {
  QWidget page;
  auto* card = new ToolCard(QStringLiteral("merge"), QStringLiteral("合并"), QStringLiteral("合并 PDF"), {});
  ToolSection section(QStringLiteral("PDF 工具"), QStringLiteral("picture_as_pdf"), 0xFF2196F3, {card}, &page);
  card->setTexts(QStringLiteral("Merge"), QStringLiteral("Merge PDFs"));
  section.setTitle(QStringLiteral("PDF tools"));
  EXPECT_EQ(card->title(), QStringLiteral("Merge"));
  EXPECT_EQ(card->accessibleName(), QStringLiteral("Merge"));
  EXPECT_EQ(section.title(), QStringLiteral("PDF tools"));
  EXPECT_EQ(section.accessibleName(), QStringLiteral("PDF tools"));
}

}  // namespace
}  // namespace core::widgets
