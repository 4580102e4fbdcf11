// The text embedding worker's messages built from the pages' models and read back into them.

#include "features/plugins/data/embedding_plugins/text_embedding_wire.h"

#include <gtest/gtest.h>

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager {
namespace {

namespace common = ::vantrel::client::common;

// Presence is what counts here: an optional field left out and one sent empty are different
// requests, and the model and the key are checked for both sides of that.
TEST(TextEmbeddingWire, RequestsCarryTheModelAndTheKeyOnlyWhenGiven) {
  const auto plain = textEmbedRequestToWire({QStringLiteral("hello"), std::nullopt, true, false});
  EXPECT_EQ(plain.text(), "hello");
  EXPECT_FALSE(plain.has_model());
  EXPECT_TRUE(plain.options().normalize());
  EXPECT_FALSE(plain.options().use_cache());
  // The mapping does not set an input role, so the field must read as the protocol's unspecified
  // value.
  EXPECT_EQ(plain.input_role(), text_embedding_pb::EMBEDDING_INPUT_ROLE_UNSPECIFIED);
  // The text is empty here and the model is still sent: the two fields do not depend on one
  // another.
  const auto named = textEmbedRequestToWire({QString(), QStringLiteral("e5"), false, true});
  ASSERT_TRUE(named.has_model());
  EXPECT_EQ(named.model(), "e5");
  EXPECT_TRUE(named.options().use_cache());

  // The last braces leave the key as none, which must reach the wire as an absent field rather
  // than an empty one.
  const auto keyless =
      textEmbeddingUpdateToWire({QStringLiteral("openai"), QStringLiteral("m"), QStringLiteral("u"), {}});
  EXPECT_EQ(keyless.config().provider(), "openai");
  EXPECT_EQ(keyless.config().model_name(), "m");
  EXPECT_EQ(keyless.config().api_endpoint(), "u");
  EXPECT_FALSE(keyless.config().has_api_key());
  // No dimension is sent with an update, so the field reads as zero.
  EXPECT_EQ(keyless.config().dimension(), 0);
  // A key given, even an empty one, travels.
  for (const char* key : {"sk-1", ""}) {
    // The empty key is the telling case: a mapping that tested for empty text instead of for a
    // value would drop it.
    const auto keyed = textEmbeddingUpdateToWire({{}, {}, {}, QString::fromLatin1(key)});
    ASSERT_TRUE(keyed.config().has_api_key()) << key;
    EXPECT_EQ(keyed.config().api_key(), key);
  }
}

// Runs the same full answer under five error states, so the failure decision is seen apart from
// the result fields, which must come through in all five.
TEST(TextEmbeddingWire, AnEmbeddingFailsOnAFailureCodeOnly) {
  struct Case {
    const char* name;
    // None leaves the error message off the answer altogether, unlike a code of unspecified, where
    // the message is present.
    std::optional<int> code;
    bool fails;
  };
  // An error message may be present without a failure: unspecified and success both pass as good
  // answers, while a number outside the known codes, such as 98765, counts as a failure.
  const Case cases[] = {{"no error", std::nullopt, false},
                        {"unspecified", common::ERROR_CODE_UNSPECIFIED, false},
                        {"success", common::ERROR_CODE_SUCCESS, false},
                        {"internal", common::ERROR_CODE_INTERNAL_ERROR, true},
                        {"unknown number", 98765, true}};
  for (const auto& c : cases) {
    text_embedding_pb::TextEmbedResponse response;
    response.add_vector(1.0);
    response.add_vector(-2.5);
    response.set_dimension(2);
    response.set_provider("local");
    response.set_model_name("e5");
    response.set_processing_time_us(987);
    response.set_cached(true);
    if (c.code) {
      response.mutable_error()->set_code(static_cast<common::ErrorCode>(*c.code));
      // Stands for internal text from the worker, which must not show up in the outcome.
      response.mutable_error()->set_message("Traceback: worker crashed");
    }
    const auto outcome = textEmbedOutcomeFromWire(response);
    // An assertion, not an expectation, since the checks that follow read the error.
    ASSERT_EQ(outcome.error.has_value(), c.fails) << c.name;
    if (outcome.error) {
      // The outcome's text must match what safePublicMessage gives for the same error, so the
      // wording has one source.
      EXPECT_EQ(*outcome.error, core::services::safePublicMessage(response.error())) << c.name;
      EXPECT_FALSE(outcome.error->contains(QStringLiteral("Traceback"))) << c.name;
    }
    // The vector is checked on failing answers too: a failure does not blank the result.
    EXPECT_EQ(outcome.result.vector, (std::vector<double>{1.0, -2.5})) << c.name;
    EXPECT_EQ(outcome.result.dimension, 2) << c.name;
    EXPECT_EQ(outcome.result.provider, QStringLiteral("local")) << c.name;
    EXPECT_EQ(outcome.result.modelName, QStringLiteral("e5")) << c.name;
    EXPECT_EQ(outcome.result.processingTimeUs, 987) << c.name;
    EXPECT_TRUE(outcome.result.cached) << c.name;
  }
  // A blank answer is not a failure; it gives an empty vector and no error.
  const auto empty = textEmbedOutcomeFromWire({});
  EXPECT_FALSE(empty.error.has_value());
  EXPECT_TRUE(empty.result.vector.empty());
  EXPECT_TRUE(empty.result.provider.isEmpty());
}

// Covers an absent provider, a blank one and a full one, then a refused update.
TEST(TextEmbeddingWire, TheProviderIsNoneWhenAbsentAndItsErrorTextIsNeverKept) {
  EXPECT_FALSE(textEmbeddingProviderFromWire({}).has_value());
  text_embedding_pb::GetProviderInfoResponse empty;
  // Calling mutable_provider creates the submessage without setting a field, which is enough to
  // make it present.
  empty.mutable_provider();
  const auto blank = textEmbeddingProviderFromWire(empty);
  ASSERT_TRUE(blank.has_value());
  EXPECT_FALSE(blank->available);
  EXPECT_FALSE(blank->hasLastError);
  text_embedding_pb::GetProviderInfoResponse full;
  auto* info = full.mutable_provider();
  info->set_provider("e5");
  info->set_model_name("m");
  info->set_api_endpoint("http://127.0.0.1:1");
  info->set_dimension(768);
  info->set_available(true);
  // The view offers a flag in place of this text, checked below through hasLastError.
  info->set_last_error("secret text");
  const auto view = textEmbeddingProviderFromWire(full);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->provider, QStringLiteral("e5"));
  EXPECT_EQ(view->modelName, QStringLiteral("m"));
  EXPECT_EQ(view->apiEndpoint, QStringLiteral("http://127.0.0.1:1"));
  EXPECT_EQ(view->dimension, 768);
  EXPECT_TRUE(view->available);
  EXPECT_TRUE(view->hasLastError);

  // Success is left unset and so reads false; the message comes through as the worker sent it.
  text_embedding_pb::UpdateProviderResponse refused;
  refused.set_message("bad model");
  const auto outcome = textEmbeddingUpdateFromWire(refused);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.message, QStringLiteral("bad model"));
}

