/*
 * Feeds scripted pages to the market listing and records what was requested, returned or thrown.
 * The collect() helpers turn the asynchronous walk into a blocking call and sort its outcome into
 * entries, a rule break or a paging failure. The paging tests cover the page cap, a full read and
 * one broken rule per case. The remaining tests check the plugin conversions: how unknown enum
 * numbers, absent submessages and raw error texts appear in the app's models.
 */
#include "features/plugins/data/market_paging.h"

#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/paging/pager.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "core/services/state_error.h"
#include "features/plugins/data/plugin_conversions.h"

#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace features::plugin_manager {
namespace {

using core::async::blockingWait;

pm::MarketPluginInfo entry(const std::string& id, const std::string& name = "n") {
  pm::MarketPluginInfo e;
  e.mutable_info()->set_plugin_id(id);
  e.mutable_info()->set_name(name);
  return e;
}

// Yields a page that is valid by default, so a test spoils just the argument or field it is about.
// The page size matches the 100 that the listing asks for.
pm::ListMarketPluginsResponse page(int number, int total, std::vector<pm::MarketPluginInfo> entries,
                                   const std::string& revision = "r1") {
  pm::ListMarketPluginsResponse r;
  r.set_page(number);
  r.set_page_size(100);
  r.set_total(total);
  r.mutable_catalog()->set_revision_sha256(revision);
  for (auto& e : entries) {
    *r.add_plugins() = e;
  }
  return r;
}

// Outcome of one listing: at most one of failure and paging is set, and entries is filled only on
// success. requests holds the page and size of each fetch in order, also when the listing failed.
struct Collected {
  std::vector<pm::MarketPluginInfo> entries;
  QString failure;
  std::optional<core::paging::PagingFailureCause> paging;
  std::vector<std::pair<int, int>> requests;
};

Collected collect(std::function<pm::ListMarketPluginsResponse(int)> answer) {
  Collected out;
  // State is handed over as arguments because a coroutine copies its parameters into its frame,
  // whereas the captures of a coroutine lambda stay in the lambda object and can be gone when it
  // resumes.
  auto fetch = core::async::bindFrame(
      [](auto* out, auto answer, int number, int size) -> QCoro::Task<pm::ListMarketPluginsResponse> {
        out->requests.emplace_back(number, size);
        co_return answer(number);
      },
      &out, answer);
  auto check = [](const pm::ListMarketPluginsResponse& r) {
    if (core::services::hasFailure(r)) {
      throw core::services::commonPublicFailureFromError(r.error());
    }
  };
  try {
    // Assigned only if the walk returns, so entries stays empty after a throw. Exceptions other
    // than the two caught below, such as CommonPublicFailure, reach the test.
    out.entries = blockingWait(collectMarketPluginPages(fetch, check));
  } catch (const core::services::StateError& e) {
    out.failure = e.message();
  } catch (const core::paging::PagingFailure& e) {
    out.paging = e.cause();
  }
  return out;
}

// Page numbers start at 1, so page 1 is index 0. A request past the script gets a blank response
// instead of an out-of-range read.
Collected collect(std::vector<pm::ListMarketPluginsResponse> pages) {
  return collect([pages](int number) {
    const auto index = static_cast<std::size_t>(number - 1);
    return index < pages.size() ? pages[index] : pm::ListMarketPluginsResponse();
  });
}

// A node agent whose total is never reached while each page brings one new entry: the listing
// stops at the page cap, or before the second page when the total is past what the cap can
// read, instead of reading and holding entries without end.
TEST(MarketPaging, AnEndlessCatalogueStopsAtThePageCap) {
  struct Case {
    const char* name;
    int total;
    std::size_t requests;
  } const cases[] = {{"total past the cap", std::numeric_limits<int>::max(), 1},
                     {"total within it", core::paging::kMaxPages * 100, std::size_t(core::paging::kMaxPages)}};
  for (const auto& c : cases) {
    const int total = c.total;
    const auto out = collect([total](int number) { return page(number, total, {entry("p" + std::to_string(number))}); });
    EXPECT_EQ(out.paging, core::paging::PagingFailureCause::tooManyPages) << c.name;
    EXPECT_EQ(out.requests.size(), c.requests) << c.name;
    EXPECT_TRUE(out.entries.empty()) << c.name;
  }
}

TEST(MarketPaging, ReadsTheWholeCatalogueInFirstSeenOrder) {
  // A total of 0 is complete with the first, empty page and is not taken for a page that fails to
  // advance.
  EXPECT_TRUE(collect({page(1, 0, {})}).entries.empty());
  std::vector<pm::ListMarketPluginsResponse> pages;
  for (int p = 0; p < 3; ++p) {
    std::vector<pm::MarketPluginInfo> entries;
    // 100, 100 and 50 entries make 250, numbered through from plugin-0 to plugin-249.
    for (int i = 0; i < (p < 2 ? 100 : 50); ++i) {
      entries.push_back(entry("plugin-" + std::to_string(p * 100 + i)));
    }
    pages.push_back(page(p + 1, 250, entries));
  }
  const auto all = collect(pages);
  ASSERT_TRUE(all.failure.isEmpty()) << all.failure.toStdString();
  ASSERT_EQ(all.entries.size(), 250U);
  EXPECT_EQ(all.entries.back().info().plugin_id(), "plugin-249");
  // Three requests and no fourth: reaching the total ends the walk, not the arrival of a blank
  // page.
  EXPECT_EQ(all.requests, (std::vector<std::pair<int, int>>{{1, 100}, {2, 100}, {3, 100}}));
}

TEST(MarketPaging, BrokenSnapshotsFailWithWhatBroke) {
  // Both start as a valid one-entry page and lose a single piece of metadata, so the failure can
  // only come from that.
  auto badPageSize = page(1, 1, {entry("a")});
  badPageSize.set_page_size(0);
  auto noCatalog = page(1, 1, {entry("a")});
  noCatalog.clear_catalog();
  struct Case {
    const char* name;
    std::vector<pm::ListMarketPluginsResponse> pages;
    const char* failure;
  };
  // The drift cases announce 3 entries and deliver 1 on the first page, which forces a second
  // request where the change shows. Repeating an entry unchanged counts as no progress, while the
  // same id with another name is reported as changed content.
  const Case cases[] = {
      {"page echo", {page(2, 1, {entry("a")})}, "插件市场分页元数据无效"},
      {"page size 0", {badPageSize}, "插件市场分页元数据无效"},
      {"negative total", {page(1, -1, {})}, "插件市场分页元数据无效"},
      {"no catalogue", {noCatalog}, "插件市场分页元数据无效"},
      {"total drift", {page(1, 3, {entry("a")}), page(2, 4, {entry("b")})}, "插件市场分页期间总数漂移"},
      {"snapshot drift", {page(1, 3, {entry("a")}), page(2, 3, {entry("b")}, "r2")}, "插件市场分页期间目录快照漂移"},
      {"not canonical", {page(1, 1, {entry(" rerank")})}, "插件市场返回非规范 canonical ID"},
      {"empty id", {page(1, 1, {entry("")})}, "插件市场返回非规范 canonical ID"},
      {"repeat only", {page(1, 3, {entry("a")}), page(2, 3, {entry("a")})}, "插件市场分页未前进"},
      {"same id, other content", {page(1, 3, {entry("a")}), page(2, 3, {entry("a", "other")})},
       "插件市场同 ID 内容漂移：a"},
      {"more than total", {page(1, 1, {entry("a"), entry("b")})}, "插件市场完整目录数量不一致"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect(c.pages).failure, QString::fromUtf8(c.failure)) << c.name;
  }
  // An answer that reports a failure ends the listing with its public failure.
  auto failed = page(1, 1, {entry("a")});
  // The page is otherwise valid and complete, so only the check that runs before the reader can
  // end the listing here.
  failed.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_INVALID_REQUEST);
  EXPECT_THROW(collect({failed}), core::services::CommonPublicFailure);
}

