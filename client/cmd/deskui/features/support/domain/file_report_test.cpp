/*
 * Runs the report guards against a fake opener that records the peers it is given and answers
 * true. A false result therefore means that the guard refused before any dialog was asked for.
 */
#include "features/support/domain/file_report.h"

#include "core/async/frame.h"
#include "core/async/wait.h"

#include <gtest/gtest.h>

namespace features::support {
namespace {

TEST(FileReport, OpensOnlyForATransferWithPeers) {
  EXPECT_EQ(reportablePeerIds({QStringLiteral(" a "), QString(), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("  ")}),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  QList<QStringList> shown;
  FileReportDialogOpener opener = core::async::bindFrame(
      [](auto* shown, QWidget*, QStringList peers, QString) -> QCoro::Task<bool> {
        shown->append(peers);
        co_return true;
      },
      &shown);
  // Three refusals, each with one thing missing: the transfer id, then a usable peer id, then the
  // opener.
  EXPECT_FALSE(core::async::blockingWait(showFileReportDialog(nullptr, {QStringLiteral("a")}, QStringLiteral("  "), opener)));
  EXPECT_FALSE(core::async::blockingWait(showFileReportDialog(nullptr, {QStringLiteral(" ")}, QStringLiteral("t"), opener)));
  EXPECT_FALSE(core::async::blockingWait(showFileReportDialog(nullptr, {QStringLiteral("a")}, QStringLiteral("t"), {})));
  EXPECT_TRUE(core::async::blockingWait(showFileReportDialog(nullptr, {QStringLiteral("a "), QStringLiteral("a")},
                                                             QStringLiteral("t"), opener)));
  // One entry proves that the refused calls never reached the opener, and that "a " and "a"
  // arrived as a single "a".
  EXPECT_EQ(shown, QList<QStringList>{{QStringLiteral("a")}});
}

TEST(FileReport, ALanReceiptNeedsADeliveryId) {
  LanDeliveryReceipt receipt;
  EXPECT_FALSE(receiptReportable(receipt));
  // U+3000 is the ideographic space, so an id of only such characters is blank although it is not
  // empty.
  receipt.deliveryId = QString::fromUtf8("\u3000 ");
  EXPECT_FALSE(receiptReportable(receipt));
  receipt.deliveryId = QStringLiteral("d1");
  EXPECT_TRUE(receiptReportable(receipt));
}

}  // namespace
}  // namespace features::support
