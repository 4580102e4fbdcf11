#include <gtest/gtest.h>

#include "protocol/plugins/market_rules.h"

namespace {

using namespace protocol::plugins;
namespace pm = vantrel::client::plugins::management;
using Step = MarketListingReader::Step;

pm::MarketPluginInfo entry(const std::string& id, const std::string& version = "1.0") {
  pm::MarketPluginInfo info;
  info.mutable_info()->set_plugin_id(id);
  info.mutable_info()->set_version(version);
  return info;
}

pm::ListMarketPluginsResponse page(int number, int total, std::vector<pm::MarketPluginInfo> entries,
                                   const std::string& revision = "r1") {
  pm::ListMarketPluginsResponse response;
  response.set_page(number);
  response.set_page_size(MarketListingReader::kMarketPageSize);
  response.set_total(total);
  response.mutable_catalog()->set_revision_sha256(revision);
  for (auto& e : entries) {
    *response.add_plugins() = std::move(e);
  }
  return response;
}

std::vector<pm::MarketPluginInfo> entries(int from, int count) {
  std::vector<pm::MarketPluginInfo> out;
  for (int i = from; i < from + count; ++i) {
    out.push_back(entry("p" + std::to_string(i)));
  }
  return out;
}

TEST(MarketListing, EmptyMarketEndsAfterPageOne) {
  MarketListingReader reader;
  EXPECT_EQ(reader.accept(page(1, 0, {})), Step::Complete);
  EXPECT_TRUE(reader.entries().empty());
}

TEST(MarketListing, TwoHundredFiftyEntriesTakeThreePages) {
  MarketListingReader reader;
  EXPECT_EQ(reader.accept(page(1, 250, entries(0, 100))), Step::NeedNextPage);
  EXPECT_EQ(reader.nextPage(), 2);
  EXPECT_EQ(reader.accept(page(2, 250, entries(100, 100))), Step::NeedNextPage);
  EXPECT_EQ(reader.accept(page(3, 250, entries(200, 50))), Step::Complete);
  EXPECT_EQ(reader.entries().size(), 250u);
}

TEST(MarketListing, RepeatedEntryCountsOnceOnlyWithIdenticalContent) {
  MarketListingReader same;
  ASSERT_EQ(same.accept(page(1, 3, {entry("a"), entry("b")})), Step::NeedNextPage);
  EXPECT_EQ(same.accept(page(2, 3, {entry("b"), entry("c")})), Step::Complete);
  EXPECT_EQ(same.entries().size(), 3u);

  MarketListingReader changed;
  ASSERT_EQ(changed.accept(page(1, 3, {entry("a"), entry("b")})), Step::NeedNextPage);
  EXPECT_EQ(changed.accept(page(2, 3, {entry("b", "2.0"), entry("c")})), Step::Failed);
}

TEST(MarketListing, BrokenPagesFailTheListing) {
  const struct {
    const char* name;
    pm::ListMarketPluginsResponse second;
  } cases[] = {
      {"only known ids", page(2, 5, {entry("a")})},
      {"total changed", page(2, 6, {entry("c")})},
      {"catalogue changed", page(2, 5, {entry("c")}, "r2")},
      {"wrong page echo", page(3, 5, {entry("c")})},
      {"padded id", page(2, 5, {entry(" c")})},
      {"empty id", page(2, 5, {entry("")})},
  };
  for (const auto& c : cases) {
    MarketListingReader reader;
    ASSERT_EQ(reader.accept(page(1, 5, {entry("a"), entry("b")})), Step::NeedNextPage);
    EXPECT_EQ(reader.accept(c.second), Step::Failed) << c.name;
  }
  EXPECT_EQ(MarketListingReader().accept(page(1, 1, {entry("a"), entry("b")})), Step::Failed);
  auto noCatalog = page(1, 1, {entry("a")});
  noCatalog.clear_catalog();
  EXPECT_EQ(MarketListingReader().accept(noCatalog), Step::Failed);

  auto failed = page(1, 1, {entry("a")});
  failed.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SERVICE_UNAVAILABLE);
  MarketListingReader reader;
  EXPECT_EQ(reader.accept(failed), Step::Failed);
  ASSERT_TRUE(reader.responseError().has_value());
  EXPECT_EQ(reader.responseError()->code(), vantrel::client::common::ERROR_CODE_SERVICE_UNAVAILABLE);
}

TEST(MarketDetails, AnswerMustNameTheRequestedPlugin) {
  pm::GetMarketPluginDetailsResponse response;
  EXPECT_FALSE(detailsAnswerValid("ocr", response));
  *response.mutable_plugin() = entry("asr");
  EXPECT_FALSE(detailsAnswerValid("ocr", response));
  *response.mutable_plugin() = entry("ocr");
  EXPECT_TRUE(detailsAnswerValid("ocr", response));
}

pm::InstallPluginProgress progress(int percent, bool completed = false,
                                   vantrel::client::common::ErrorCode code = vantrel::client::common::ERROR_CODE_UNSPECIFIED) {
  pm::InstallPluginProgress message;
  message.set_progress(percent);
  message.set_message("step");
  message.set_completed(completed);
  if (code != vantrel::client::common::ERROR_CODE_UNSPECIFIED) {
    message.mutable_error()->set_code(code);
  }
  return message;
}

