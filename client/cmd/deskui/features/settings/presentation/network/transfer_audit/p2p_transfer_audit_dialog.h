#pragma once

// The transfer audits of one space: a list with role, result, archive and deletion-request
// filters, fifty records a page, each opening the record editor.

#include "features/settings/domain/network/p2p_transfer_audit_list.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace features::settings {

// Labels shared by the list and the editor.
[[nodiscard]] QString transferAuditRoleLabel(const QWidget* context, P2PTransferAuditRole role);
[[nodiscard]] QString transferAuditResultLabel(const QWidget* context, P2PTransferResult result);
[[nodiscard]] QString transferAuditRouteLabel(const QWidget* context, P2PTransferRouteKind route);

// Completes when the dialog closes; a click outside closes it.
QCoro::Task<void> showP2PTransferAuditDialog(QWidget* context, QString spaceId);

}  // namespace features::settings
