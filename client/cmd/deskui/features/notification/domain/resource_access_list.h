#pragma once

// The list of resources an agent action will access, for the dialogs of other features that
// inspect an agent's accesses; it is the approval dialog's list (its parts live there).

#include "features/notification/domain/approval_models.h"

#include <QByteArray>
#include <QList>

class QWidget;

namespace features::notification {

// AgentResourceAccess messages in their wire encoding; one that does not decode reads as an
// unknown resource, so the list still shows that something is accessed.
[[nodiscard]] QList<AgentResourceAccess> resourceAccessesOf(const QList<QByteArray>& encoded);

// texts: a widget inside the scope whose language the texts follow. No accesses show nothing.
[[nodiscard]] QWidget* buildAgentResourceAccessList(const QList<AgentResourceAccess>& accesses, const QWidget* texts,
                                                    QWidget* parent);

}  // namespace features::notification
