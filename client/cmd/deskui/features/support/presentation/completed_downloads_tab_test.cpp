/*
 * Runs the downloads tab in a shown window with a fake repository and two fake listings. The
 * listings read one shared Sources object each time they are called, so a test fills it before
 * mount() and may change it later to give the next load another result. Checks go through the
 * tab's entries, error and list, and through the buttons found in it.
 */
#include "features/support/presentation/completed_downloads_tab.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/state/consumer.h"
#include "features/support/domain/completed_download_sources.h"
#include "features/support/presentation/file_report_dialog.h"
#include "features/support/presentation/support_list.h"
#include "features/support/testing/fake_support_repository.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace features::support {
namespace {

// The file name is built from the id, so "p-old" yields "p-old.bin" and a row's title can be
// checked against it.
P2PCompletedDownload download(const char* id, qint64 at, QStringList peers, qint64 size = 2048) {
  return {QString::fromLatin1(id), QString::fromLatin1(id) + ".bin", size, at, peers};
}

LanDeliveryReceipt delivery(const char* id, qint64 at) {
  return {QString::fromLatin1(id), QString::fromLatin1(id) + ".pdf", 1024, at, QByteArray(id)};
}

struct Sources {
  QList<P2PCompletedDownload> p2p;
  QList<LanDeliveryReceipt> lan;
  bool lanFails = false;
};

class CompletedDownloadsTabTest : public ::testing::Test {
 protected:
  CompletedDownloadsTabTest() {
    core::state::attachScope(window_, container_);
    window_.resize(800, 600);
    window_.show();
  }
  // The window owns the tab. Draining the events lets the load finish and the scheduled update
  // build the view, so that a test sees the settled state.
  CompletedDownloadsTab* mount() {
    auto* tab = new CompletedDownloadsTab(fake_, &window_);
    tab->resize(800, 600);
    tab->show();
    core::async::drainEvents();
    return tab;
  }

  std::shared_ptr<Sources> sources_ = std::make_shared<Sources>();
  std::shared_ptr<testing::FakeSupportRepository> fake_ = std::make_shared<testing::FakeSupportRepository>();
  // Replaces the provider that load() reads. It is declared after sources_ because its initializer
  // uses it, and before window_ so that the window and its tabs are destroyed while the container
  // still exists.
  core::state::ProviderContainer container_{{completedDownloadSourcesProvider.overrideWithValue(
      CompletedDownloadSources{core::async::bindFrame(
                                   [](auto s) -> QCoro::Task<QList<P2PCompletedDownload>> {
                                     auto copy = s->p2p;
                                     co_return copy;
                                   },
                                   sources_),
                               core::async::bindFrame(
                                   [](auto s) -> QCoro::Task<QList<LanDeliveryReceipt>> {
                                     if (s->lanFails) {
                                       // Thrown inside the coroutine, this reaches load() where it
                                       // awaits the LAN task, not where it starts it.
                                       throw std::runtime_error("lan down");
                                     }
                                     auto copy = s->lan;
                                     co_return copy;
                                   },
                                   sources_)})}};
  QWidget window_;
};

// The times are chosen so that the two kinds interleave: 1000 and 3000 from one list, 2000 and 500
// from the other, must come out as 3000, 2000, 1000, 500.
TEST_F(CompletedDownloadsTabTest, BothKindsNewestFirstWithTheirSummaries) {
  sources_->p2p = {download("p-old", 1000, {"a", "b"}), download("p-none", 3000, {})};
  sources_->lan = {delivery("l-mid", 2000), delivery("  ", 500)};
  auto* tab = mount();
  QStringList ids;
  for (const auto& e : tab->entries()) {
    ids.append(e.id());
  }
  EXPECT_EQ(ids, (QStringList{"p-none", "l-mid", "p-old", "  "}));
  // The indexes are those after sorting: 2 is p-old with its two peers, 0 is p-none with no peer,
  // and 1 is the LAN delivery, which counts as one provider.
  EXPECT_EQ(tab->entries()[2].providerCount(), 2);
  EXPECT_EQ(tab->entries()[0].providerCount(), 0);
  EXPECT_EQ(tab->entries()[1].providerCount(), 1);
  ASSERT_NE(tab->list(), nullptr);
  ASSERT_EQ(tab->list()->rows().size(), 4);
  // The object name comes from the debug key, which turns the hyphen of p-old into an underscore;
  // the title keeps the file name as it is.
  EXPECT_EQ(tab->list()->rows()[2]->objectName(), "completed_download_p_old");
  EXPECT_EQ(tab->list()->rows()[2]->title(), "p-old.bin");

  // A download without a reportable provider, and a delivery without an id, open no dialog.
  EXPECT_FALSE(core::async::blockingWait(tab->entries()[0].report(tab, fake_)));
  EXPECT_FALSE(core::async::blockingWait(tab->entries()[3].report(tab, fake_)));
  EXPECT_EQ(window_.findChild<FileReportDialog*>(), nullptr);

  // A delivery with an id opens the LAN form of the dialog.
  auto report = tab->entries()[1].report(tab, fake_);
  // The report task stays suspended until the dialog ends, so the dialog can be examined and
  // cancelled before the task is waited for.
  core::async::drainEvents();
  auto* dialog = window_.findChild<FileReportDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->providerField(), nullptr);
  dialog->cancelButton()->click();
  EXPECT_FALSE(core::async::blockingWait(std::move(report)));
}

TEST_F(CompletedDownloadsTabTest, EitherListingFailingFailsTheLoadButKeepsAnEarlierList) {
  sources_->p2p = {download("p1", 1000, {"a"})};
  sources_->lanFails = true;
  auto* tab = mount();
  // The peer-to-peer listing did deliver p1, but the failed LAN listing keeps it from being shown.
  EXPECT_TRUE(tab->entries().isEmpty());
  EXPECT_FALSE(tab->error().isEmpty());
  EXPECT_NE(tab->findChild<QPushButton*>("support_retry"), nullptr);

  sources_->lanFails = false;
  tab->findChild<QPushButton*>("support_retry")->click();
  core::async::drainEvents();
  // The LAN listing now succeeds with nothing in it, so p1 is the one entry.
  EXPECT_EQ(tab->entries().size(), 1);
  EXPECT_TRUE(tab->error().isEmpty());

  sources_->lanFails = true;
  core::async::blockingWait(tab->load());
  core::async::drainEvents();
  // This load fails as the first one did, but entries_ already holds p1, so rebuild() shows the
  // list and not the error view.
  EXPECT_EQ(tab->entries().size(), 1);
  EXPECT_NE(tab->list(), nullptr);
}

}  // namespace
}  // namespace features::support
