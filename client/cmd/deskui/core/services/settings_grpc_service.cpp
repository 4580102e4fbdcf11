#include "core/services/settings_grpc_service.h"

#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "core/services/public_failure_wire.h"
#include "vantrel/facade/settings/settings.pb.h"

namespace core::services {
namespace {

namespace pb = vantrel::facade::settings;

constexpr connection::UnaryMethod<pb::GetSettingRequest, pb::GetSettingResponse> kGetSetting{
    "/vantrel.facade.settings.UserSettingsService/GetSetting"};
constexpr connection::UnaryMethod<pb::SetSettingRequest, pb::SetSettingResponse> kSetSetting{
    "/vantrel.facade.settings.UserSettingsService/SetSetting"};

// Follows whichever channel provider is installed; none means no channel.
struct InstalledChannel final {
  connection::ChannelProvider* target = nullptr;
  connection::ForwardedChannel channel{[this] { return target; }};
};

InstalledChannel& installedChannel() {
  static InstalledChannel channel;
  return channel;
}

std::unique_ptr<SettingsGrpcService>& installedService() {
  static std::unique_ptr<SettingsGrpcService> service;
  return service;
}

const log::TaggedLogger& settingsLog() {
  static const log::TaggedLogger logger(QStringLiteral("SettingsGrpcService"));
  return logger;
}

connection::CallOptions withDeadline() {
  connection::CallOptions options;
  options.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kSettingsCallDeadline);
  return options;
}

}  // namespace

SettingsGrpcService::SettingsGrpcService(connection::ChannelProvider& channels,
                                         std::shared_ptr<connection::AccessEventObserver> observer)
    : stub_(channels, std::move(observer)) {}

SettingsGrpcService& SettingsGrpcService::instance() {
  auto& service = installedService();
  if (!service) {
    service = std::make_unique<SettingsGrpcService>(installedChannel().channel);
  }
  return *service;
}

void SettingsGrpcService::useChannel(connection::ChannelProvider* channels,
                                     std::shared_ptr<connection::AccessEventObserver> observer) {
  installedChannel().target = channels;
  installedService() = std::make_unique<SettingsGrpcService>(installedChannel().channel, std::move(observer));
}

QCoro::Task<std::optional<QString>> SettingsGrpcService::getSetting(QString key) {
  pb::GetSettingRequest request;
  request.set_key(key.toStdString());
  const auto options = withDeadline();
  const auto result = co_await stub_.unary(kGetSetting, std::move(request), options);
  if (!result.ok()) {
    settingsLog().e(QStringLiteral("getSetting 失败: key=") + key + QStringLiteral(" code=") +
                    QString::fromUtf8(connection::statusCodeName(static_cast<int>(result.status.error_code())).data()));
    throw grpcPublicFailureFromError(result.status);
  }
  if (hasFailure(result.response)) {
    settingsLog().e(QStringLiteral("getSetting 失败: key=") + key + QStringLiteral(" publicCode=") +
                    errorCodeName(result.response.error().code()));
    throw commonPublicFailureFromError(result.response.error());
  }
  if (result.response.found()) {
    co_return QString::fromStdString(result.response.value());
  }
  co_return std::nullopt;
}

QCoro::Task<void> SettingsGrpcService::storeSetting(QString key, QString value) {
  pb::SetSettingRequest request;
  request.set_key(key.toStdString());
  request.set_value(value.toStdString());
  const auto options = withDeadline();
  const auto result = co_await stub_.unary(kSetSetting, std::move(request), options);
  if (!result.ok()) {
    settingsLog().e(QStringLiteral("setSetting 失败: key=") + key + QStringLiteral(" code=") +
                    QString::fromUtf8(connection::statusCodeName(static_cast<int>(result.status.error_code())).data()));
    throw grpcPublicFailureFromError(result.status);
  }
  if (!result.response.success()) {
    const auto* error = result.response.has_error() ? &result.response.error() : nullptr;
    settingsLog().e(QStringLiteral("setSetting 失败: key=") + key + QStringLiteral(" publicCode=") +
                    errorCodeName(error != nullptr ? error->code() : 0));
    throw commonPublicFailureFromError(error);
  }
}

}  // namespace core::services
