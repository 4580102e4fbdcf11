#include "core/widgets/store_bound_switch.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace core::widgets {
namespace {

void accessibleAction(QWidget* w, const QString& action) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action));
  iface->actionInterface()->doAction(action);
}

// A store of one flag whose writes the test answers.
struct FlagStore {
  bool stored = false;
  std::optional<bool> wanted;
  std::vector<bool> sent;
  [[nodiscard]] bool shown() const { return wanted.value_or(stored); }
};

TEST(StoreBoundSwitch, EveryWayOfTogglingWritesOnceAndShowsTheWantedValue) {
  const std::vector<std::pair<const char*, std::function<void(QCheckBox*)>>> togglers = {
      {"mouse", [](QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center()); }},
      {"key", [](QCheckBox* box) { QTest::keyClick(box, Qt::Key_Space); }},
      {"accessible toggle", [](QCheckBox* box) { accessibleAction(box, QAccessibleActionInterface::toggleAction()); }},
      {"program", [](QCheckBox* box) { box->toggle(); }},
  };
  for (const auto& [name, toggle] : togglers) {
    SCOPED_TRACE(name);
    QWidget window;
    auto* box = new QCheckBox(QStringLiteral("Web search"), &window);
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    FlagStore store;
    StoreBoundSwitch* bound = nullptr;
    bound = new StoreBoundSwitch(box, [&](bool on) {
      store.sent.push_back(on);
      store.wanted = on;
      bound->show(store.shown());
    });
    toggle(box);
    EXPECT_EQ(store.sent, std::vector<bool>{true});
    EXPECT_TRUE(box->isChecked());
    // The write was refused: the store shows what it holds, and showing it writes nothing.
    store.wanted.reset();
    bound->show(store.shown());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(store.sent.size(), 1U);
    // Toggled again while nothing is stored differently: the new wanted value goes.
    toggle(box);
    EXPECT_EQ(store.sent, (std::vector<bool>{true, true}));
  }
}

TEST(StoreBoundSwitch, ShowsOnlyWhatItIsGiven) {
  QCheckBox box;
  QSignalSpy toggles(&box, &QCheckBox::toggled);
  int writes = 0;
  auto* bound = new StoreBoundSwitch(&box, [&](bool) { ++writes; });
  // A programmatic update from the store writes nothing.
  bound->show(true);
  EXPECT_TRUE(box.isChecked());
  EXPECT_EQ(toggles.count(), 0);
  // A write that shows nothing leaves the value shown before.
  box.toggle();
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(box.isChecked());
  // Without a write (a value not read, a store that cannot take it) a toggle changes nothing.
  bound->setWrite({});
  box.toggle();
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(box.isChecked());
  EXPECT_EQ(StoreBoundSwitch::of(&box), bound);
}

}  // namespace
}  // namespace core::widgets