TEST(PluginConversions, EnumsFoldAndEmptyTextsBecomeNone) {
  // Stopping and unreachable have no state of their own in the app and are folded into stopped.
  EXPECT_EQ(PluginRunStatusX::fromPb(pm::WORKER_STATUS_STOPPING), PluginRunStatus::stopped);
  EXPECT_EQ(PluginRunStatusX::fromPb(pm::WORKER_STATUS_UNREACHABLE), PluginRunStatus::stopped);
  // Takes a plain number: 10 is known and means upgrading, whereas 77 is unknown and falls back to
  // stopped.
  EXPECT_EQ(PluginRunStatusX::fromPb(10), PluginRunStatus::upgrading);
  EXPECT_EQ(PluginRunStatusX::fromPb(77), PluginRunStatus::stopped);
  EXPECT_EQ(devicePreferenceFromPb(0), PluginDevicePreference::automatic);
  EXPECT_EQ(devicePreferenceToPb(PluginDevicePreference::automatic), pm::PLUGIN_DEVICE_PREFERENCE_AUTO);
  EXPECT_EQ(installLayerTypeFromPb(0), PluginInstallLayerType::rootMetadata);
  EXPECT_EQ(selectionReasonFromPb(99), PluginRuntimeSelectionReason::unknown);

  pm::MarketPluginInfo market;
  market.mutable_info()->set_plugin_id("p");
  // Present but unfilled: the canonical id must stay empty and not be borrowed from the plugin id
  // "p" in info.
  market.mutable_canonical_identity();
  const auto converted = marketPluginFromPb(market);
  EXPECT_EQ(converted.installedVersion, std::nullopt);
  EXPECT_EQ(converted.changelog, std::nullopt);
  EXPECT_TRUE(converted.canonicalPluginId.isEmpty());
  EXPECT_EQ(converted.canonicalWorkerType, WorkerType::WORKER_TYPE_UNSPECIFIED);

  pm::PluginRuntimeStatus runtime;
  runtime.set_error_message("CUDA out of memory at 0x7f...");
  const auto status = runtimeStatusFromPb(runtime);
  ASSERT_TRUE(status.errorMessage);
  // The worker's own text must not reach the user. The next check gives the converter a different
  // text and expects the same message, so nothing of the original shows through.
  EXPECT_FALSE(status.errorMessage->contains("CUDA"));
  EXPECT_EQ(*status.errorMessage, runtimeStatusFromPb([] {
              pm::PluginRuntimeStatus other;
              other.set_error_message("something else");
              return other;
            }())
                                       .errorMessage.value());
  // Without a worker error there must be no message at all, not the general one.
  EXPECT_EQ(runtimeStatusFromPb(pm::PluginRuntimeStatus()).errorMessage, std::nullopt);
  EXPECT_EQ(runtimeStatusFromPb(pm::PluginRuntimeStatus()).runtimeId, std::nullopt);

  pm::GetPluginInstallPlanResponse plan;
  // The flag alone must not produce an acceptance entry; that stays nullopt.
  plan.set_gpu_acceptance_required(true);
  EXPECT_EQ(installPlanFromPb(plan).gpuAcceptance, std::nullopt);
  EXPECT_TRUE(installPlanFromPb(plan).selectedRuntimeId.isEmpty());
  pm::PluginGPUAcceptedLayerIdentity layer;
  layer.set_layer_type(pm::PLUGIN_INSTALL_LAYER_TYPE_HOST);
  // The host layer type is folded into runtime here, while overlay keeps its own value.
  EXPECT_EQ(acceptedLayerFromPb(layer).layerType, PluginInstallLayerType::runtime);
  layer.set_layer_type(pm::PLUGIN_INSTALL_LAYER_TYPE_OVERLAY);
  EXPECT_EQ(acceptedLayerFromPb(layer).layerType, PluginInstallLayerType::overlay);

  pm::PluginGPUAcceptanceRecord record;
  // State number 9 must end as unknown and not as some accepted state.
  record.set_state(static_cast<pm::PluginGPUAcceptanceState>(9));
  EXPECT_EQ(auditRecordFromPb(record).status, PluginGPUAcceptanceStatus::unknown);
  EXPECT_EQ(auditRecordFromPb(record).acceptedAt, std::nullopt);
  // One second on the wire becomes 1000 ms since the epoch; before the timestamp was set, the
  // field was nullopt.
  record.mutable_accepted_at()->set_seconds(1);
  EXPECT_EQ(auditRecordFromPb(record).acceptedAt->toMSecsSinceEpoch(), 1000);
  // Unlike acceptedAt, this time is not optional, so a missing timestamp reads as the epoch.
  EXPECT_EQ(installedPluginFromPb(pm::InstalledPluginInfo()).installedAt.toMSecsSinceEpoch(), 0);
}

