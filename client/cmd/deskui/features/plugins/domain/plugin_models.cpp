/*
 * Holds the rules that turn plugin data into what the plugin screens show and permit. A market
 * catalogue is checked against the fixed table of official identities: the projection returns the
 * official entries or throws with the ids at fault, which can then be listed for display, while a
 * separate pass picks out the entries that touch no official identity. Other functions map
 * enumerations to text, order installed plugins, and choose buttons and repair routes from a
 * status or reason. For a GPU install, the same plan and consent feed both the check that allows
 * it and the confirmation sent with it. The functions work from their arguments and constant
 * tables, and times are passed in, so equal input gives equal output.
 */
#include "features/plugins/domain/plugin_models.h"

#include "core/file/format_utils.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <algorithm>
#include <array>
#include <utility>

namespace features::plugin_manager {

namespace {

struct WorkerTypeName {
  WorkerType type;
  const char* name;
};
// Serves both lookups, number to type and type to name, so a new worker type is added once here.
// The array size must be raised with it: too small does not compile, too large leaves zeroed
// entries with a null name.
constexpr std::array<WorkerTypeName, 16> kWorkerTypes{{
    {WorkerType::WORKER_TYPE_UNSPECIFIED, "WORKER_TYPE_UNSPECIFIED"},
    {WorkerType::WORKER_TYPE_DESKUI, "WORKER_TYPE_DESKUI"},
    {WorkerType::WORKER_TYPE_NODE_AGENT, "WORKER_TYPE_NODE_AGENT"},
    {WorkerType::WORKER_TYPE_ANALYSIS, "WORKER_TYPE_ANALYSIS"},
    {WorkerType::WORKER_TYPE_EMBEDDING, "WORKER_TYPE_EMBEDDING"},
    {WorkerType::WORKER_TYPE_ASR, "WORKER_TYPE_ASR"},
    {WorkerType::WORKER_TYPE_TTS, "WORKER_TYPE_TTS"},
    {WorkerType::WORKER_TYPE_TEXT_EMBEDDING, "WORKER_TYPE_TEXT_EMBEDDING"},
    {WorkerType::WORKER_TYPE_IMAGE_EMBEDDING, "WORKER_TYPE_IMAGE_EMBEDDING"},
    {WorkerType::WORKER_TYPE_TRANSLATION, "WORKER_TYPE_TRANSLATION"},
    {WorkerType::WORKER_TYPE_DIARIZATION, "WORKER_TYPE_DIARIZATION"},
    {WorkerType::WORKER_TYPE_RERANK, "WORKER_TYPE_RERANK"},
    {WorkerType::WORKER_TYPE_LLM, "WORKER_TYPE_LLM"},
    {WorkerType::WORKER_TYPE_VLM, "WORKER_TYPE_VLM"},
    {WorkerType::WORKER_TYPE_IMAGE_OCR, "WORKER_TYPE_IMAGE_OCR"},
    {WorkerType::WORKER_TYPE_KB_SEARCH, "WORKER_TYPE_KB_SEARCH"},
}};

// The value is used as an index, so names must follow the enumerators' numbers from zero without
// gaps. With three device preferences, value 1 gives "PluginDevicePreference.cpuPreferred" and
// value 3 gives "PluginDevicePreference.unknown". A negative value wraps to a huge index and also
// ends as "unknown".
template <class E, std::size_t N>
QString textOf(const char* enumName, E value, const std::array<const char*, N>& names) {
  const auto index = static_cast<std::size_t>(value);
  return QLatin1String(enumName) + QLatin1Char('.') + QLatin1String(index < N ? names[index] : "unknown");
}

// Id and worker type are tested apart, so that an entry carrying just one of them can still be
// recognised as touching an official identity.
bool isOfficialId(const QString& id) {
  return std::any_of(std::begin(v1OfficialPluginIdentities), std::end(v1OfficialPluginIdentities),
                     [&](const auto& identity) { return id == QLatin1String(identity.pluginId); });
}
bool isOfficialWorkerType(WorkerType type) {
  return std::any_of(std::begin(v1OfficialPluginIdentities), std::end(v1OfficialPluginIdentities),
                     [&](const auto& identity) { return type == identity.workerType; });
}

// The entry's own fields and its canonical ones must both agree with the table. The version is not
// in the comparison with the table: any version passes if canonicalVersion equals info.version.
// Installability only has to be specified, so a match does not mean that the plugin can be
// installed.
bool matchesIdentity(const MarketPlugin& plugin, const V1OfficialPluginIdentity& identity) {
  const QString id = QLatin1String(identity.pluginId);
  return plugin.info.pluginId == id && plugin.info.workerType == identity.workerType &&
         plugin.catalogScope == PluginCatalogScope::PLUGIN_CATALOG_SCOPE_V1_OFFICIAL &&
         plugin.supportTier == PluginSupportTier::PLUGIN_SUPPORT_TIER_V1_REQUIRED && plugin.canonicalPluginId == id &&
         plugin.canonicalWorkerType == identity.workerType && plugin.canonicalVersion == plugin.info.version &&
         plugin.installability != PluginInstallability::PLUGIN_INSTALLABILITY_UNSPECIFIED;
}

void appendOnce(QStringList& list, const QString& id) {
  if (!list.contains(id)) {
    list.append(id);
  }
}

// Lower ranks come first. Stopped, failed and the remaining states share rank 2, so they are mixed
// and ordered by name alone.
int statusRank(PluginRunStatus status) {
  switch (status) {
    case PluginRunStatus::connected:
      return 0;
    case PluginRunStatus::starting:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

// A number absent from the table gives nullopt instead of being cast, so callers do not receive a
// WorkerType without a name.
std::optional<WorkerType> workerTypeValueOf(int number) {
  // Built from the table on first use.
  static const QHash<int, WorkerType> byNumber = [] {
    QHash<int, WorkerType> map;
    for (const auto& entry : kWorkerTypes) {
      map.insert(static_cast<int>(entry.type), entry.type);
    }
    return map;
  }();
  const auto found = byNumber.constFind(number);
  if (found == byNumber.constEnd()) {
    return std::nullopt;
  }
  return *found;
}

QString workerTypeName(WorkerType type) {
  for (const auto& entry : kWorkerTypes) {
    if (entry.type == type) {
      return QLatin1String(entry.name);
    }
  }
  // A type outside the table is shown as its decimal number, so the text is not empty.
  return QString::number(static_cast<int>(type));
}

QString enumText(PluginRunStatus value) {
  return textOf("PluginRunStatus", value,
                std::array{"notInstalled", "stopped", "starting", "connected", "disconnected", "silent", "error",
                           "upgrading"});
}
QString enumText(PluginDevicePreference value) {
  return textOf("PluginDevicePreference", value, std::array{"automatic", "cpuPreferred", "gpuPreferred"});
}
// Value 0 and a value out of range both read "unknown" here, so the text cannot be used to tell
// them apart.
QString enumText(PluginExecutionDevice value) {
  return textOf("PluginExecutionDevice", value, std::array{"unknown", "cpu", "cuda", "mps"});
}
QString enumText(PluginInstallLayerType value) {
  return textOf("PluginInstallLayerType", value,
                std::array{"rootMetadata", "host", "module", "runtime", "overlay", "model"});
}
QString enumText(PluginGPUAcceptanceStatus value) {
  return textOf("PluginGPUAcceptanceStatus", value, std::array{"unknown", "accepted", "revoked", "invalidated"});
}
QString enumText(PluginRuntimeSelectionReason value) {
  return textOf("PluginRuntimeSelectionReason", value,
                std::array{"unknown", "acceleratorSelected", "userPreferredCpu", "acceleratorUnavailable",
                           "acceleratorIncompatible", "acceleratorRuntimeNotInstalled", "acceleratorFailure"});
}
QString enumText(PluginCategory value) {
  return textOf("PluginCategory", value,
                std::array{"analysis", "embedding", "processing", "ai", "storage", "network", "utility"});
}

PluginCategory PluginCategoryX::fromWorkerType(WorkerType type) {
  switch (type) {
    case WorkerType::WORKER_TYPE_ANALYSIS:
      return PluginCategory::analysis;
    case WorkerType::WORKER_TYPE_EMBEDDING:
    case WorkerType::WORKER_TYPE_TEXT_EMBEDDING:
    case WorkerType::WORKER_TYPE_IMAGE_EMBEDDING:
      return PluginCategory::embedding;
    case WorkerType::WORKER_TYPE_ASR:
    case WorkerType::WORKER_TYPE_TTS:
    case WorkerType::WORKER_TYPE_TRANSLATION:
    case WorkerType::WORKER_TYPE_RERANK:
      return PluginCategory::ai;
    case WorkerType::WORKER_TYPE_IMAGE_OCR:
      return PluginCategory::processing;
    // Takes the worker types without a case and numbers outside the enumeration, so a category is
    // always returned.
    default:
      return PluginCategory::utility;
  }
}

QString formatPluginPackageSize(std::int64_t bytes) { return core::file::formatBytes(bytes); }

// what() yields just the fixed class name; the ids are reached through the two lists or text().
V1OfficialPluginCatalogException::V1OfficialPluginCatalogException(QStringList missing, QStringList conflicting)
    : std::runtime_error("V1OfficialPluginCatalogException"),
      missing_(std::move(missing)),
      conflicting_(std::move(conflicting)) {}

// An empty list leaves its place blank: missing a and b with no conflict gives
// "V1OfficialPluginCatalogException(missing=a,b, conflicting=)".
QString V1OfficialPluginCatalogException::text() const {
  return QStringLiteral("V1OfficialPluginCatalogException(missing=") + missing_.join(QLatin1Char(',')) +
         QStringLiteral(", conflicting=") + conflicting_.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool isV1OfficialPlugin(const MarketPlugin& plugin) {
  return std::any_of(std::begin(v1OfficialPluginIdentities), std::end(v1OfficialPluginIdentities),
                     [&](const auto& identity) { return matchesIdentity(plugin, identity); });
}

// All or nothing: the result has exactly one entry per official identity, in the table's order and
// not the catalogue's, or the call throws. An empty catalogue throws with the official ids as
// missing.
QList<MarketPlugin> projectV1OfficialMarketPlugins(const QList<MarketPlugin>& catalogue) {
  QList<MarketPlugin> projected;
  QStringList missing;
  QStringList conflicting;
  for (const auto& identity : v1OfficialPluginIdentities) {
    const QString id = QLatin1String(identity.pluginId);
    QList<MarketPlugin> exact;
    for (const auto& entry : catalogue) {
      // isV1OfficialPlugin accepts a match with any identity, so id and worker type are first tied
      // to the identity of this round.
      const bool exactMatch = entry.info.pluginId == id && entry.info.workerType == identity.workerType &&
                              isV1OfficialPlugin(entry);
      if (exactMatch) {
        exact.append(entry);
      } else if (entry.info.pluginId == id || entry.info.workerType == identity.workerType) {
        appendOnce(conflicting, entry.info.pluginId);
      }
    }
    // An official id whose sole entry has the wrong worker type lands in both lists: conflicting
    // from the loop above, missing here.
    if (exact.isEmpty()) {
      appendOnce(missing, id);
    } else if (exact.size() > 1) {
      appendOnce(conflicting, id);
    } else {
      projected.append(exact.front());
    }
  }
  // Thrown after the loop, so one exception names the problems of all identities.
  if (!missing.isEmpty() || !conflicting.isEmpty()) {
    throw V1OfficialPluginCatalogException(missing, conflicting);
  }
  return projected;
}

QList<MarketPlugin> experimentalMarketPlugins(const QList<MarketPlugin>& catalogue) {
  QList<MarketPlugin> rest;
  for (const auto& entry : catalogue) {
    // Sharing either the id or the worker type is enough to be left out, so an entry cannot pass
    // as experimental while claiming an official worker type.
    if (!isOfficialId(entry.info.pluginId) && !isOfficialWorkerType(entry.info.workerType)) {
      rest.append(entry);
    }
  }
  return rest;
}

QList<MarketPlugin> filterOfficialPlugins(const QList<MarketPlugin>& plugins, const QString& search) {
  // Both sides are lowercased, so " OCR " finds a tag such as "ocr-tools". A blank search returns
  // the list unfiltered.
  const QString needle = core::utils::trimmed(search).toLower();
  if (needle.isEmpty()) {
    return plugins;
  }
  QList<MarketPlugin> kept;
  for (const auto& plugin : plugins) {
    const auto& info = plugin.info;
    const bool tagMatches = std::any_of(info.tags.begin(), info.tags.end(),
                                        [&](const QString& tag) { return tag.toLower().contains(needle); });
    if (info.name.toLower().contains(needle) || info.pluginId.toLower().contains(needle) ||
        info.description.toLower().contains(needle) || tagMatches) {
      kept.append(plugin);
    }
  }
  return kept;
}

// Works on its own copy of the list. Connected "b", starting "a", stopped "C" and failed "a" come
// out in just that order: rank decides first, then "C" precedes "a" within rank 2. Equal rank and
// name keep their incoming order.
QList<InstalledPlugin> sortInstalledPlugins(QList<InstalledPlugin> plugins) {
  std::stable_sort(plugins.begin(), plugins.end(), [](const InstalledPlugin& a, const InstalledPlugin& b) {
    const int ra = statusRank(a.status);
    const int rb = statusRank(b.status);
    if (ra != rb) {
      return ra < rb;
    }
    // Code units, case-sensitive: capitals sort first.
    return QStringView(a.info.name).compare(QStringView(b.info.name), Qt::CaseSensitive) < 0;
  });
  return plugins;
}

// Silent counts as running; controlButtonsFor groups it with connected too, so change both
// together.
bool isRunning(PluginRunStatus status) {
  return status == PluginRunStatus::connected || status == PluginRunStatus::silent;
}

// The results are filled by position, so reordering the struct's two flags would swap them without
// a compile error. There is no default case, which lets the compiler warn when a new status has
// none.
PluginControlButtons controlButtonsFor(PluginRunStatus status) {
  using Last = PluginControlButtons::Last;
  switch (status) {
    case PluginRunStatus::notInstalled:
      return {true, false, Last::none};
    case PluginRunStatus::stopped:
    case PluginRunStatus::disconnected:
    case PluginRunStatus::error:
      return {true, false, Last::start};
    case PluginRunStatus::starting:
    case PluginRunStatus::upgrading:
      return {false, false, Last::progress};
    case PluginRunStatus::connected:
    case PluginRunStatus::silent:
      return {true, true, Last::stop};
  }
  return {};
}

PluginRepairRoute repairRouteFor(PluginRuntimeSelectionReason reason) {
  switch (reason) {
    case PluginRuntimeSelectionReason::acceleratorFailure:
      return PluginRepairRoute::switchToAutomatic;
    case PluginRuntimeSelectionReason::acceleratorRuntimeNotInstalled:
      return PluginRepairRoute::installGpuRuntime;
    // Covers the reasons without a repair of their own, such as an unavailable or incompatible
    // accelerator.
    default:
      return PluginRepairRoute::openGpuEnvironment;
  }
}

// Builds a market entry from the installed plugin alone, without a catalogue. Both versions come
// from the same value, so comparing them shows no update; fields not set here keep their defaults.
MarketPlugin repairMarketEntry(const InstalledPlugin& plugin) {
  MarketPlugin entry;
  entry.info = plugin.info;
  entry.installed = true;
  entry.installedVersion = plugin.info.version;
  return entry;
}

// Time 1700000000000000 with a hash starting "abcdef0123456789" gives
// "gpu-install-1700000000000000-abcdef012345". A hash shorter than 12 characters is used whole.
// The same time and plan give the same id.
QString gpuInstallRequestId(std::int64_t nowMicros, const QString& planSha256) {
  return QStringLiteral("gpu-install-") + QString::number(nowMicros) + QLatin1Char('-') + planSha256.left(12);
}

QString gpuRevokeRequestId(std::int64_t nowMicros, const QString& acceptanceId) {
  return QStringLiteral("gpu-revoke-") + QString::number(nowMicros) + QLatin1Char('-') + acceptanceId;
}

// A plan without GPU terms needs no confirmation and gives nullopt. Otherwise the user and both
// hashes are copied from the plan's terms, which ties the confirmation to that plan.
std::optional<PluginGPUInstallConfirmation> gpuInstallConfirmationFor(const PluginInstallPlan& plan, bool consent,
                                                                      std::int64_t nowMicros) {
  if (!plan.gpuAcceptance) {
    return std::nullopt;
  }
  const auto& terms = *plan.gpuAcceptance;
  PluginGPUInstallConfirmation confirmation;
  confirmation.userId = terms.userId;
  confirmation.planSha256 = terms.planSha256;
  confirmation.agreementSha256 = terms.agreementSha256;
  // Stays false when no acceptance is required, even with consent given. Without consent a
  // confirmation is still returned, so blocking the install is left to installAllowed.
  confirmation.agreeAndDownload = terms.acceptanceRequired && consent;
  confirmation.requestId = gpuInstallRequestId(nowMicros, terms.planSha256);
  return confirmation;
}

bool installAllowed(const std::optional<PluginInstallPlan>& plan, bool loading, bool failed, bool consent) {
  // Loading and failure win over a plan that is still held, so an earlier plan cannot enable the
  // install.
  if (loading || failed || !plan) {
    return false;
  }
  // Consent matters only if the plan has GPU terms that require acceptance; other plans pass
  // without it.
  return !(plan->gpuAcceptance && plan->gpuAcceptance->acceptanceRequired && !consent);
}

// 999 stays "999", 1500 becomes "1.5K" and 2500000 becomes "2.5M". Millions are tested first
// because they would also pass the test for thousands.
QString formatDownloadCount(std::int64_t count) {
  if (count >= 1000000) {
    return core::utils::formatFixed(double(count) / 1000000.0, 1) + QLatin1Char('M');
  }
  if (count >= 1000) {
    return core::utils::formatFixed(double(count) / 1000.0, 1) + QLatin1Char('K');
  }
  return QString::number(count);
}

// Missing ids come first, then conflicting ones; the projection can put one id in both lists, so
// repeats are dropped.
QStringList catalogueProblemIds(const V1OfficialPluginCatalogException& failure) {
  QStringList ids;
  for (const auto& id : failure.missing() + failure.conflicting()) {
    appendOnce(ids, id);
  }
  return ids;
}

}  // namespace features::plugin_manager
