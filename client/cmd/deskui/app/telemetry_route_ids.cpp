/*
 * Turns router locations into telemetry route ids and passes them to a recorder. A path is looked
 * up in an exact-match table, and the tracker then drops the id if it equals the previous one, or
 * else stores it and awaits the recorder. The router's locationChanged signal drives this, with
 * one direct call for a location the router already holds when tracking is set up.
 */
#include "app/telemetry_route_ids.h"

#include "core/router/location.h"
// router.h keeps QPointers of these types; they must be complete where it is included.
#include "core/router/navigation_shell.h"
#include "core/router/router.h"

#include <QWidget>

#include <QHash>

namespace app {

namespace c = vantrel::common;

TelemetryRouteId telemetryRouteIdForPath(const QString& path) {
  // Built once, on the first call. Keys match the whole string, so "/environment/gpu" gives
  // ENV_GPU while "/environment/gpu/x" falls through to NOT_FOUND instead of its parent's id.
  static const QHash<QString, TelemetryRouteId> table{
      {QStringLiteral("/"), c::TELEMETRY_ROUTE_ID_HOME},
      {QStringLiteral("/file-index"), c::TELEMETRY_ROUTE_ID_FILE_INDEX},
      {QStringLiteral("/image-tools"), c::TELEMETRY_ROUTE_ID_IMAGE_TOOLS},
      {QStringLiteral("/document-tools"), c::TELEMETRY_ROUTE_ID_DOCUMENT_TOOLS},
      {QStringLiteral("/video-tools"), c::TELEMETRY_ROUTE_ID_VIDEO_TOOLS},
      {QStringLiteral("/convert"), c::TELEMETRY_ROUTE_ID_CONVERT},
      {QStringLiteral("/llm"), c::TELEMETRY_ROUTE_ID_LLM},
      {QStringLiteral("/knowledge-base"), c::TELEMETRY_ROUTE_ID_KNOWLEDGE_BASE},
      {QStringLiteral("/task-monitor"), c::TELEMETRY_ROUTE_ID_TASK_MONITOR},
      {QStringLiteral("/file-processor"), c::TELEMETRY_ROUTE_ID_FILE_PROCESSOR},
      {QStringLiteral("/lan-sharing"), c::TELEMETRY_ROUTE_ID_LAN_SHARING},
      {QStringLiteral("/meeting"), c::TELEMETRY_ROUTE_ID_MEETING},
      {QStringLiteral("/voice-production"), c::TELEMETRY_ROUTE_ID_VOICE_PRODUCTION},
      {QStringLiteral("/translation"), c::TELEMETRY_ROUTE_ID_TRANSLATION},
      {QStringLiteral("/text-analysis"), c::TELEMETRY_ROUTE_ID_TEXT_ANALYSIS},
      {QStringLiteral("/text-analysis/classifier"), c::TELEMETRY_ROUTE_ID_CLASSIFIER},
      {QStringLiteral("/environment"), c::TELEMETRY_ROUTE_ID_ENVIRONMENT},
      {QStringLiteral("/environment/gpu"), c::TELEMETRY_ROUTE_ID_ENV_GPU},
      {QStringLiteral("/environment/cpu"), c::TELEMETRY_ROUTE_ID_ENV_CPU},
      {QStringLiteral("/environment/memory"), c::TELEMETRY_ROUTE_ID_ENV_MEMORY},
      {QStringLiteral("/environment/disk"), c::TELEMETRY_ROUTE_ID_ENV_DISK},
      {QStringLiteral("/environment/os"), c::TELEMETRY_ROUTE_ID_ENV_OS},
      {QStringLiteral("/settings"), c::TELEMETRY_ROUTE_ID_SETTINGS},
      {QStringLiteral("/settings/support"), c::TELEMETRY_ROUTE_ID_SUPPORT},
      {QStringLiteral("/settings/profile"), c::TELEMETRY_ROUTE_ID_PROFILE_EDIT},
      {QStringLiteral("/settings/spaces"), c::TELEMETRY_ROUTE_ID_SPACE_MANAGEMENT},
      {QStringLiteral("/auth/required"), c::TELEMETRY_ROUTE_ID_AUTH_REQUIRED},
  };
  return table.value(path, c::TELEMETRY_ROUTE_ID_NOT_FOUND);
}

QCoro::Task<> RouteTelemetryTracker::track(const core::router::Location& location) {
  const auto id = telemetryRouteIdForPath(location.path());
  // The comparison is on ids, not paths: two different unmatched paths in a row both give
  // NOT_FOUND and count as one visit. An empty last_ equals no id, so the first visit passes.
  if (last_ == id) {
    co_return;
  }
  // Stored before the await, so a track() call that arrives while the recorder is suspended
  // already compares against this id.
  last_ = id;
  if (recorder_) {
    co_await recorder_(id);
  }
}

void trackRouteVisits(core::router::Router& router, RouteTelemetryTracker& tracker) {
  // The router is also the context object, which ends the connection with it. The returned task is
  // dropped because a QCoro task starts at once and runs on without its handle; location is read
  // only before the first suspension.
  QObject::connect(&router, &core::router::Router::locationChanged, &router,
                   [&tracker](const core::router::Location& location) { tracker.track(location); });
  // The signal reports later changes only, so a location that is already set is tracked by hand.
  if (!router.location().isEmpty()) {
    tracker.track(router.location());
  }
}

}  // namespace app
