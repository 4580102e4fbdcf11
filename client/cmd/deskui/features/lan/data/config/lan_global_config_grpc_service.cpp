/*
 * Translates between the LAN configuration types of the domain and the protobuf messages of the
 * node agent. Each remote call takes the same path: send under the shared deadline, throw through
 * handleGrpcError if the call itself failed, throw through handleCommonError if the reply carries
 * an error, and only then use the reply. Switch changes go through updateConfig, which may in turn
 * call loadConfig. No configuration is cached here; callers get what the agent answered.
 */
#include "features/lan/data/config/lan_global_config_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "protocol/lan_share/lan_config_rules.h"
#include "vantrel/facade/lan_share/global_config.pb.h"

namespace features::lan {

namespace {

namespace lcfg_pb = vantrel::facade::lan_share;

constexpr core::connection::UnaryMethod<lcfg_pb::GetLANConfigRequest, lcfg_pb::GetLANConfigResponse> kLanCfgGet{
    "/vantrel.facade.lan_share.LANGlobalConfigService/GetLANConfig"};
constexpr core::connection::UnaryMethod<lcfg_pb::UpdateLANConfigRequest, lcfg_pb::UpdateLANConfigResponse> kLanCfgUpdate{
    "/vantrel.facade.lan_share.LANGlobalConfigService/UpdateLANConfig"};
constexpr core::connection::UnaryMethod<lcfg_pb::SetLANPasswordRequest, lcfg_pb::SetLANPasswordResponse> kLanCfgPassword{
    "/vantrel.facade.lan_share.LANGlobalConfigService/SetLANPassword"};
constexpr core::connection::UnaryMethod<lcfg_pb::SetPeerNicknameRequest, lcfg_pb::SetPeerNicknameResponse> kLanCfgNickname{
    "/vantrel.facade.lan_share.LANGlobalConfigService/SetPeerNickname"};
constexpr std::chrono::milliseconds kLanCfgDeadline{10000};

// Built on first use, so it does not depend on the initialisation order of statics in other
// translation units.
const core::log::TaggedLogger& lanGlobalConfigLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanGlobalConfigGrpc"));
  return log;
}

QString lanCfgCodeName(const core::connection::RpcStatus& result) {
  return QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.status.error_code())).data());
}

}  // namespace

LanGlobalConfigGrpcService::LanGlobalConfigGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanGlobalConfigGrpcService"), connector) {}

