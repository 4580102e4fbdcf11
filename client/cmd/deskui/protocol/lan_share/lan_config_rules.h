#pragma once

#include <QString>

#include <optional>

#include "vantrel/facade/lan_share/global_config.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

// One change per request: the field is present even when false or 0, every other field absent.
enum class LanSwitch { Enabled, ShareCompute, ShareKnowledge, ShareAnalysisAssetSync, AllowApiKeySharing };
[[nodiscard]] ls::UpdateLANConfigRequest switchChange(LanSwitch which, bool on);
// 0 means automatic; outside 0..65535 nothing is sent.
[[nodiscard]] std::optional<ls::UpdateLANConfigRequest> portChange(int port);
// The local name is trimmed and must not be empty.
[[nodiscard]] std::optional<ls::UpdateLANConfigRequest> displayNameChange(const QString& name);

// The password as typed twice: equal, then trimmed and at least 8 characters.
[[nodiscard]] std::optional<ls::SetLANPasswordRequest> passwordRequest(const QString& typed, const QString& repeated);

// A blank nickname is sent empty and removes the nickname.
[[nodiscard]] ls::SetPeerNicknameRequest nicknameRequest(const QString& nodeId, const QString& nickname);

// Every reply of the configuration service fails when error is present, whatever else it holds.
template <typename Reply>
[[nodiscard]] bool lanConfigReplyFailed(const Reply& reply) {
  return reply.has_error();
}

// A get reply without config is the all-default configuration.
[[nodiscard]] ls::LANGlobalConfig configOf(const ls::GetLANConfigResponse& reply);
// An update reply without config asks for a reload instead.
[[nodiscard]] bool updateNeedsReload(const ls::UpdateLANConfigResponse& reply);

// Switching the channel on without a password asks for one first: password, enable, reload.
[[nodiscard]] bool enablingNeedsPassword(const ls::LANGlobalConfig& current, bool turnOn);

}  // namespace protocol::lan_share
