/*
 * Pins down plain value rules: which model ids are valid, how unknown wire numbers read, which
 * worker types have a capability and which provider is preferred. The functions are called
 * directly, without a container or a gateway. Many cases sit on the edge of a range, with the last
 * accepted value next to the first refused one.
 */
#include "features/agent/domain/capabilities/provider_catalog.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/capabilities/provider_models.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

TEST(ProviderModelId, LengthTrimAndControlCharacters) {
  // The last letter takes two bytes, so this is 1,023 characters but 1,024 bytes. One more letter
  // makes 1,024 characters and 1,025 bytes, which a limit counted in characters would wrongly
  // accept.
  const QString longest = QString(1022, QLatin1Char('a')) + QChar(0x00E9);  // 1024 UTF-8 bytes
  // The control characters come from both blocks, up to U+001F with U+007F, and U+0080 to U+009F;
  // U+00A0 just after them is allowed inside an id. A trailing U+001F must make the id invalid and
  // not be trimmed away.
  struct Case {
    QString id;
    bool valid;
  } cases[] = {
      {QStringLiteral("gpt-4o"), true},
      {longest, true},
      {longest + QLatin1Char('b'), false},
      {QStringLiteral("  ") + longest + QStringLiteral("  "), true},  // measured after trimming
      {QStringLiteral("   "), false},
      {QString(), false},
      {QStringLiteral("a") + QChar(0x0085) + QStringLiteral("b"), false},
      {QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b"), true},
      {QStringLiteral("a") + QChar(0x001F), false},
      {QStringLiteral("a") + QChar(0x007F), false},
      {QStringLiteral("a") + QChar(0x009F) + QStringLiteral("b"), false},
      {QString::fromUtf8("通义千问-max"), true},
  };
  for (const auto& c : cases) {
    // The message is cut to 20 characters because some ids run past a thousand.
    EXPECT_EQ(isValidProviderModelId(c.id), c.valid) << c.id.left(20).toStdString();
  }
}

TEST(ProviderEnums, WireNumbersOutsideTheTablesReadAsTheFirstValue) {
  // Capabilities have no unspecified enumerator, so an unknown number gives none here and not the
  // first value.
  EXPECT_EQ(providerCapabilityFromWire(0), std::nullopt);
  EXPECT_EQ(providerCapabilityFromWire(9), std::nullopt);
  EXPECT_EQ(providerCapabilityFromWire(8), ProviderCapability::translation);
  EXPECT_EQ(providerCapabilityToWire(ProviderCapability::textEmbedding), 1);
  EXPECT_EQ(dataProcessingBoundaryFromProtoValue(4), DataProcessingBoundary::cloud);
  EXPECT_EQ(dataProcessingBoundaryFromProtoValue(5), DataProcessingBoundary::unspecified);
  EXPECT_EQ(modelToolCapabilitySourceFromWire(-1), ModelToolCapabilitySource::unspecified);
  EXPECT_EQ(providerValidationIssueCodeFromWire(23), ProviderValidationIssueCode::credentialInsecureTransport);
  EXPECT_EQ(providerValidationIssueCodeFromWire(24), ProviderValidationIssueCode::unspecified);
  EXPECT_EQ(providerCatalogOutcomeFromWire(3), ProviderCatalogOutcome::failed);
  EXPECT_EQ(providerModelSupportFromWire(3), ProviderModelSupport::unknown);
  // 99 lies between the known numbers 80 and 100, so a check of the outer bounds alone would not
  // catch it.
  EXPECT_EQ(workerTypeFromWire(99), WorkerType::unspecified);
}

TEST(ProviderEnums, WorkerTypesWithACapability) {
  // The last three rows give none; plain embedding is among them, although textEmbedding and
  // imageEmbedding each have a capability.
  const std::pair<WorkerType, std::optional<ProviderCapability>> cases[] = {
      {WorkerType::textEmbedding, ProviderCapability::textEmbedding},
      {WorkerType::imageEmbedding, ProviderCapability::imageEmbedding},
      {WorkerType::llm, ProviderCapability::llm},
      {WorkerType::vlm, ProviderCapability::vlm},
      {WorkerType::rerank, ProviderCapability::rerank},
      {WorkerType::asr, ProviderCapability::speechToText},
      {WorkerType::tts, ProviderCapability::textToSpeech},
      {WorkerType::translation, std::nullopt},
      {WorkerType::embedding, std::nullopt},
      {WorkerType::unspecified, std::nullopt},
  };
  for (const auto& [worker, capability] : cases) {
    EXPECT_EQ(providerCapabilityForWorkerType(worker), capability) << static_cast<int>(worker);
  }
}

// An unusable provider here is still active but has a stale validation. The default mark is set
// independently, so a default can be unusable.
ProviderDetail provider(const char* id, bool usable, bool isDefault) {
  ProviderDetail p;
  p.providerId = QString::fromLatin1(id);
  p.isActive = true;
  p.validationReport.status = usable ? ProviderValidationStatus::passed : ProviderValidationStatus::stale;
  p.isDefaultForRequestedCapability = isDefault;
  return p;
}

TEST(PreferredProvider, DefaultUsableFirstThenAnyUsable) {
  const auto a = provider("A", true, false);
  const auto b = provider("B", true, true);
  const auto c = provider("C", false, true);
  // B wins over the earlier A through its default mark.
  EXPECT_EQ(preferredProviderForSelection({a, b, c})->providerId, "B");
  // The default mark does not make up for a stale validation.
  EXPECT_EQ(preferredProviderForSelection({c}), std::nullopt);
  // Without a default among the usable ones, list order decides.
  EXPECT_EQ(preferredProviderForSelection({a, provider("B", true, false)})->providerId, "A");
  // The unusable default is passed over even when it comes first.
  EXPECT_EQ(preferredProviderForSelection({c, a})->providerId, "A");
  EXPECT_EQ(preferredProviderForSelection({}), std::nullopt);
}

}  // namespace
}  // namespace features::agent