TEST(InstallStream, TerminalRules) {
  using State = InstallStreamReader::State;
  InstallStreamReader success;
  EXPECT_EQ(success.accept(progress(40)), State::Open);
  EXPECT_DOUBLE_EQ(success.fraction(), 0.4);
  // A success code inside a progress message is no failure.
  EXPECT_EQ(success.accept(progress(60, false, vantrel::client::common::ERROR_CODE_SUCCESS)), State::Open);
  EXPECT_EQ(success.accept(progress(100, true)), State::Succeeded);
  EXPECT_EQ(success.finish(), State::Succeeded);

  InstallStreamReader afterTerminal;
  afterTerminal.accept(progress(100, true));
  EXPECT_EQ(afterTerminal.accept(progress(100)), State::Failed);
  EXPECT_TRUE(afterTerminal.protocolViolation());

  InstallStreamReader progressOnly;
  progressOnly.accept(progress(50));
  EXPECT_EQ(progressOnly.finish(), State::Failed);
  EXPECT_FALSE(progressOnly.error().has_value());

  // A failure wins over completed.
  InstallStreamReader failure;
  EXPECT_EQ(failure.accept(progress(70, true, vantrel::client::common::ERROR_CODE_PLUGIN_START_FAILED)), State::Failed);
  ASSERT_TRUE(failure.error().has_value());
  EXPECT_DOUBLE_EQ(failure.fraction(), 0.7);
  EXPECT_EQ(failure.stageText(), "step");
}

TEST(InstallPlan, LayerAndDeviceReadings) {
  EXPECT_EQ(readPlanLayerKind(0), PlanLayerKind::RootMetadata);
  EXPECT_EQ(readPlanLayerKind(42), PlanLayerKind::RootMetadata);
  EXPECT_EQ(readPlanLayerKind(5), PlanLayerKind::Overlay);
  EXPECT_EQ(readPlanDevice(0), PlanDevice::Undetermined);
  EXPECT_EQ(readPlanDevice(9), PlanDevice::Undetermined);
  EXPECT_EQ(readPlanDevice(3), PlanDevice::Mps);

  pm::GetPluginInstallPlanResponse plan;
  plan.set_model_download_bytes(500);
  EXPECT_FALSE(shownModelDownloadBytes(plan).has_value());
  plan.set_model_download_size_known(true);
  EXPECT_EQ(shownModelDownloadBytes(plan), 500);

  EXPECT_EQ(toWire(DeviceChoice::Automatic), pm::PLUGIN_DEVICE_PREFERENCE_AUTO);
  EXPECT_EQ(toWire(DeviceChoice::GpuFirst), pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED);
  EXPECT_EQ(readDevicePreference(0), DeviceChoice::Automatic);
}

TEST(MarketCatalogue, OfficialEntryNeedsScopeTierIdentityAndInstallability) {
  pm::MarketPluginInfo official = entry("text_embedding", "1.2");
  official.mutable_info()->set_worker_type(vantrel::client::common::WORKER_TYPE_TEXT_EMBEDDING);
  official.set_catalog_scope(pm::PLUGIN_CATALOG_SCOPE_V1_OFFICIAL);
  official.set_support_tier(pm::PLUGIN_SUPPORT_TIER_V1_REQUIRED);
  official.set_installability(pm::PLUGIN_INSTALLABILITY_TARGET_UNSUPPORTED);
  auto* identity = official.mutable_canonical_identity();
  identity->set_plugin_id("text_embedding");
  identity->set_worker_type(vantrel::client::common::WORKER_TYPE_TEXT_EMBEDDING);
  identity->set_version("1.2");
  EXPECT_TRUE(isOfficialCatalogEntry(official));

  auto otherVersion = official;
  otherVersion.mutable_canonical_identity()->set_version("1.3");
  EXPECT_FALSE(isOfficialCatalogEntry(otherVersion));
  auto unknownInstallability = official;
  unknownInstallability.set_installability(pm::PLUGIN_INSTALLABILITY_UNSPECIFIED);
  EXPECT_FALSE(isOfficialCatalogEntry(unknownInstallability));
  auto optional = official;
  optional.set_support_tier(pm::PLUGIN_SUPPORT_TIER_OPTIONAL);
  EXPECT_FALSE(isOfficialCatalogEntry(optional));
}

TEST(MarketOutcomes, UninstallNeedsSuccessWithoutFailure) {
  pm::UninstallPluginResponse uninstall;
  uninstall.set_success(true);
  uninstall.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_SUCCESS);
  EXPECT_TRUE(uninstallDone(uninstall));
  uninstall.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_PLUGIN_STOP_FAILED);
  EXPECT_FALSE(uninstallDone(uninstall));

  pm::RollbackPluginResponse rollback;
  rollback.set_success(true);
  rollback.mutable_error()->set_code(vantrel::client::common::ERROR_CODE_PLUGIN_STOP_FAILED);
  EXPECT_TRUE(rollbackDone(rollback));
}

}  // namespace
