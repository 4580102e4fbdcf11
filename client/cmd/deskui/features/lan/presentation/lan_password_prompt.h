#pragma once

// The global LAN password dialog that the LAN pages open. There is one such dialog and the network
// settings own it; the program's composition root gives it here, so that this feature includes no
// page of another. Without it (a test that does not set it) nothing is asked and no password comes.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace features::lan_sharing {

// The trimmed password, or none when cancelled; hasExistingPassword picks the change wording.
using LanPasswordPrompt = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, bool hasExistingPassword)>;

extern const core::state::Provider<LanPasswordPrompt> lanPasswordPromptProvider;

// Asks through the prompt of context's scope; none outside a scope.
QCoro::Task<std::optional<QString>> askLanPassword(QWidget* context, bool hasExistingPassword);

}  // namespace features::lan_sharing
