#include "features/plugins/data/image_ocr/ocr_config_clients.h"

#include "features/plugins/data/image_ocr/image_ocr_call.h"
#include "features/plugins/data/image_ocr/ocr_config_mapping.h"

namespace features::plugin_manager {

namespace {

namespace config_pb = ocr_config_wire::pb;
using core::connection::UnaryMethod;

constexpr UnaryMethod<config_pb::GetEngineConfigRequest, config_pb::GetEngineConfigResponse> kGetEngineConfig{
    "/vantrel.client.plugins.image_ocr.config.EngineConfigService/GetConfig"};
constexpr UnaryMethod<config_pb::UpdateEngineConfigRequest, config_pb::UpdateEngineConfigResponse> kUpdateEngineConfig{
    "/vantrel.client.plugins.image_ocr.config.EngineConfigService/UpdateConfig"};
constexpr UnaryMethod<config_pb::ResetEngineConfigRequest, config_pb::ResetEngineConfigResponse> kResetEngineConfig{
    "/vantrel.client.plugins.image_ocr.config.EngineConfigService/ResetConfig"};
constexpr UnaryMethod<config_pb::GetQueueConfigRequest, config_pb::GetQueueConfigResponse> kGetQueueConfig{
    "/vantrel.client.plugins.image_ocr.config.QueueConfigService/GetConfig"};
constexpr UnaryMethod<config_pb::UpdateQueueConfigRequest, config_pb::UpdateQueueConfigResponse> kUpdateQueueConfig{
    "/vantrel.client.plugins.image_ocr.config.QueueConfigService/UpdateConfig"};
constexpr UnaryMethod<config_pb::ResetQueueConfigRequest, config_pb::ResetQueueConfigResponse> kResetQueueConfig{
    "/vantrel.client.plugins.image_ocr.config.QueueConfigService/ResetConfig"};

}  // namespace

QCoro::Task<OcrEngineConfigAnswer> EngineConfigServiceClient::getConfig() const {
  const auto response = co_await image_ocr_call::unary(client_, kGetEngineConfig, config_pb::GetEngineConfigRequest{});
  co_return ocr_config_wire::engineAnswer(response);
}
QCoro::Task<OcrConfigChange> EngineConfigServiceClient::updateConfig(OcrEngineConfig config) const {
  const auto response =
      co_await image_ocr_call::unary(client_, kUpdateEngineConfig, ocr_config_wire::engineUpdate(config));
  co_return ocr_config_wire::engineUpdated(response);
}
QCoro::Task<OcrConfigChange> EngineConfigServiceClient::resetConfig() const {
  const auto response = co_await image_ocr_call::unary(client_, kResetEngineConfig, config_pb::ResetEngineConfigRequest{});
  co_return ocr_config_wire::engineReset(response);
}

QCoro::Task<OcrQueueConfigAnswer> QueueConfigServiceClient::getConfig() const {
  const auto response = co_await image_ocr_call::unary(client_, kGetQueueConfig, config_pb::GetQueueConfigRequest{});
  co_return ocr_config_wire::queueAnswer(response);
}
QCoro::Task<OcrConfigChange> QueueConfigServiceClient::updateConfig(OcrQueueConfig config) const {
  const auto response =
      co_await image_ocr_call::unary(client_, kUpdateQueueConfig, ocr_config_wire::queueUpdate(config));
  co_return ocr_config_wire::queueUpdated(response);
}
QCoro::Task<OcrConfigChange> QueueConfigServiceClient::resetConfig() const {
  const auto response = co_await image_ocr_call::unary(client_, kResetQueueConfig, config_pb::ResetQueueConfigRequest{});
  co_return ocr_config_wire::queueReset(response);
}

}  // namespace features::plugin_manager
