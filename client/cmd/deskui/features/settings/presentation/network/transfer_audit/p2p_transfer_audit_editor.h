#pragma once

// One transfer audit in detail: its facts (read only), the local note, tags and archive flag, and
// the export, deletion request and counter-notice actions.

#include "features/settings/domain/network/p2p_transfer_audit_list.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace features::settings {

// The record to show in the list afterwards: the saved one, or the editor's own copy when closed
// with cancel (a deletion request included); none when dismissed by a click outside.
QCoro::Task<std::optional<P2PTransferAuditRecord>> showP2PTransferAuditEditor(
    QWidget* context, QString spaceId, P2PTransferAuditRecord record,
    std::shared_ptr<P2PTransferAuditGateway> gateway);

}  // namespace features::settings
