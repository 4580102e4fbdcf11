// The chat's file panel on the fake chat session: tiles kept per file while files come.

#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/project_files/chat_project_files.h"
#include "features/agent/workbench/presentation/toolbar/testing/toolbar_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ToolbarHarness;

// Builds a distinct artifact from its index: file(3) has the id a3, the path out/report-3.md and
// 103 bytes. The id matters most, because the test finds a file's tile by the object name
// llm_session_file_ followed by that id.
ArtifactInfo file(int i) {
  ArtifactInfo artifact;
  artifact.artifactId = QStringLiteral("a%1").arg(i);
  artifact.title = QStringLiteral("report-%1.md").arg(i);
  artifact.path = QStringLiteral("out/report-%1.md").arg(i);
  artifact.sizeBytes = 100 + i;
  return artifact;
}

TEST(SessionFilesPanel, ANewFileKeepsTheTilesTheFocusedActionsAndTheScroll) {
  ToolbarHarness h;
  QList<ArtifactInfo> files;
  for (int i = 0; i < 10; ++i) files.append(file(i));
  const auto first = testing::answer("m2", "done").copyWith({.artifacts = files});
  h.openThread({}, {testing::question("m1", "make them"), first});
  auto* panel = new ChatProjectFilesPanel(false, [] {}, &h.host);
  panel->setGeometry(0, 0, 320, 360);
  h.spin();
  ASSERT_TRUE(panel->isVisible());
  // Keyboard focus goes to a widget of the active window, so the host is activated before
  // setFocus() and the later focusWidget() check.
  QApplication::setActiveWindow(&h.host);
  const auto tile = [&](int i) { return panel->findChild<QWidget*>(QStringLiteral("llm_session_file_a%1").arg(i)); };
  // QPointer turns null when its widget is destroyed, so a tile that was deleted and built again
  // under the same name fails the pointer comparison below.
  QList<QPointer<QWidget>> tiles;
  for (int i = 0; i < 10; ++i) tiles.append(tile(i));
  ASSERT_FALSE(tiles.contains(nullptr));
  auto* actions = tiles[8]->findChild<QToolButton*>(QStringLiteral("llm_session_file_actions"));
  actions->setFocus();
  auto* scroll = panel->findChild<QScrollArea*>();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  const int position = scroll->verticalScrollBar()->value();
  // If the ten tiles fitted without scrolling, the maximum would be 0 and the later position check
  // would hold for any panel.
  ASSERT_GT(position, 0);

  // Another answer brings one more file.
  auto messages = *h.session.list().state().valuePtr();
  // The first answer stays in the list, so the panel has to gather files over several messages:
  // ten from m2 and one from m3 make the 11 expected below.
  messages.append(testing::answer("m3", "one more").copyWith({.artifacts = QList<ArtifactInfo>{file(10)}}));
  h.session.list().setState(core::state::AsyncValue<QList<ChatMessage>>::data(messages));
  h.spin();
  EXPECT_EQ(panel->shownFiles(), 11);
  EXPECT_NE(tile(10), nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(tile(i), tiles[i].data()) << i;
  EXPECT_EQ(QApplication::focusWidget(), actions);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);

  // A tile that opens its file is a button of the keyboard and of the accessibility tree.
  auto* iface = QAccessible::queryAccessibleInterface(tiles[3]);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(tiles[3]->focusPolicy() & Qt::TabFocus);
}

}  // namespace
}  // namespace features::agent
