#pragma once

// Reporting a file received from peers. The report dialog belongs to the support area; other
// features reach it through this opener (a scope may replace it, tests do).

#include "core/state/state.h"
#include "features/support/domain/support_case.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace features::support {

// Shows the file report dialog for the peers and transfer; answers whether a report was filed.
using FileReportDialogOpener =
    std::function<QCoro::Task<bool>(QWidget* context, QStringList providerPeerIds, QString transferId)>;
// The support area's report dialog on the repository of the context's scope.
[[nodiscard]] FileReportDialogOpener supportFileReportDialogOpener();
extern const core::state::Provider<FileReportDialogOpener> fileReportDialogOpenerProvider;

// Trimmed, without empty ids and repeats, in first-seen order.
[[nodiscard]] QStringList reportablePeerIds(const QStringList& providerPeerIds);

// A LAN receipt may back a report only with a delivery id that is not blank.
[[nodiscard]] bool receiptReportable(const LanDeliveryReceipt& receipt);

// False without a dialog when the transfer id is blank, no peer id remains or no dialog is wired;
// else the dialog's answer (false when it closes without one).
QCoro::Task<bool> showFileReportDialog(QWidget* context, QStringList providerPeerIds, QString transferId,
                                       FileReportDialogOpener opener);

}  // namespace features::support
