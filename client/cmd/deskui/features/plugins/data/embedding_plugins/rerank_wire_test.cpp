// The rerank worker's request built from the pages' input, its answer read back, and the
// enumerator names the model list shows.

#include "features/plugins/data/embedding_plugins/rerank_wire.h"

#include <gtest/gtest.h>

#include "vantrel/client/plugins/common/model.pb.h"

namespace features::plugin_manager {
namespace {

namespace model_pb = ::vantrel::client::plugins::common;

// The documents repeat "b" and are out of alphabetical order, so merging or sorting them on the
// way would fail here.
TEST(RerankWire, TheRequestCarriesTheDocumentsInOrderAndNamesNoProviderOrModel) {
  RerankInput input{QStringLiteral("5"), QStringLiteral("q"), {"b", "a", "b"}, QStringLiteral("Given"), 8192, 3, true};
  const auto request = rerankRequestToWire(input);
  EXPECT_EQ(request.request_id(), "5");
  EXPECT_EQ(request.query(), "q");
  EXPECT_EQ(std::vector<std::string>(request.documents().begin(), request.documents().end()),
            (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(request.config().instruction(), "Given");
  EXPECT_EQ(request.config().max_length(), 8192);
  EXPECT_EQ(request.top_k(), 3);
  EXPECT_TRUE(request.return_documents());
  // The mapping fills the config with an instruction and a maximum length; provider and model must
  // stay unset.
  EXPECT_TRUE(request.config().provider_id().empty());
  EXPECT_TRUE(request.config().model_name().empty());
  // An input built from nothing must not ask for the documents back.
  EXPECT_FALSE(rerankRequestToWire({}).return_documents());
}

TEST(RerankWire, TheAnswerKeepsItsResultsAsSentAndMissingFieldsReadEmpty) {
  rerank_pb::RerankResponse response;
  auto* first = response.add_results();
  first->set_index(2);
  first->set_score(0.25F);
  auto* second = response.add_results();
  // A negative index must survive as sent, neither clamped nor dropped.
  second->set_index(-1);
  second->set_document("own");
  second->set_score(0.75F);
  // A result with no field set still counts: it reads as index 0 and score 0, and the list has
  // three entries.
  response.add_results();
  // 3000000000 is above 2147483647, the largest signed 32-bit value, so a narrowed field along the
  // way would show up as a wrong time.
  response.set_processing_time_ms(3000000000LL);
  response.set_model_id("bge");
  const auto outcome = rerankOutcomeFromWire(response);
  ASSERT_EQ(outcome.results.size(), 3);
  EXPECT_EQ(outcome.results[0].index, 2);
  EXPECT_TRUE(outcome.results[0].document.isEmpty());
  EXPECT_FLOAT_EQ(outcome.results[0].score, 0.25F);
  EXPECT_EQ(outcome.results[1].index, -1);
  EXPECT_EQ(outcome.results[1].document, QStringLiteral("own"));
  EXPECT_EQ(outcome.results[2].index, 0);
  EXPECT_FLOAT_EQ(outcome.results[2].score, 0.0F);
  EXPECT_EQ(outcome.processingTimeMs, 3000000000LL);
  EXPECT_EQ(outcome.modelId, QStringLiteral("bge"));
  // An answer with no fields set gives no results and an empty model id.
  const auto empty = rerankOutcomeFromWire({});
  EXPECT_TRUE(empty.results.isEmpty());
  EXPECT_TRUE(empty.modelId.isEmpty());
}

// Every number the protocol knows reads as its enumerator; unknown ones (past the end, negative)
// as the empty text, as the protocol's own names read them.
TEST(RerankWire, EnumeratorNamesAreTheProtocolsOwn) {
  // The loop runs from -1 to one past the protocol's maximum, so it meets an unknown number on
  // both sides. With a maximum of 3, n would take -1, 0, 1, 2, 3 and 4.
  for (int n = -1; n <= model_pb::ModelPrecision_MAX + 1; ++n) {
    EXPECT_EQ(modelPrecisionEnumName(static_cast<ModelPrecision>(n)).toStdString(),
              model_pb::ModelPrecision_IsValid(n) ? model_pb::ModelPrecision_Name(n) : std::string())
        << n;
  }
  // ModelQuantization_IsValid also covers gaps inside the range, where the expected text is empty
  // as well.
  for (int n = -1; n <= model_pb::ModelQuantization_MAX + 1; ++n) {
    EXPECT_EQ(modelQuantizationEnumName(static_cast<ModelQuantization>(n)).toStdString(),
              model_pb::ModelQuantization_IsValid(n) ? model_pb::ModelQuantization_Name(n) : std::string())
        << n;
  }
  // The failing number is streamed into the message, since the loop has no other label.
  for (int n = -1; n <= model_pb::ModelDevice_MAX + 1; ++n) {
    EXPECT_EQ(modelDeviceEnumName(static_cast<ModelDevice>(n)).toStdString(),
              model_pb::ModelDevice_IsValid(n) ? model_pb::ModelDevice_Name(n) : std::string())
        << n;
  }
}

}  // namespace
}  // namespace features::plugin_manager