TEST(PluginConversions, ModelSnapshotsKeepOrderAndDropUnknownDevicesAndReasons) {
  pc::ModelSnapshot snapshot;
  snapshot.mutable_definition()->set_model_id("m");
  snapshot.mutable_definition()->add_supported_devices(pc::MODEL_DEVICE_CUDA);
  // The unknown device 12 sits between two known ones: it must vanish while CUDA stays ahead of
  // CPU.
  snapshot.mutable_definition()->add_supported_devices(static_cast<pc::ModelDevice>(12));
  snapshot.mutable_definition()->add_supported_devices(pc::MODEL_DEVICE_CPU);
  snapshot.mutable_compatibility()->add_reasons(pc::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT);
  snapshot.mutable_compatibility()->add_reasons(pc::MODEL_COMPATIBILITY_REASON_RAM_INSUFFICIENT);
  snapshot.mutable_compatibility()->add_reasons(static_cast<pc::ModelCompatibilityReason>(11));
  const auto model = modelSnapshotFromPb(snapshot);
  EXPECT_EQ(model.definition.supportedDevices,
            (QList<ModelDevice>{ModelDevice::MODEL_DEVICE_CUDA, ModelDevice::MODEL_DEVICE_CPU}));
  // Three reasons went in. The unknown 11 is dropped and the repeated RAM reason is kept twice,
  // which leaves 2.
  EXPECT_EQ(model.compatibility.reasons.size(), 2);
  EXPECT_EQ(model.runtime.status, ModelRuntimeStatus::MODEL_RUNTIME_STATUS_UNSPECIFIED);
  // A snapshot that says nothing about compatibility must read as not compatible.
  EXPECT_FALSE(modelSnapshotFromPb(pc::ModelSnapshot()).compatibility.compatible);
}

}  // namespace
}  // namespace features::plugin_manager
