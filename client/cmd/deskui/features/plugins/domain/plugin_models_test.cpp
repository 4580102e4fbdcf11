/*
 * Checks the plugin models' free functions with GoogleTest on values built in memory, so no
 * screen, node agent or market takes part. Two small builders make a market entry and an installed
 * plugin with a few fields set, and a case that needs a variation copies a value and changes one
 * field. Where a rule has several outcomes, a table of inputs and expected results is looped over,
 * and each row streams its input or name so that a failure can be traced to it. The catalogue
 * tests share two constant official entries.
 */
#include "features/plugins/domain/plugin_models.h"

#include <gtest/gtest.h>

namespace features::plugin_manager {
namespace {

// With official set, the canonical fields repeat the id, type and version from info, so the entry
// agrees with itself. Otherwise they keep their empty or unspecified defaults. The name equals the
// id, so a search hit on one is also a hit on the other.
MarketPlugin entry(const QString& id, WorkerType type, bool official = false, const QString& version = "1.0") {
  MarketPlugin p;
  p.info.pluginId = id;
  p.info.workerType = type;
  p.info.version = version;
  p.info.name = id;
  if (official) {
    p.catalogScope = PluginCatalogScope::PLUGIN_CATALOG_SCOPE_V1_OFFICIAL;
    p.supportTier = PluginSupportTier::PLUGIN_SUPPORT_TIER_V1_REQUIRED;
    p.canonicalPluginId = id;
    p.canonicalWorkerType = type;
    p.canonicalVersion = version;
    // A missing artifact still counts as official: the projection wants a stated installability,
    // not an installable plugin.
    p.installability = PluginInstallability::PLUGIN_INSTALLABILITY_ARTIFACT_MISSING;
  }
  return p;
}

const MarketPlugin kTextEmbedding = entry("text_embedding", WorkerType::WORKER_TYPE_TEXT_EMBEDDING, true);
const MarketPlugin kRerank = entry("rerank", WorkerType::WORKER_TYPE_RERANK, true);

TEST(PluginModels, PackageSizeAndDownloadCountFormats) {
  // Values sit on both sides of each unit boundary. The unit is chosen from the byte count before
  // rounding: 1048575 is below 1048576, so it stays in KB, and 1023.999 prints as 1024.0. GB has
  // two decimals, the smaller units one.
  const std::pair<std::int64_t, const char*> sizes[] = {
      {1023, "1023 B"},        {1024, "1.0 KB"},       {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
      {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}, {-5, "-5 B"},
  };
  for (const auto& [bytes, text] : sizes) {
    EXPECT_EQ(formatPluginPackageSize(bytes), QString::fromLatin1(text)) << bytes;
  }
  // Counts step by 1000, not 1024, and the unit is again picked before rounding: 999999 gives
  // 999.999, shown as 1000.0K and not 1.0M.
  const std::pair<std::int64_t, const char*> counts[] = {
      {999, "999"}, {1000, "1.0K"}, {1500, "1.5K"}, {999999, "1000.0K"}, {1000000, "1.0M"}, {2345678, "2.3M"},
  };
  for (const auto& [count, text] : counts) {
    EXPECT_EQ(formatDownloadCount(count), QString::fromLatin1(text)) << count;
  }
}

TEST(PluginModels, WorkerTypeLookupAndCategories) {
  EXPECT_EQ(workerTypeValueOf(45), WorkerType::WORKER_TYPE_DIARIZATION);
  // 2 lies in the gap between 1 and 10, so a plain cast to the enumeration would not pass here.
  EXPECT_EQ(workerTypeValueOf(2), std::nullopt);
  EXPECT_EQ(workerTypeName(WorkerType::WORKER_TYPE_TEXT_EMBEDDING), "WORKER_TYPE_TEXT_EMBEDDING");
  EXPECT_EQ(PluginCategoryX::fromWorkerType(WorkerType::WORKER_TYPE_IMAGE_EMBEDDING), PluginCategory::embedding);
  EXPECT_EQ(PluginCategoryX::fromWorkerType(WorkerType::WORKER_TYPE_RERANK), PluginCategory::ai);
  EXPECT_EQ(PluginCategoryX::fromWorkerType(WorkerType::WORKER_TYPE_IMAGE_OCR), PluginCategory::processing);
  // The language model falls to utility although an ai category exists and holds rerank. Category
  // position decides icon and colour, so a new mapping also changes how the plugin looks.
  EXPECT_EQ(PluginCategoryX::fromWorkerType(WorkerType::WORKER_TYPE_LLM), PluginCategory::utility);
  EXPECT_EQ(enumText(PluginRunStatus::notInstalled), "PluginRunStatus.notInstalled");
  EXPECT_EQ(enumText(PluginCategory::analysis), "PluginCategory.analysis");
}

TEST(OfficialCatalogue, ProjectsBothOfficialPluginsInIdentityOrder) {
  // The input is in reverse order with a stranger in the middle. The result must follow the
  // identity table, and the unrelated entry is dropped without being reported as a conflict.
  const auto projected = projectV1OfficialMarketPlugins({kRerank, entry("x", WorkerType::WORKER_TYPE_ASR), kTextEmbedding});
  // ASSERT ends the test here on a wrong size, because the indexing below would run past a shorter
  // list.
  ASSERT_EQ(projected.size(), 2);
  EXPECT_EQ(projected[0].info.pluginId, "text_embedding");
  EXPECT_EQ(projected[1].info.pluginId, "rerank");
}

TEST(OfficialCatalogue, MissingRivalsAndDriftedVersionsFailTheProjection) {
  struct Case {
    const char* name;
    QList<MarketPlugin> catalogue;
    QStringList missing;
    QStringList conflicting;
  };
  auto drifted = kRerank;
  // info.version stays 1.0, so the entry no longer agrees with itself.
  drifted.canonicalVersion = "2.0";
  auto unspecified = kRerank;
  unspecified.installability = PluginInstallability::PLUGIN_INSTALLABILITY_UNSPECIFIED;
  // An id can be in both lists: a flawed rerank entry does not satisfy its identity, so rerank is
  // missing, yet it still occupies the id, so it is also conflicting. Two exact copies make
  // text_embedding conflicting once but not missing.
  const Case cases[] = {
      {"no rerank", {kTextEmbedding}, {"rerank"}, {}},
      {"second text embedding plugin",
       {kTextEmbedding, kRerank, entry("other_embedding", WorkerType::WORKER_TYPE_TEXT_EMBEDDING)},
       {},
       {"other_embedding"}},
      {"canonical version differs", {kTextEmbedding, drifted}, {"rerank"}, {"rerank"}},
      {"installability unspecified", {kTextEmbedding, unspecified}, {"rerank"}, {"rerank"}},
      {"two exact text embedding entries", {kTextEmbedding, kTextEmbedding}, {"rerank"}, {"text_embedding"}},
  };
  for (const auto& c : cases) {
    // Caught by hand instead of with EXPECT_THROW because the lists inside the exception are
    // compared too.
    try {
      (void)projectV1OfficialMarketPlugins(c.catalogue);
      ADD_FAILURE() << c.name;
    } catch (const V1OfficialPluginCatalogException& e) {
      EXPECT_EQ(e.missing(), c.missing) << c.name;
      EXPECT_EQ(e.conflicting(), c.conflicting) << c.name;
    }
  }
  // The failure text lists missing, then conflicting ids, each once.
  EXPECT_EQ(catalogueProblemIds(V1OfficialPluginCatalogException({"rerank"}, {"text_embedding", "rerank"})),
            (QStringList{"rerank", "text_embedding"}));
  EXPECT_EQ(V1OfficialPluginCatalogException({"a", "b"}, {"c"}).text(),
            "V1OfficialPluginCatalogException(missing=a,b, conflicting=c)");
}

TEST(OfficialCatalogue, ExperimentalListAndOfficialSearch) {
  // One entry borrows an official id with another type, and one borrows an official type under
  // another id. Either match alone excludes an entry, so just y remains.
  const auto rest = experimentalMarketPlugins(
      {kTextEmbedding, kRerank, entry("rerank", WorkerType::WORKER_TYPE_ASR), entry("x", WorkerType::WORKER_TYPE_RERANK),
       entry("y", WorkerType::WORKER_TYPE_TTS)});
  ASSERT_EQ(rest.size(), 1);
  EXPECT_EQ(rest[0].info.pluginId, "y");

  // One entry gets a description and the other a tag, so each hit below shows which field matched.
  // The searches also pin trimming, ignoring case, and a blank search returning the whole list.
  auto described = kTextEmbedding;
  described.info.description = "Supports E5-small";
  auto tagged = kRerank;
  tagged.info.tags = {"Search"};
  const QList<MarketPlugin> official{described, tagged};
  EXPECT_EQ(filterOfficialPlugins(official, " E5 ").size(), 1);
  EXPECT_EQ(filterOfficialPlugins(official, "search").front().info.pluginId, "rerank");
  EXPECT_EQ(filterOfficialPlugins(official, "   ").size(), 2);
  EXPECT_TRUE(filterOfficialPlugins(official, "nothing").isEmpty());
}

InstalledPlugin installed(const QString& name, PluginRunStatus status) {
  InstalledPlugin p;
  p.info.name = name;
  p.status = status;
  return p;
}

TEST(InstalledPlugins, SortByRunStateThenNameInCodeUnits) {
  const auto names = [](const QList<InstalledPlugin>& list) {
    QStringList out;
    for (const auto& p : list) {
      out << p.info.name;
    }
    return out;
  };
  // alpha is first by name but comes last, since run state outranks the name.
  EXPECT_EQ(names(sortInstalledPlugins({installed("beta", PluginRunStatus::connected),
                                        installed("alpha", PluginRunStatus::stopped),
                                        installed("gamma", PluginRunStatus::starting)})),
            (QStringList{"beta", "gamma", "alpha"}));
  // Z is 0x5A and a is 0x61, so Zeta comes first. A case-insensitive or locale-aware comparison
  // would swap them.
  EXPECT_EQ(names(sortInstalledPlugins(
                {installed("alpha", PluginRunStatus::connected), installed("Zeta", PluginRunStatus::connected)})),
            (QStringList{"Zeta", "alpha"}));
}

TEST(InstalledPlugins, ControlButtonsPerStatus) {
  using Last = PluginControlButtons::Last;
  // The columns are rollback, restart and the last control. Each status has a row, and a new one
  // must be added by hand because the loop covers just what is listed. Restart goes with the two
  // running states, while starting and upgrading show progress alone.
  const std::pair<PluginRunStatus, PluginControlButtons> table[] = {
      {PluginRunStatus::notInstalled, {true, false, Last::none}},
      {PluginRunStatus::stopped, {true, false, Last::start}},
      {PluginRunStatus::starting, {false, false, Last::progress}},
      {PluginRunStatus::connected, {true, true, Last::stop}},
      {PluginRunStatus::disconnected, {true, false, Last::start}},
      {PluginRunStatus::silent, {true, true, Last::stop}},
      {PluginRunStatus::error, {true, false, Last::start}},
      {PluginRunStatus::upgrading, {false, false, Last::progress}},
  };
  for (const auto& [status, buttons] : table) {
    EXPECT_EQ(controlButtonsFor(status), buttons) << enumText(status).toStdString();
  }
  EXPECT_TRUE(isRunning(PluginRunStatus::silent));
  EXPECT_FALSE(isRunning(PluginRunStatus::starting));
}

TEST(InstalledPlugins, RepairRoutesAndTheRepairEntry) {
  EXPECT_EQ(repairRouteFor(PluginRuntimeSelectionReason::acceleratorFailure), PluginRepairRoute::switchToAutomatic);
  EXPECT_EQ(repairRouteFor(PluginRuntimeSelectionReason::acceleratorRuntimeNotInstalled),
            PluginRepairRoute::installGpuRuntime);
  EXPECT_EQ(repairRouteFor(PluginRuntimeSelectionReason::acceleratorIncompatible), PluginRepairRoute::openGpuEnvironment);
  // An unknown reason takes the same route as an incompatible accelerator, so it still leads
  // somewhere.
  EXPECT_EQ(repairRouteFor(PluginRuntimeSelectionReason::unknown), PluginRepairRoute::openGpuEnvironment);
  auto plugin = installed("Rerank", PluginRunStatus::connected);
  plugin.info.pluginId = "rerank";
  plugin.info.version = "1.0.3";
  const auto repair = repairMarketEntry(plugin);
  EXPECT_EQ(repair.info, plugin.info);
  EXPECT_TRUE(repair.installed);
  EXPECT_EQ(repair.installedVersion, "1.0.3");
  EXPECT_EQ(repair.packageSize, 0);
  EXPECT_EQ(repair.installability, PluginInstallability::PLUGIN_INSTALLABILITY_UNSPECIFIED);
  EXPECT_TRUE(repair.canonicalPluginId.isEmpty());
}

TEST(GpuInstallTerms, ConsentGatesTheInstallAndTheConfirmationCarriesTheDigests) {
  PluginInstallPlan plan;
  // The flags are loading, failed and consent. The three refusals below pass consent as true, so
  // the refusal must come from the loading flag, the failure flag or the absent plan.
  EXPECT_TRUE(installAllowed(plan, false, false, false));
  EXPECT_FALSE(installAllowed(plan, true, false, true));
  EXPECT_FALSE(installAllowed(plan, false, true, true));
  EXPECT_FALSE(installAllowed(std::nullopt, false, false, true));
  EXPECT_EQ(gpuInstallConfirmationFor(plan, true, 1), std::nullopt);

  PluginGPUInstallAcceptance terms;
  terms.userId = "u1";
  terms.planSha256 = "0123456789abcdef";
  terms.agreementSha256 = "agree";
  terms.acceptanceRequired = true;
  plan.gpuAcceptance = terms;
  EXPECT_FALSE(installAllowed(plan, false, false, false));
  EXPECT_TRUE(installAllowed(plan, false, false, true));
  const auto confirmation = gpuInstallConfirmationFor(plan, true, 1700000000000000);
  ASSERT_TRUE(confirmation);
  // The plan digest has 16 characters, and the first 12 end up in the id.
  EXPECT_EQ(confirmation->requestId, "gpu-install-1700000000000000-0123456789ab");
  EXPECT_TRUE(confirmation->agreeAndDownload);
  EXPECT_EQ(confirmation->userId, "u1");
  EXPECT_EQ(confirmation->agreementSha256, "agree");

  // A reused acceptance: no consent needed, the digests still go along, agreement false.
  plan.gpuAcceptance->acceptanceRequired = false;
  // Eight characters are fewer than the 12 taken, so the digest must go into the id whole, without
  // padding.
  plan.gpuAcceptance->planSha256 = "8chars!!";
  EXPECT_TRUE(installAllowed(plan, false, false, false));
  // Consent is passed as true, yet the agreement must come out false because the plan does not ask
  // for it.
  const auto reused = gpuInstallConfirmationFor(plan, true, 5);
  EXPECT_FALSE(reused->agreeAndDownload);
  EXPECT_EQ(reused->requestId, "gpu-install-5-8chars!!");
  EXPECT_EQ(gpuRevokeRequestId(7, "acc-1"), "gpu-revoke-7-acc-1");
}

}  // namespace
}  // namespace features::plugin_manager
