#pragma once

// How LAN screens label the local machine: its LAN name and, in brackets, the one address a LAN
// user would most likely use (a private IPv4 address first, then a unique-local or link-local IPv6
// one, then anything else usable).

#include "features/lan/domain/network_models.h"

#include <QString>

#include <optional>

namespace features::lan_sharing {

// fallbackName stands in for a blank display name (the looked-up "本机").
[[nodiscard]] QString formatLocalLanNodeLabel(const QString& displayName, const std::optional<NetworkStatusInfo>& status,
                                              const QString& fallbackName);
[[nodiscard]] QString bestLocalLanHost(const std::optional<NetworkStatusInfo>& status);
// The host of a multiaddress, URL, host with port, bracketed IPv6 address or bare host.
[[nodiscard]] QString hostFromLanAddress(const QString& address);

}  // namespace features::lan_sharing