TEST(TextEmbeddingWire, MetricsKeepEveryProvidersFigures) {
  text_embedding_pb::GetTextEmbeddingMetricsResponse response;
  // 5000000000 does not fit in 32 bits, so the total has to stay 64-bit all the way to the view.
  response.set_total_requests(5000000000LL);
  response.set_success_rate(0.5);
  response.set_cache_hit_rate(0.25);
  response.set_average_latency_ms(12.5);
  // Indexing the map inserts a blank entry under a new key; "idle" below relies on this to exist
  // with no figures.
  auto& local = (*response.mutable_provider_metrics())["local"];
  local.set_total_requests(3);
  local.set_success_requests(2);
  local.set_average_latency_ms(1.5);
  local.set_last_error("boom");
  (*response.mutable_provider_metrics())["idle"];
  const auto view = textEmbeddingMetricsFromWire(response);
  EXPECT_EQ(view.totalRequests, 5000000000LL);
  EXPECT_DOUBLE_EQ(view.successRate, 0.5);
  EXPECT_DOUBLE_EQ(view.cacheHitRate, 0.25);
  EXPECT_DOUBLE_EQ(view.averageLatencyMs, 12.5);
  ASSERT_EQ(view.providers.size(), 2);
  // "idle" was added second but sorts before "local", so this holds through the sort by name and
  // not by insertion order.
  EXPECT_EQ(view.providers.front().name, QStringLiteral("idle"));
  for (const auto& figures : view.providers) {
    if (figures.name == QLatin1String("local")) {
      EXPECT_EQ(figures.totalRequests, 3);
      EXPECT_EQ(figures.successRequests, 2);
      EXPECT_DOUBLE_EQ(figures.averageLatencyMs, 1.5);
      EXPECT_TRUE(figures.hasLastError);
    } else {
      // A provider without any traffic still gets a row, with zero requests and no error flag.
      EXPECT_EQ(figures.name, QStringLiteral("idle"));
      EXPECT_EQ(figures.totalRequests, 0);
      EXPECT_FALSE(figures.hasLastError);
    }
  }
  EXPECT_TRUE(textEmbeddingMetricsFromWire({}).providers.isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager
