// The local shares page over a fake share service: a share added or removed elsewhere leaves the
// other tiles, the focused button and the scroll as they were, in the column and in the grid.

#include "features/lan/presentation/pages/local_shares/local_shares_page.h"

#include "core/async/event_loop.h"
#include "core/state/consumer.h"
#include "features/lan/domain/config/local_share_paths.h"
#include "features/lan/presentation/lan_pickers.h"
#include "testing/typed_file_pick.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <utility>

namespace features::lan_sharing {
namespace {

struct StoredShares final : lan::LanSharePathService {
  QCoro::Task<QList<lan::SharePathEntry>> listSharePaths() override { co_return std::as_const(entries); }
  QCoro::Task<void> createSharePath(bool isFile, QString path, QString name, QString suffix) override {
    entries.append({QStringLiteral("new-%1").arg(++created), name, path, isFile, suffix});
    co_return;
  }
  QCoro::Task<void> deleteSharePath(QString shareId) override {
    entries.removeIf([&shareId](const lan::SharePathEntry& e) { return e.shareId == shareId; });
    co_return;
  }
  QList<lan::SharePathEntry> entries;
  int created = 0;
};

void settleShares() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

TEST(LocalSharesPageTest, AChangedListKeepsTheTilesTheFocusedButtonAndTheScroll) {
  StoredShares shares;
  for (int i = 0; i < 10; ++i) {
    shares.entries.append({QStringLiteral("s%1").arg(i), QStringLiteral("Folder %1").arg(i),
                           QStringLiteral("/home/u/folder-%1").arg(i), false, QString()});
  }
  core::state::ProviderContainer container({lan::lanSharePathServiceProvider.overrideWithValue(
      std::shared_ptr<lan::LanSharePathService>(std::shared_ptr<void>(), &shares))});
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new LocalSharesPage(&host);
  for (const QSize size : {QSize(480, 420), QSize(1000, 300)}) {
    SCOPED_TRACE(size.width());
    host.resize(size);
    page->resize(size);
    host.show();
    QApplication::setActiveWindow(&host);
    settleShares();
    QPointer<QWidget> kept = page->findChild<QWidget*>(QStringLiteral("lan_local_share_s7"));
    QPointer<QWidget> gone = page->findChild<QWidget*>(QStringLiteral("lan_local_share_s1"));
    ASSERT_TRUE(kept && gone);
    auto* remove = kept->findChild<QToolButton*>(QStringLiteral("lan_local_share_remove"));
    ASSERT_NE(remove, nullptr);
    remove->setFocus();
    auto* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int position = bar->value();

    auto& holder = container.read(lan::localSharePathsProvider.notifier());
    (void)holder.removePath(QStringLiteral("s1"));
    (void)holder.addPath(QStringLiteral("Added"), QStringLiteral("/home/u/added"), false);
    settleShares();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(gone && gone->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), remove);
    EXPECT_EQ(bar->value(), position);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("lan_local_share_new-%1").arg(shares.created)), nullptr);
    // The next size starts from the same list again.
    shares.entries.removeLast();
    shares.entries.insert(1, {QStringLiteral("s1"), QStringLiteral("Folder 1"), QStringLiteral("/home/u/folder-1"), false, {}});
    (void)holder.refresh();
    settleShares();
  }
}

// Every name typed into the picker of files to share is answered, also one whose row its list left
// unselected: the page then shares it or names why not.
TEST(LanFilePickersTest, TheNativePickerOfFilesAnswersEveryNameTypedIntoIt) {
  deskui_testing::TypedFilePick pick({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
  pick.answerNextDialog({QStringLiteral("b.txt")});
  EXPECT_EQ(nativeLanFilePickers().pickFiles(nullptr, QStringLiteral("pick")), pick.paths());
}

}  // namespace
}  // namespace features::lan_sharing