// Allocated once and never deleted, so the reference stays valid until the process ends.
// grpcLanGlobalConfigGateway relies on that.
LanGlobalConfigGrpcService& LanGlobalConfigGrpcService::instance() {
  static auto* service = new LanGlobalConfigGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// Serves both the loaded and the echoed configuration. A field missing here would keep its
// LanGlobalConfig default on both paths.
LanGlobalConfig lanGlobalConfigFromPb(const lcfg_pb::LANGlobalConfig& c) {
  LanGlobalConfig config;
  config.enabled = c.enabled();
  config.displayName = QString::fromStdString(c.display_name());
  config.shareCompute = c.share_compute();
  config.allowApiKeySharing = c.allow_api_key_sharing();
  config.shareKnowledge = c.share_knowledge();
  config.shareAnalysisAssetSync = c.share_analysis_asset_sync();
  config.peerCount = c.peer_count();
  config.grpcPort = c.grpc_port();
  config.hasPassword = c.has_password();
  config.passwordHint = QString::fromStdString(c.password_hint());
  config.securityNotice = QString::fromStdString(c.security_notice());
  return config;
}

QCoro::Task<LanGlobalConfig> LanGlobalConfigGrpcService::loadConfig() {
  const auto stub = client();
  auto result = co_await stub.unary(kLanCfgGet, lcfg_pb::GetLANConfigRequest(), createCallOptions(kLanCfgDeadline));
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("loadConfig 失败: code=") + lanCfgCodeName(result));
    throw handleGrpcError(result.status);
  }
  // A call that succeeded as gRPC can still carry an error in its reply, so result.ok() alone does
  // not prove success.
  if (protocol::lan_share::lanConfigReplyFailed(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  co_return lanGlobalConfigFromPb(protocol::lan_share::configOf(result.response));
}

QCoro::Task<void> LanGlobalConfigGrpcService::updateSwitch(QString key, bool value) {
  // When the key yields no change, nothing is sent and the caller sees a normal completion.
  const auto change = lanSwitchChange(key, value);
  if (!change) co_return;
  (void)co_await updateConfig(*change);
}

QCoro::Task<LanGlobalConfig> LanGlobalConfigGrpcService::updateConfig(LanConfigUpdate change) {
  lcfg_pb::UpdateLANConfigRequest request;
  // These tests ask whether a value is present, not what it is: a grpcPort holding 0 or an enabled
  // holding false is still sent, while an empty optional leaves the field unset.
  if (change.enabled) request.set_enabled(*change.enabled);
  if (change.displayName) request.set_display_name(change.displayName->toStdString());
  if (change.shareCompute) request.set_share_compute(*change.shareCompute);
  if (change.shareKnowledge) request.set_share_knowledge(*change.shareKnowledge);
  if (change.shareAnalysisAssetSync) request.set_share_analysis_asset_sync(*change.shareAnalysisAssetSync);
  if (change.grpcPort) request.set_grpc_port(*change.grpcPort);
  if (change.allowApiKeySharing) request.set_allow_api_key_sharing(*change.allowApiKeySharing);
  const auto stub = client();
  auto result = co_await stub.unary(kLanCfgUpdate, std::move(request), createCallOptions(kLanCfgDeadline));
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("updateConfig 失败: code=") + lanCfgCodeName(result));
    throw handleGrpcError(result.status);
  }
  if (protocol::lan_share::lanConfigReplyFailed(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  // From here on the agent has accepted the update. A failing reload is wrapped so that callers
  // can tell "taken but not read back" from a refused update; the wrapper carries the original
  // exception. The co_await has to stay inside the try for that exception to be caught.
  if (protocol::lan_share::updateNeedsReload(result.response)) {
    try {
      co_return co_await loadConfig();
    } catch (...) {
      throw LanConfigReadBackFailure(std::current_exception());
    }
  }
  co_return lanGlobalConfigFromPb(result.response.config());
}

QCoro::Task<void> LanGlobalConfigGrpcService::setPassword(QString password) {
  lcfg_pb::SetLANPasswordRequest request;
  request.set_password(password.toStdString());
  // Has to follow the conversion above: fill() keeps the length and replaces every character, so
  // in the other order the request would carry null characters.
  password.fill(QChar(0));
  const auto stub = client();
  // The callback overwrites the password bytes inside the request itself. Filling keeps the
  // string's size, so the existing characters are written over rather than just dropped.
  auto result = co_await stub.unaryWiping(kLanCfgPassword, std::move(request), createCallOptions(kLanCfgDeadline),
                                          [](lcfg_pb::SetLANPasswordRequest& r) {
                                            std::fill(r.mutable_password()->begin(), r.mutable_password()->end(), '\0');
                                          });
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("setPassword 失败"));
    throw handleGrpcError(result.status);
  }
  // Only an error fails the call; the success flag is not read.
  if (protocol::lan_share::lanConfigReplyFailed(result.response)) {
    throw handleCommonError(&result.response.error());
  }
}

// The by-value parameters live in the coroutine frame, so the caller's strings may go away while
// the task is still running.
QCoro::Task<void> LanGlobalConfigGrpcService::setPeerNickname(QString nodeId, QString nickname) {
  const auto stub = client();
  auto result = co_await stub.unary(kLanCfgNickname, protocol::lan_share::nicknameRequest(nodeId, nickname),
                                    createCallOptions(kLanCfgDeadline));
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("setPeerNickname 失败"), core::log::LogError::named(QStringLiteral("GrpcError")));
    throw handleGrpcError(result.status);
  }
  if (protocol::lan_share::lanConfigReplyFailed(result.response)) {
    throw handleCommonError(&result.response.error());
  }
}

// The aliasing constructor with an empty owner gives a non-null pointer that owns nothing:
// releasing the last copy deletes nothing. This is valid only because the instance is never
// destroyed.
std::shared_ptr<LanGlobalConfigGateway> grpcLanGlobalConfigGateway() {
  return std::shared_ptr<LanGlobalConfigGateway>(std::shared_ptr<void>(), &LanGlobalConfigGrpcService::instance());
}

}  // namespace features::lan
