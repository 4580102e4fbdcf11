#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include "vantrel/client/plugins/management/status.pb.h"

namespace protocol::plugins {

namespace pm = vantrel::client::plugins::management;

// Start, stop and restart: success decides; the node agent's message is shown, or the
// client's own text for that outcome when the message is empty.
[[nodiscard]] QString controlOutcomeText(bool success, const std::string& message, const QString& ownSuccessText,
                                         const QString& ownFailureText);

// A device preference is set only with success and no failure in error.
[[nodiscard]] bool devicePreferenceSet(const pm::SetPluginDevicePreferenceResponse& response);

// The first entry per worker type wins; later ones for the same type are ignored.
[[nodiscard]] QHash<int, pm::PluginRuntimeStatus> runtimeStatusByWorkerType(const pm::ListInstalledPluginsResponse& response);

// A plugin's displayed run status: the watched one when an event has arrived for it, else its own.
[[nodiscard]] pm::WorkerStatus displayedRunStatus(const pm::InstalledPluginInfo& plugin,
                                                  const std::optional<pm::WorkerStatus>& watched);

// The plugin manager reloads its installed list on the first event of a worker type and on every
// connected event.
[[nodiscard]] bool statusEventRefreshesInstalledList(const pm::PluginStatusEvent& event, bool firstForWorkerType);

// The request that reads one notice document, built from what the listing gave.
[[nodiscard]] pm::ReadInstalledPluginNoticeRequest noticeReadRequest(const pm::InstalledPluginNoticeBundle& bundle,
                                                                     const pm::InstalledPluginNoticeDocument& document);

// The notice text, only when the answer's digest equals the listed one and the bytes are strict
// UTF-8; anything else yields nothing.
[[nodiscard]] std::optional<QString> acceptedNoticeText(const pm::ReadInstalledPluginNoticeRequest& request,
                                                        const pm::ReadInstalledPluginNoticeResponse& response);

}  // namespace protocol::plugins
