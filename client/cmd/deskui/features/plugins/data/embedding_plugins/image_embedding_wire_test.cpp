// The image embedding worker's messages built from the pages' models and read back into them.

#include "features/plugins/data/embedding_plugins/image_embedding_wire.h"

#include <gtest/gtest.h>

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager {
namespace {

namespace common = ::vantrel::client::common;

TEST(ImageEmbeddingWire, RequestsCarryTheBytesAsReadTheModelAndTheKeyOnlyWhenGiven) {
  // The length is passed explicitly because the data holds a zero byte. Taken as a C string it
  // would end after four bytes, and the test would miss a mapping that truncates there.
  const QByteArray bytes("\x89PNG\0\x01", 6);
  const auto plain = imageEmbedRequestToWire({bytes, std::nullopt, false, true});
  EXPECT_EQ(plain.image_data(), std::string("\x89PNG\0\x01", 6));
  // Checks presence, not just an empty value: a model that was not chosen must not appear in the
  // request at all.
  EXPECT_FALSE(plain.has_model());
  EXPECT_FALSE(plain.options().normalize());
  EXPECT_TRUE(plain.options().use_cache());
  // Flips both flags against the first request, so a mapping that swaps them or hardcodes one
  // fails in one of the two.
  const auto named = imageEmbedRequestToWire({{}, QStringLiteral("ViT-B/32"), true, false});
  ASSERT_TRUE(named.has_model());
  EXPECT_EQ(named.model(), "ViT-B/32");
  EXPECT_TRUE(named.options().normalize());

  const auto keyless =
      imageEmbeddingUpdateToWire({QStringLiteral("clip"), QStringLiteral("m"), QStringLiteral("u"), {}});
  EXPECT_EQ(keyless.config().provider(), "clip");
  EXPECT_EQ(keyless.config().model_name(), "m");
  EXPECT_EQ(keyless.config().api_endpoint(), "u");
  EXPECT_FALSE(keyless.config().has_api_key());
  // The config has no dimension to give, so the wire field keeps its default of zero.
  EXPECT_EQ(keyless.config().dimension(), 0);
  // Runs a filled and an empty key. Both count as given and must be present on the wire, in
  // contrast to the keyless request above.
  for (const char* key : {"sk-1", ""}) {
    const auto keyed = imageEmbeddingUpdateToWire({{}, {}, {}, QString::fromLatin1(key)});
    ASSERT_TRUE(keyed.config().has_api_key()) << key;
    EXPECT_EQ(keyed.config().api_key(), key);
  }
}

// Runs the same filled response with different error codes, so the code is the only thing that can
// change the outcome.
TEST(ImageEmbeddingWire, AnEmbeddingFailsOnAFailureCodeOnly) {
  struct Case {
    const char* name;
    std::optional<int> code;
    bool fails;
  };
  // An unspecified code does not count as a failure, whereas a number unknown to this build does.
  // nullopt leaves the error submessage out entirely, which differs from sending one with code
  // zero.
  const Case cases[] = {{"no error", std::nullopt, false},
                        {"unspecified", common::ERROR_CODE_UNSPECIFIED, false},
                        {"success", common::ERROR_CODE_SUCCESS, false},
                        {"plugin not ready", common::ERROR_CODE_PLUGIN_NOT_READY, true},
                        {"unknown number", 98765, true}};
  for (const auto& c : cases) {
    image_embedding_pb::ImageEmbedResponse response;
    // Both values have exact binary forms, so the vector can be compared for equality after
    // conversion to double.
    response.add_vector(0.5);
    response.add_vector(-0.25);
    response.set_dimension(2);
    response.set_provider("clip");
    response.set_model_name("ViT");
    response.set_processing_time_us(1500);
    if (c.code) {
      response.mutable_error()->set_code(static_cast<common::ErrorCode>(*c.code));
      // Stands for internal worker text. It is set in the non-failing rows too, where it must not
      // produce an error.
      response.mutable_error()->set_message("Traceback: worker crashed");
    }
    const auto outcome = imageEmbedOutcomeFromWire(response);
    ASSERT_EQ(outcome.error.has_value(), c.fails) << c.name;
    if (outcome.error) {
      // The expected text comes from the same function the mapping uses, so the next check
      // separately pins that the raw message does not leak into it.
      EXPECT_EQ(*outcome.error, core::services::safePublicMessage(response.error())) << c.name;
      EXPECT_FALSE(outcome.error->contains(QStringLiteral("Traceback"))) << c.name;
    }
    // Checked for failing rows as well: the result is kept beside the error.
    EXPECT_EQ(outcome.result.vector, (std::vector<double>{0.5, -0.25})) << c.name;
    EXPECT_EQ(outcome.result.dimension, 2) << c.name;
    EXPECT_EQ(outcome.result.provider, QStringLiteral("clip")) << c.name;
    EXPECT_EQ(outcome.result.modelName, QStringLiteral("ViT")) << c.name;
    EXPECT_EQ(outcome.result.processingTimeUs, 1500) << c.name;
    EXPECT_FALSE(outcome.result.cached) << c.name;
  }
}

TEST(ImageEmbeddingWire, TheProviderTheOutcomeAndTheFiguresReadAsSent) {
  // A response without a provider gives no view, not a view full of empty fields.
  EXPECT_FALSE(imageEmbeddingProviderFromWire({}).has_value());
  image_embedding_pb::GetProviderInfoResponse full;
  auto* info = full.mutable_provider();
  info->set_provider("clip");
  info->set_model_name("ViT");
  info->set_api_endpoint("http://127.0.0.1:1");
  info->set_dimension(512);
  info->set_available(true);
  // The view offers no place for this text; only the fact that an error exists is expected back.
  info->set_last_error("secret text");
  const auto view = imageEmbeddingProviderFromWire(full);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->provider, QStringLiteral("clip"));
  EXPECT_EQ(view->modelName, QStringLiteral("ViT"));
  EXPECT_EQ(view->apiEndpoint, QStringLiteral("http://127.0.0.1:1"));
  EXPECT_EQ(view->dimension, 512);
  EXPECT_TRUE(view->available);
  EXPECT_TRUE(view->hasLastError);

  image_embedding_pb::UpdateProviderResponse saved;
  saved.set_success(true);
  EXPECT_TRUE(imageEmbeddingUpdateFromWire(saved).success);
  // An answer without a message reads as an empty string and does not affect success.
  EXPECT_TRUE(imageEmbeddingUpdateFromWire(saved).message.isEmpty());

  image_embedding_pb::GetImageEmbeddingMetricsResponse metrics;
  // Five billion exceeds the 32-bit limit of 4,294,967,295, so a narrowing anywhere on the way
  // would change the number.
  metrics.set_total_requests(5000000000LL);
  metrics.set_success_rate(0.75);
  metrics.set_cache_hit_rate(0.5);
  metrics.set_average_latency_ms(3.25);
  (*metrics.mutable_provider_metrics())["clip"].set_total_requests(4);
  const auto figures = imageEmbeddingMetricsFromWire(metrics);
  EXPECT_EQ(figures.totalRequests, 5000000000LL);
  EXPECT_DOUBLE_EQ(figures.successRate, 0.75);
  EXPECT_DOUBLE_EQ(figures.cacheHitRate, 0.5);
  EXPECT_DOUBLE_EQ(figures.averageLatencyMs, 3.25);
  // The response does carry an entry for "clip", so the empty list shows that it is left unread.
  EXPECT_TRUE(figures.providers.isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager
