/*
 * Decides whether a received file can be reported and opens the report dialog only then. Ids are
 * trimmed and checked first, so an opener receives a nonblank transfer id and at least one
 * distinct peer.
 */
#include "features/support/domain/file_report.h"

#include "core/utils/text_rules.h"

#include <QSet>

namespace features::support {

QStringList reportablePeerIds(const QStringList& providerPeerIds) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& id : providerPeerIds) {
    const QString trimmed = id.trimmed();
    // Repeats are found on the trimmed form, so " a " and "a" count as one. The list keeps the
    // order, which a QSet does not.
    if (trimmed.isEmpty() || seen.contains(trimmed)) continue;
    seen.insert(trimmed);
    out.append(trimmed);
  }
  return out;
}

bool receiptReportable(const LanDeliveryReceipt& receipt) { return !core::utils::isBlank(receipt.deliveryId); }

// The parameters are taken by value, so they live in the coroutine frame while the dialog is
// awaited.
QCoro::Task<bool> showFileReportDialog(QWidget* context, QStringList providerPeerIds, QString transferId,
                                       FileReportDialogOpener opener) {
  const QStringList peers = reportablePeerIds(providerPeerIds);
  const QString transfer = transferId.trimmed();
  if (transfer.isEmpty() || peers.isEmpty() || !opener) co_return false;
  co_return co_await opener(context, peers, transfer);
}

}  // namespace features::support

namespace features::support {

const core::state::Provider<FileReportDialogOpener> fileReportDialogOpenerProvider(
    [](core::state::Ref&) { return supportFileReportDialogOpener(); }, {.name = "fileReportDialogOpenerProvider"});

}  // namespace features::support
