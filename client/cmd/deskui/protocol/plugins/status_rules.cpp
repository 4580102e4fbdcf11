/*
 * Interprets plugin status answers: which text to show, which status counts and whether a notice
 * document may be displayed. The functions keep no state. Notices take two steps:
 * noticeReadRequest() puts the listed digest into the request, and acceptedNoticeText() later
 * holds the answer against that same request.
 */
#include "protocol/plugins/status_rules.h"

#include <QStringDecoder>

#include "protocol/common/wire.h"

namespace protocol::plugins {

using protocol::common::fromStd;
using protocol::common::isFailureCode;

QString controlOutcomeText(bool success, const std::string& message, const QString& ownSuccessText,
                           const QString& ownFailureText) {
  // The message wins for both outcomes; success only picks the fallback text.
  if (!message.empty()) {
    return fromStd(message);
  }
  return success ? ownSuccessText : ownFailureText;
}

bool devicePreferenceSet(const pm::SetPluginDevicePreferenceResponse& response) {
  return response.success() && !(response.has_error() && isFailureCode(response.error()));
}

QHash<int, pm::PluginRuntimeStatus> runtimeStatusByWorkerType(const pm::ListInstalledPluginsResponse& response) {
  QHash<int, pm::PluginRuntimeStatus> statuses;
  for (const auto& entry : response.runtime_statuses()) {
    // QHash::insert would replace an existing value, so without this check the last entry would
    // win.
    if (!statuses.contains(entry.worker_type())) {
      statuses.insert(entry.worker_type(), entry.status());
    }
  }
  return statuses;
}

pm::WorkerStatus displayedRunStatus(const pm::InstalledPluginInfo& plugin, const std::optional<pm::WorkerStatus>& watched) {
  return watched ? *watched : plugin.run_status();
}

bool statusEventRefreshesInstalledList(const pm::PluginStatusEvent& event, bool firstForWorkerType) {
  // A connected event refreshes each time, not just on first contact with a worker type.
  return firstForWorkerType || event.event_type() == pm::PLUGIN_STATUS_EVENT_TYPE_CONNECTED;
}

pm::ReadInstalledPluginNoticeRequest noticeReadRequest(const pm::InstalledPluginNoticeBundle& bundle,
                                                       const pm::InstalledPluginNoticeDocument& document) {
  pm::ReadInstalledPluginNoticeRequest request;
  request.set_id(bundle.id());
  request.set_subject_sha256(bundle.subject_sha256());
  request.set_relative_path(document.relative_path());
  request.set_expected_sha256(document.sha256());
  return request;
}

std::optional<QString> acceptedNoticeText(const pm::ReadInstalledPluginNoticeRequest& request,
                                          const pm::ReadInstalledPluginNoticeResponse& response) {
  // Pass the request that was actually sent: its expected digest is the one taken from the
  // listing.
  if (response.sha256() != request.expected_sha256()) {
    return std::nullopt;
  }
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a further call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const auto& bytes = response.utf8_content();
  // Naming QString matters: decode() returns a lazy object, and hasError() has an answer only once
  // the conversion has run.
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (decoder.hasError()) {
    return std::nullopt;
  }
  return text;
}

}  // namespace protocol::plugins
