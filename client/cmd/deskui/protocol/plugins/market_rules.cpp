#include "protocol/plugins/market_rules.h"

#include <algorithm>

#include "core/utils/text_rules.h"
#include "protocol/common/wire.h"

namespace protocol::plugins {

using protocol::common::deterministicBytes;
using protocol::common::fromStd;
using protocol::common::isFailureCode;

MarketListingReader::Step MarketListingReader::fail(QString why) {
  done_ = true;
  failure_ = std::move(why);
  return Step::Failed;
}

MarketListingReader::Step MarketListingReader::accept(const pm::ListMarketPluginsResponse& page) {
  if (done_) {
    return failure_.isEmpty() && !responseError_ ? Step::Complete : Step::Failed;
  }
  if (page.has_error() && isFailureCode(page.error())) {
    responseError_ = page.error();
    return fail(QStringLiteral("插件市场分页返回失败"));
  }
  if (page.page() != nextPage_ || page.page_size() <= 0 || page.total() < 0 || !page.has_catalog()) {
    return fail(QStringLiteral("插件市场分页元数据无效"));
  }
  if (total_ && *total_ != page.total()) {
    return fail(QStringLiteral("插件市场分页期间总数漂移"));
  }
  const QByteArray catalog = deterministicBytes(page.catalog());
  if (catalog_ && *catalog_ != catalog) {
    return fail(QStringLiteral("插件市场分页期间目录快照漂移"));
  }
  total_ = page.total();
  catalog_ = catalog;

  int added = 0;
  for (const auto& entry : page.plugins()) {
    const QString id = fromStd(entry.info().plugin_id());
    if (id.isEmpty() || core::utils::trimmed(id) != id) {
      return fail(QStringLiteral("插件市场返回非规范 canonical ID"));
    }
    const QByteArray bytes = deterministicBytes(entry);
    const auto known = seen_.constFind(id);
    if (known != seen_.constEnd()) {
      if (*known != bytes) {
        return fail(QStringLiteral("插件市场同 ID 内容漂移：") + id);
      }
      continue;
    }
    seen_.insert(id, bytes);
    entries_.push_back(entry);
    ++added;
  }
  if (seen_.size() > *total_) {
    return fail(QStringLiteral("插件市场完整目录数量不一致"));
  }
  if (seen_.size() == *total_) {
    done_ = true;
    return Step::Complete;
  }
  // A page before the last that brings nothing new would make the reader loop forever.
  if (added == 0) {
    return fail(QStringLiteral("插件市场分页未前进"));
  }
  ++nextPage_;
  return Step::NeedNextPage;
}

bool detailsAnswerValid(const QString& requestedPluginId, const pm::GetMarketPluginDetailsResponse& response) {
  return response.has_plugin() && fromStd(response.plugin().info().plugin_id()) == requestedPluginId;
}

bool isOfficialCatalogEntry(const pm::MarketPluginInfo& entry) {
  const auto& identity = entry.canonical_identity();
  return entry.catalog_scope() == pm::PLUGIN_CATALOG_SCOPE_V1_OFFICIAL &&
         entry.support_tier() == pm::PLUGIN_SUPPORT_TIER_V1_REQUIRED &&
         identity.plugin_id() == entry.info().plugin_id() && identity.worker_type() == entry.info().worker_type() &&
         identity.version() == entry.info().version() &&
         entry.installability() != pm::PLUGIN_INSTALLABILITY_UNSPECIFIED;
}

InstallStreamReader::State InstallStreamReader::accept(const pm::InstallPluginProgress& message) {
  if (state_ == State::Failed) {
    return state_;
  }
  if (terminalSeen_) {
    violation_ = true;
    error_.reset();
    state_ = State::Failed;
    return state_;
  }
  fraction_ = std::clamp(message.progress() / 100.0, 0.0, 1.0);
  stageText_ = fromStd(message.message());
  if (message.has_error() && isFailureCode(message.error())) {
    terminalSeen_ = true;
    error_ = message.error();
    state_ = State::Failed;
  } else if (message.completed()) {
    terminalSeen_ = true;
    state_ = State::Succeeded;
  }
  return state_;
}

InstallStreamReader::State InstallStreamReader::finish() {
  if (state_ == State::Open) {
    state_ = State::Failed;
  }
  return state_;
}

PlanLayerKind readPlanLayerKind(int number) {
  switch (number) {
    case pm::PLUGIN_INSTALL_LAYER_TYPE_HOST:
      return PlanLayerKind::Host;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_MODULE:
      return PlanLayerKind::Module;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_RUNTIME:
      return PlanLayerKind::Runtime;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_OVERLAY:
      return PlanLayerKind::Overlay;
    case pm::PLUGIN_INSTALL_LAYER_TYPE_MODEL:
      return PlanLayerKind::Model;
    default:
      return PlanLayerKind::RootMetadata;
  }
}

PlanDevice readPlanDevice(int number) {
  switch (number) {
    case pm::PLUGIN_EXECUTION_DEVICE_CPU:
      return PlanDevice::Cpu;
    case pm::PLUGIN_EXECUTION_DEVICE_CUDA:
      return PlanDevice::Cuda;
    case pm::PLUGIN_EXECUTION_DEVICE_MPS:
      return PlanDevice::Mps;
    default:
      return PlanDevice::Undetermined;
  }
}

std::optional<std::int64_t> shownModelDownloadBytes(const pm::GetPluginInstallPlanResponse& plan) {
  if (!plan.model_download_size_known()) {
    return std::nullopt;
  }
  return plan.model_download_bytes();
}

pm::PluginDevicePreference toWire(DeviceChoice choice) {
  switch (choice) {
    case DeviceChoice::CpuOnly:
      return pm::PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED;
    case DeviceChoice::GpuFirst:
      return pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED;
    case DeviceChoice::Automatic:
      break;
  }
  return pm::PLUGIN_DEVICE_PREFERENCE_AUTO;
}

DeviceChoice readDevicePreference(int number) {
  switch (number) {
    case pm::PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED:
      return DeviceChoice::CpuOnly;
    case pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED:
      return DeviceChoice::GpuFirst;
    default:
      return DeviceChoice::Automatic;
  }
}

bool uninstallDone(const pm::UninstallPluginResponse& response) {
  return response.success() && !(response.has_error() && isFailureCode(response.error()));
}

bool rollbackDone(const pm::RollbackPluginResponse& response) { return response.success(); }

}  // namespace protocol::plugins
