#include "features/plugins/data/image_ocr/ocr_config_mapping.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager {
namespace {

namespace config_pb = ocr_config_wire::pb;
namespace ocr_wire_common = ::vantrel::client::common;

TEST(OcrConfigWire, AnEngineAnswerKeepsOnlyTheGroupsSentAndUnknownStrategies) {
  struct Case {
    const char* name;
    std::function<void(config_pb::GetEngineConfigResponse&)> fill;
    OcrEngineConfig expected;
  };
  const std::vector<Case> cases = {
      {"no configuration", [](auto&) {}, {}},
      {"strategy only",
       [](auto& r) { r.mutable_config()->mutable_strategy()->set_default_strategy(config_pb::ENGINE_STRATEGY_PADDLE_ONLY); },
       {OcrEngineStrategyConfig{OcrEngineStrategy::PaddleOnly}, std::nullopt, std::nullopt}},
      {"a strategy the client does not know",
       [](auto& r) {
         r.mutable_config()->mutable_strategy()->set_default_strategy(static_cast<config_pb::EngineStrategy>(3));
       },
       {OcrEngineStrategyConfig{static_cast<OcrEngineStrategy>(3)}, std::nullopt, std::nullopt}},
      {"fallback and features",
       [](auto& r) {
         auto* f = r.mutable_config()->mutable_fallback();
         f->set_enable_fallback(true);
         f->set_retry_count(5);
         f->set_fallback_timeout_seconds(60);
         auto* g = r.mutable_config()->mutable_features();
         g->set_enable_table_recognition(true);
         g->set_preload_formula_model(true);
       },
       {std::nullopt, OcrEngineFallbackConfig{true, 5, 60},
        OcrEngineFeatureConfig{false, true, false, false, true}}},
  };
  for (const auto& c : cases) {
    config_pb::GetEngineConfigResponse response;
    c.fill(response);
    const auto answer = ocr_config_wire::engineAnswer(response);
    EXPECT_FALSE(answer.failure.has_value()) << c.name;
    EXPECT_EQ(answer.config, c.expected) << c.name;
  }
}

TEST(OcrConfigWire, AnAnswerFailsOnlyForAFailingErrorCode) {
  struct Case {
    const char* name;
    std::function<void(ocr_wire_common::Error&)> fill;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"unspecified", [](auto& e) { e.set_message("ignored"); }, false},
      {"success", [](auto& e) { e.set_code(ocr_wire_common::ERROR_CODE_SUCCESS); }, false},
      {"failing code", [](auto& e) { e.set_code(ocr_wire_common::ERROR_CODE_INVALID_REQUEST); }, true},
      {"unknown code", [](auto& e) { e.set_code(static_cast<ocr_wire_common::ErrorCode>(987654)); }, true},
  };
  for (const auto& c : cases) {
    config_pb::GetEngineConfigResponse engine;
    c.fill(*engine.mutable_error());
    config_pb::GetQueueConfigResponse queue;
    *queue.mutable_error() = engine.error();
    const auto expected =
        c.fails ? std::optional<QString>(core::services::safePublicMessage(engine.error())) : std::nullopt;
    EXPECT_EQ(ocr_config_wire::engineAnswer(engine).failure, expected) << c.name;
    EXPECT_EQ(ocr_config_wire::queueAnswer(queue).failure, expected) << c.name;
  }
}

TEST(OcrConfigWire, UpdatesSendTheHeldGroupsOnly) {
  OcrEngineConfig engine;
  engine.strategy = OcrEngineStrategyConfig{static_cast<OcrEngineStrategy>(7)};
  engine.features = OcrEngineFeatureConfig{true, false, true, false, false};
  const auto sent = ocr_config_wire::engineUpdate(engine);
  EXPECT_TRUE(sent.has_config());
  EXPECT_EQ(static_cast<int>(sent.config().strategy().default_strategy()), 7);
  EXPECT_FALSE(sent.config().has_fallback());
  EXPECT_TRUE(sent.config().features().enable_paragraph_parsing());
  EXPECT_TRUE(sent.config().features().enable_formula_recognition());
  EXPECT_FALSE(sent.config().features().enable_table_recognition());
  EXPECT_TRUE(ocr_config_wire::engineUpdate(OcrEngineConfig{}).has_config());
  EXPECT_EQ(ocr_config_wire::engineUpdate(OcrEngineConfig{}).config().ByteSizeLong(), 0U);

  OcrQueueConfig queue;
  queue.capacity = OcrQueueCapacityConfig{100, 4};
  queue.memory = OcrQueueMemoryConfig{true, 2048};
  const auto queued = ocr_config_wire::queueUpdate(queue);
  EXPECT_EQ(queued.config().capacity().max_queue_size(), 100);
  EXPECT_EQ(queued.config().capacity().max_concurrency(), 4);
  EXPECT_EQ(queued.config().capacity().priority_strategy(), config_pb::QUEUE_PRIORITY_STRATEGY_UNSPECIFIED);
  EXPECT_FALSE(queued.config().has_timeout());
  EXPECT_TRUE(queued.config().memory().enable_memory_limit());
  EXPECT_EQ(queued.config().memory().memory_limit_mb(), 2048);
}

TEST(OcrConfigWire, AQueueAnswerAndTheChangesReadWhatWasSent) {
  config_pb::GetQueueConfigResponse response;
  response.mutable_config()->mutable_timeout()->set_task_timeout_seconds(600);
  response.mutable_config()->mutable_capacity()->set_priority_strategy(config_pb::QUEUE_PRIORITY_STRATEGY_FIFO);
  const auto answer = ocr_config_wire::queueAnswer(response);
  EXPECT_EQ(answer.config.capacity, (OcrQueueCapacityConfig{0, 0}));
  EXPECT_EQ(answer.config.timeout, OcrQueueTimeoutConfig{600});
  EXPECT_FALSE(answer.config.memory.has_value());

  config_pb::UpdateEngineConfigResponse updated;
  updated.set_success(true);
  updated.set_restart_required(true);
  EXPECT_EQ(ocr_config_wire::engineUpdated(updated), (OcrConfigChange{true, QString()}));
  config_pb::ResetQueueConfigResponse refused;
  refused.set_message("队列中仍有任务");
  refused.mutable_error()->set_code(ocr_wire_common::ERROR_CODE_INVALID_REQUEST);
  EXPECT_EQ(ocr_config_wire::queueReset(refused), (OcrConfigChange{false, QStringLiteral("队列中仍有任务")}));
}

}  // namespace
}  // namespace features::plugin_manager
