// The remote browser over a fake listing: a listing read again keeps its rows, the current row, the
// focus and the scroll; the long press turns the rows into check boxes a screen reader reads; the
// download button laid over a row is a real button, pressed through the accessibility tree; every
// row downloads from a click on its mark, from the keyboard and as a screen reader presses it.

#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"

#include "core/async/event_loop.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_pickers.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <utility>

namespace features::lan_sharing {
namespace {

struct ListedFolder final : LanRemoteBrowserGateway, LanTransferGateway {
  QCoro::Task<RemoteDirectoryResult> listDirectory(QString, QString, QString, QString) override {
    ++reads;
    co_return RemoteDirectoryResult{entries, static_cast<int>(entries.size())};
  }
  QCoro::Task<DownloadJobResult> createDownloadJob(QString, QString, QString, bool, QString path, QString) override {
    downloads.append(path);
    co_return DownloadJobResult{};
  }
  QList<RemoteEntry> entries;
  QStringList downloads;
  int reads = 0;
};

RemoteEntry file(int i) {
  RemoteEntry e;
  e.name = QStringLiteral("report-%1.pdf").arg(i);
  e.path = QStringLiteral("/docs/report-%1.pdf").arg(i);
  e.size = 1024 * i;
  return e;
}

void settleBrowser() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

TEST(RemoteBrowserPageTest, AListingReadAgainKeepsTheRowsTheCurrentRowAndTheScroll) {
  ListedFolder folder;
  for (int i = 0; i < 60; ++i) folder.entries.append(file(i));
  const auto none = std::shared_ptr<void>();
  core::state::ProviderContainer container({
      lanRemoteBrowserServiceProvider.overrideWithValue(std::shared_ptr<LanRemoteBrowserGateway>(none, &folder)),
      lanTransferServiceProvider.overrideWithValue(std::shared_ptr<LanTransferGateway>(none, &folder)),
      lanFilePickersProvider.overrideWithValue(LanFilePickers{
          [](QWidget*, const QString&) -> std::optional<QString> { return QStringLiteral("/tmp"); },
          [](QWidget*, const QString&) { return QStringList{}; }}),
  });
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new RemoteBrowserPage(QStringLiteral("peer-1"), QStringLiteral("NAS"), &host);
  page->resize(900, 500);
  host.resize(900, 500);
  host.show();
  QApplication::setActiveWindow(&host);
  settleBrowser();
  auto* list = page->findChild<QAbstractItemView*>(QStringLiteral("lan_remote_entries"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 60);
  list->setFocus();
  list->setCurrentIndex(list->model()->index(30, 0));
  list->scrollTo(list->currentIndex());
  settleBrowser();
  const int position = list->verticalScrollBar()->value();
  ASSERT_GT(position, 0);

  folder.entries[30].size = 999999;
  folder.entries.prepend(file(99));
  QTest::keyClick(page, Qt::Key_F5);
  settleBrowser();
  ASSERT_GE(folder.reads, 2);
  EXPECT_EQ(list->model()->rowCount(), 61);
  EXPECT_EQ(QApplication::focusWidget(), list);
  EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("report-30.pdf"));
  EXPECT_GE(list->verticalScrollBar()->value(), position);  // a row came above: the view moves with its rows

  // The current row's download button is a real button a screen reader presses.
  list->scrollTo(list->currentIndex());
  settleBrowser();
  QToolButton* download = nullptr;
  for (auto* b : list->findChildren<QToolButton*>(QStringLiteral("lan_remote_entry_download"))) {
    if (b->isVisible()) download = b;
  }
  ASSERT_NE(download, nullptr);
  auto* press = QAccessible::queryAccessibleInterface(download)->actionInterface();
  ASSERT_NE(press, nullptr);
  press->doAction(QAccessibleActionInterface::pressAction());
  settleBrowser();
  EXPECT_EQ(folder.downloads, QStringList{QStringLiteral("/docs/report-30.pdf")});

  // The menu key is the long press: the rows become check boxes, the pressed one checked.
  QTest::keyClick(list, Qt::Key_Menu);
  settleBrowser();
  EXPECT_EQ(list->currentIndex().data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(list->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(QApplication::focusWidget(), list);
}

RemoteEntry folderEntry() {
  RemoteEntry e;
  e.isDirectory = true;
  e.name = QStringLiteral("产品规格");
  e.path = QStringLiteral("/docs/specs");
  return e;
}

TEST(RemoteBrowserPageTest, EveryRowDownloadsFromAClickOnItsMarkFromTheKeyboardAndThroughItsAccessibleButton) {
  ListedFolder folder;
  folder.entries = {file(1), file(2), folderEntry()};
  const auto none = std::shared_ptr<void>();
  int picks = 0;
  core::state::ProviderContainer container({
      lanRemoteBrowserServiceProvider.overrideWithValue(std::shared_ptr<LanRemoteBrowserGateway>(none, &folder)),
      lanTransferServiceProvider.overrideWithValue(std::shared_ptr<LanTransferGateway>(none, &folder)),
      lanFilePickersProvider.overrideWithValue(LanFilePickers{
          [&picks](QWidget*, const QString&) -> std::optional<QString> {
            ++picks;
            return QStringLiteral("/tmp");
          },
          [](QWidget*, const QString&) { return QStringList{}; }}),
  });
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new RemoteBrowserPage(QStringLiteral("peer-1"), QStringLiteral("设计组 Mac"), &host);
  page->resize(900, 500);
  host.resize(900, 500);
  host.show();
  QApplication::setActiveWindow(&host);
  settleBrowser();
  auto* list = page->findChild<QListView*>(QStringLiteral("lan_remote_entries"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 3);
  auto* rows = QAccessible::queryAccessibleInterface(list);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->childCount(), 3);

  const auto markOf = [list](int row) {
    // The download mark sits at the row's right end, 8 pixels in, 34 wide (a folder's chevron after it).
    const QRect r = list->visualRect(list->model()->index(row, 0));
    const int right = r.right() - 8 - (row == 2 ? 32 : 0);
    return QPoint(right - 16, r.center().y());
  };
  const struct {
    const char* how;
    int row;
    std::function<void()> act;
  } ways[] = {
      // A press and release with no pointer move before it: the button is not laid over the row yet.
      {"a click on the painted mark", 0, [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, markOf(0)); }},
      {"Tab to the current row's button and Space", 1,
       [&] {
         list->setFocus();
         QTest::keyClick(list, Qt::Key_Down);
         settleBrowser();
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         settleBrowser();
         auto* focused = qobject_cast<QToolButton*>(QApplication::focusWidget());
         ASSERT_NE(focused, nullptr);
         EXPECT_EQ(focused->accessibleName(), QStringLiteral("下载"));
         QTest::keyClick(focused, Qt::Key_Space);
       }},
      {"the row's button in the accessibility tree", 2,
       [&] {
         auto* row = rows->child(2);
         ASSERT_NE(row, nullptr);
         EXPECT_EQ(row->role(), QAccessible::ListItem);
         EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("产品规格"));
         ASSERT_EQ(row->childCount(), 1);
         auto* button = row->child(0);
         EXPECT_EQ(button->role(), QAccessible::Button);
         EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("下载文件夹"));
         ASSERT_NE(button->actionInterface(), nullptr);
         button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    const int before = picks;
    folder.downloads.clear();
    way.act();
    settleBrowser();
    EXPECT_EQ(picks, before + 1);
    EXPECT_EQ(folder.downloads, QStringList{folder.entries[way.row].path});
    const auto said = container.read(core::feedback::appFeedbackProvider);
    ASSERT_TRUE(said.has_value());
    EXPECT_EQ(said->message, QStringLiteral("已创建下载任务：") + folder.entries[way.row].name);
  }
  // A screen reader's press on a folder row opens it.
  rows->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  settleBrowser();
  EXPECT_EQ(page->browserState().currentPath(), QStringLiteral("/docs/specs"));
}

}  // namespace
}  // namespace features::lan_sharing
