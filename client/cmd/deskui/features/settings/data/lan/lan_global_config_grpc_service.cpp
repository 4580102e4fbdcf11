/*
 * Reads the node agent's LAN settings, changes one switch at a time, sets the channel password and
 * names peers. Each method makes one unary call with a ten-second deadline and sorts failures in
 * two stages: a bad call status is logged and thrown through handleGrpcError, then a reply that
 * reports failure is thrown through handleCommonError. Only getConfig hands data back. Callers
 * that want the interface get the shared instance from grpcLanGlobalConfigGateway.
 */
#include "features/settings/data/lan/lan_global_config_grpc_service.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "protocol/lan_share/lan_config_rules.h"
#include "vantrel/facade/lan_share/global_config.pb.h"

namespace features::settings {

namespace {

namespace lcfg_pb = vantrel::facade::lan_share;

// The paths are part of the wire contract: package, service and method must match the server's
// exactly, or gRPC answers UNIMPLEMENTED.
constexpr core::connection::UnaryMethod<lcfg_pb::GetLANConfigRequest, lcfg_pb::GetLANConfigResponse> kLanCfgGet{
    "/vantrel.facade.lan_share.LANGlobalConfigService/GetLANConfig"};
constexpr core::connection::UnaryMethod<lcfg_pb::UpdateLANConfigRequest, lcfg_pb::UpdateLANConfigResponse> kLanCfgUpdate{
    "/vantrel.facade.lan_share.LANGlobalConfigService/UpdateLANConfig"};
constexpr core::connection::UnaryMethod<lcfg_pb::SetLANPasswordRequest, lcfg_pb::SetLANPasswordResponse> kLanCfgPassword{
    "/vantrel.facade.lan_share.LANGlobalConfigService/SetLANPassword"};
constexpr core::connection::UnaryMethod<lcfg_pb::SetPeerNicknameRequest, lcfg_pb::SetPeerNicknameResponse> kLanCfgNickname{
    "/vantrel.facade.lan_share.LANGlobalConfigService/SetPeerNickname"};
constexpr std::chrono::milliseconds kLanCfgDeadline{10000};

const core::log::TaggedLogger& lanGlobalConfigLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanGlobalConfigGrpc"));
  return log;
}

QString lanCfgCodeName(const core::connection::RpcStatus& result) {
  return QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(result.status.error_code())).data());
}

// Every key other than the four tested here gives Enabled, so a new switch needs its own line
// before its key is used.
protocol::lan_share::LanSwitch switchOf(const QString& key) {
  using protocol::lan_share::LanSwitch;
  if (key == QLatin1String("share_compute")) return LanSwitch::ShareCompute;
  if (key == QLatin1String("allow_api_key_sharing")) return LanSwitch::AllowApiKeySharing;
  if (key == QLatin1String("share_knowledge")) return LanSwitch::ShareKnowledge;
  if (key == QLatin1String("share_analysis_asset_sync")) return LanSwitch::ShareAnalysisAssetSync;
  return LanSwitch::Enabled;
}

}  // namespace

LanGlobalConfigGrpcService::LanGlobalConfigGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanGlobalConfigGrpcService"), connector) {}

LanGlobalConfigGrpcService& LanGlobalConfigGrpcService::instance() {
  // Allocated once and never deleted, so its destructor does not run at exit and references to it
  // hold until the process ends.
  static auto* service = new LanGlobalConfigGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<LanGlobalConfig> LanGlobalConfigGrpcService::getConfig() {
  const auto stub = client();
  auto result = co_await stub.unary(kLanCfgGet, lcfg_pb::GetLANConfigRequest(), createCallOptions(kLanCfgDeadline));
  // The status comes first, because the response carries an answer only when the call itself
  // succeeded.
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("getLANConfig 失败: code=") + lanCfgCodeName(result));
    throw handleGrpcError(result.status);
  }
  // The node agent can refuse within a call that succeeded; the failure then sits in the reply,
  // not in the status.
  if (protocol::lan_share::lanConfigReplyFailed(result.response)) {
    throw handleCommonError(&result.response.error());
  }
  const auto c = protocol::lan_share::configOf(result.response);
  LanGlobalConfig config;
  config.enabled = c.enabled();
  config.displayName = QString::fromStdString(c.display_name());
  config.shareCompute = c.share_compute();
  config.shareKnowledge = c.share_knowledge();
  config.shareAnalysisAssetSync = c.share_analysis_asset_sync();
  config.allowApiKeySharing = c.allow_api_key_sharing();
  config.hasPassword = c.has_password();
  config.peerCount = c.peer_count();
  config.securityNotice = QString::fromStdString(c.security_notice());
  co_return config;
}

QCoro::Task<void> LanGlobalConfigGrpcService::updateSwitch(QString key, bool value) {
  const auto stub = client();
  // Nothing from the reply is returned, so a caller that wants to show the resulting configuration
  // calls getConfig again.
  auto result = co_await stub.unary(kLanCfgUpdate, protocol::lan_share::switchChange(switchOf(key), value),
                                    createCallOptions(kLanCfgDeadline));
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("updateLANConfig 失败: code=") + lanCfgCodeName(result));
    throw handleGrpcError(result.status);
  }
  if (protocol::lan_share::lanConfigReplyFailed(result.response)) {
    throw handleCommonError(&result.response.error());
  }
}

QCoro::Task<void> LanGlobalConfigGrpcService::setPassword(QString password) {
  lcfg_pb::SetLANPasswordRequest request;
  request.set_password(password.toStdString());
  // Overwritten as soon as the request has its UTF-8 copy and before the first suspension, since
  // the parameter lives in the coroutine frame until the task ends.
  password.fill(QChar(0));
  const auto stub = client();
  auto result = co_await stub.unaryWiping(kLanCfgPassword, std::move(request), createCallOptions(kLanCfgDeadline),
                                          [](lcfg_pb::SetLANPasswordRequest& r) {
                                            // Zeros are written over the characters in place;
                                            // clearing the field would set its length to zero and
                                            // could leave them in memory.
                                            std::fill(r.mutable_password()->begin(), r.mutable_password()->end(), '\0');
                                          });
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("setLANPassword 失败: code=") + lanCfgCodeName(result));
    throw handleGrpcError(result.status);
  }
  if (!result.response.success()) {
    // Reading an unset protobuf message field yields a default instance, which would look like a
    // real error without content, so null stands for a refusal that gives no details.
    throw handleCommonError(result.response.has_error() ? &result.response.error() : nullptr);
  }
}

QCoro::Task<void> LanGlobalConfigGrpcService::setPeerNickname(QString nodeId, QString nickname) {
  const auto stub = client();
  auto result = co_await stub.unary(kLanCfgNickname, protocol::lan_share::nicknameRequest(nodeId, nickname),
                                    createCallOptions(kLanCfgDeadline));
  if (!result.ok()) {
    lanGlobalConfigLog().e(QStringLiteral("setPeerNickname 失败"), core::log::LogError::named(QStringLiteral("GrpcError")));
    throw handleGrpcError(result.status);
  }
  if (!result.response.success()) {
    throw handleCommonError(result.response.has_error() ? &result.response.error() : nullptr);
  }
}

std::shared_ptr<LanGlobalConfigGateway> grpcLanGlobalConfigGateway() {
  // The aliasing constructor with an empty owner makes a pointer that refers to the singleton but
  // owns nothing, so dropping the last copy deletes nothing.
  return std::shared_ptr<LanGlobalConfigGateway>(std::shared_ptr<void>(), &LanGlobalConfigGrpcService::instance());
}

}  // namespace features::settings
