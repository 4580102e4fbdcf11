#pragma once

#include "vantrel/common/telemetry.pb.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace core::router {
class Location;
class Router;
}  // namespace core::router

namespace app {

using TelemetryRouteId = vantrel::common::TelemetryRouteId;

// The route id recorded for a location's exact path; NOT_FOUND for every other path
// (the persona pages and unmatched locations included).
[[nodiscard]] TelemetryRouteId telemetryRouteIdForPath(const QString& path);

// Records route visits, once per change of route id.
class RouteTelemetryTracker final {
 public:
  using Recorder = std::function<QCoro::Task<>(TelemetryRouteId)>;

  explicit RouteTelemetryTracker(Recorder recorder) : recorder_(std::move(recorder)) {}

  // Records the location's route id when it differs from the last one recorded.
  QCoro::Task<> track(const core::router::Location& location);
  [[nodiscard]] std::optional<TelemetryRouteId> lastRouteId() const { return last_; }

 private:
  Recorder recorder_;
  std::optional<TelemetryRouteId> last_;
};

// Tracks every location the router shows (shell pages and the not-found page alike) for as
// long as the router lives. The tracker must outlive the router's signals.
void trackRouteVisits(core::router::Router& router, RouteTelemetryTracker& tracker);

}  // namespace app
