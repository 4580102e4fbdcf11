/*
 * Binds the paths of the health service's two unary calls, Ping and Check, to their request and
 * response types as compile-time constants.
 */
#pragma once

#include "core/connection/rpc_method.h"
#include "vantrel/client/health/health.pb.h"

namespace core::connection {

inline constexpr UnaryMethod<vantrel::client::health::PingRequest, vantrel::client::health::PongResponse> kHealthPing{
    "/vantrel.client.health.HealthService/Ping"};
inline constexpr UnaryMethod<vantrel::client::health::HealthCheckRequest, vantrel::client::health::HealthCheckResponse>
    kHealthCheck{"/vantrel.client.health.HealthService/Check"};

}  // namespace core::connection
