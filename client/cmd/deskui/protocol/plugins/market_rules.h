#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "vantrel/client/plugins/management/market.pb.h"

namespace protocol::plugins {

namespace pm = vantrel::client::plugins::management;

// Reads a whole market listing page by page (page 1, 2, ... of kMarketPageSize) and rejects any
// listing that breaks the node agent's paging rules, instead of showing it partially.
class MarketListingReader final {
public:
  static constexpr int kMarketPageSize = 100;

  enum class Step { NeedNextPage, Complete, Failed };

  // The page to ask for next; 1 at first.
  [[nodiscard]] int nextPage() const { return nextPage_; }

  // Feeds the answer to nextPage(). After Complete or Failed nothing more is accepted.
  Step accept(const pm::ListMarketPluginsResponse& page);

  [[nodiscard]] const std::vector<pm::MarketPluginInfo>& entries() const { return entries_; }
  // The client's text of what broke, shown as the state error of the listing.
  [[nodiscard]] const QString& failure() const { return failure_; }
  // Set when a page answered with a failure in error: the listing ends with that error.
  [[nodiscard]] const std::optional<vantrel::client::common::Error>& responseError() const { return responseError_; }

private:
  Step fail(QString why);

  int nextPage_ = 1;
  bool done_ = false;
  std::optional<int> total_;
  std::optional<QByteArray> catalog_;
  QHash<QString, QByteArray> seen_;
  std::vector<pm::MarketPluginInfo> entries_;
  QString failure_;
  std::optional<vantrel::client::common::Error> responseError_;
};

// The details answer counts only for the plugin asked about.
[[nodiscard]] bool detailsAnswerValid(const QString& requestedPluginId, const pm::GetMarketPluginDetailsResponse& response);

// A member of the official catalogue: scope, tier, canonical identity agreeing with info, and a
// known installability.
[[nodiscard]] bool isOfficialCatalogEntry(const pm::MarketPluginInfo& entry);

// Follows one install stream; exactly one terminal message, nothing after it, and an end
// without success is a failure.
class InstallStreamReader final {
public:
  enum class State { Open, Succeeded, Failed };

  State accept(const pm::InstallPluginProgress& message);
  State finish();

  [[nodiscard]] State state() const { return state_; }
  // Fraction 0..1 of the last progress message.
  [[nodiscard]] double fraction() const { return fraction_; }
  [[nodiscard]] const QString& stageText() const { return stageText_; }
  // The error of a failure message; absent for a protocol violation or an early end.
  [[nodiscard]] const std::optional<vantrel::client::common::Error>& error() const { return error_; }
  [[nodiscard]] bool protocolViolation() const { return violation_; }

private:
  State state_ = State::Open;
  bool terminalSeen_ = false;
  bool violation_ = false;
  double fraction_ = 0.0;
  QString stageText_;
  std::optional<vantrel::client::common::Error> error_;
};

enum class PlanLayerKind { RootMetadata, Host, Module, Runtime, Overlay, Model };
enum class PlanDevice { Undetermined, Cpu, Cuda, Mps };

// Unspecified and unknown layer numbers read as root metadata; devices as undetermined.
[[nodiscard]] PlanLayerKind readPlanLayerKind(int number);
[[nodiscard]] PlanDevice readPlanDevice(int number);

// The model download size is shown only when the plan says it is known.
[[nodiscard]] std::optional<std::int64_t> shownModelDownloadBytes(const pm::GetPluginInstallPlanResponse& plan);

// The three device choices of the client, sent as 1, 2 and 3.
enum class DeviceChoice { Automatic, CpuOnly, GpuFirst };
[[nodiscard]] pm::PluginDevicePreference toWire(DeviceChoice choice);
// 0 and unknown numbers read as automatic.
[[nodiscard]] DeviceChoice readDevicePreference(int number);

// Uninstall is done only with success and no failure in error; rollback with success alone.
[[nodiscard]] bool uninstallDone(const pm::UninstallPluginResponse& response);
[[nodiscard]] bool rollbackDone(const pm::RollbackPluginResponse& response);

}  // namespace protocol::plugins
