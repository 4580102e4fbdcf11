// The remote browser over a fake listing: a listing read again keeps its rows, the current row, the
// focus and the scroll; the long press turns the rows into check boxes a screen reader reads; the
// download button laid over a row is a real button, pressed through the accessibility tree.

#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"

#include "core/async/event_loop.h"
#include "core/state/consumer.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_pickers.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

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

}  // namespace
}  // namespace features::lan_sharing
