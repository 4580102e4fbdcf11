#pragma once

// The download approval policy of one space: how original files from peers are received (ask
// every time, always allow, approve by trusted-source rules, deny), manual review when a location
// is unknown, and region-pair rules. Loaded when the dialog opens, written back on save.

#include "features/settings/domain/network/p2p_download_policy_drafts.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace features::settings {

// Completes when the dialog closes. A click outside does not close it.
QCoro::Task<void> showP2PDownloadPolicyDialog(QWidget* context, QString spaceId);

}  // namespace features::settings
