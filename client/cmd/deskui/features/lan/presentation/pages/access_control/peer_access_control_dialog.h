#pragma once

// The editor of one access rule (a peer by node id, IP address or both, on the blacklist or the
// whitelist, with a note).

#include "features/lan/domain/network_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace features::lan_sharing {

// True once a rule was saved; none when closed any other way. label is shown above the form when
// not empty; initialNodeId fills the node id of a new rule.
QCoro::Task<std::optional<bool>> showPeerAccessControlDialog(QWidget* context, QString label,
                                                             std::optional<PeerAccessControlRecord> record,
                                                             QString initialNodeId = {});

}  // namespace features::lan_sharing
