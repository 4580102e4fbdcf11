// The language detection card's call against the language service's messages.

#include "features/plugins/data/analysis/analysis_language_wire.h"

#include <gtest/gtest.h>

namespace features::plugin_manager::analysis {
namespace {

namespace langpb = ::vantrel::client::plugins::analysis;

// Each case pairs a request with the model id expected on the wire, since the optional in the
// request cannot be compared with the message's text directly.
TEST(AnalysisLanguageWire, RequestsCarryTextThresholdAndModel) {
  struct Case {
    const char* name;
    AnalysisLanguageDetectionRequest request;
    const char* modelId;
  };
  const std::vector<Case> cases{{"own model", {QStringLiteral("你好"), 0.5F, QStringLiteral("lid.176")}, "lid.176"},
                                {"default model", {QStringLiteral("hi"), 0.25F, std::nullopt}, ""}};
  for (const auto& c : cases) {
    const auto wire = analysisDetectLanguageRequestToPb(c.request);
    EXPECT_EQ(QString::fromStdString(wire.text()), c.request.text) << c.name;
    EXPECT_EQ(wire.confidence_threshold(), c.request.confidenceThreshold) << c.name;
    EXPECT_EQ(wire.model_id(), c.modelId) << c.name;
  }
  // Protobuf leaves plain fields at their default out of the bytes, so an empty string shows that
  // a default request has a threshold of 0 and sends neither text nor model.
  EXPECT_EQ(analysisDetectLanguageRequestToPb({}).SerializeAsString(), std::string());
}

TEST(AnalysisLanguageWire, AnswersKeepTheScoresInTheWorkersOrder) {
  EXPECT_EQ(analysisLanguageDetectionFromPb({}), AnalysisLanguageDetection{});
  langpb::DetectLanguageResponse response;
  response.set_language("Chinese");
  response.set_code("zh");
  response.set_confidence(0.9F);
  response.set_script("Han");
  // The codes are not in alphabetical order: sorting by code would move ja from index 1 to index 0
  // and fail the checks below. The equal confidences mean that only the code and language tell the
  // scores apart.
  for (const char* code : {"zh", "ja", "ko"}) {
    auto* score = response.add_all_languages();
    score->set_code(code);
    score->set_language(std::string("L-") + code);
    score->set_confidence(0.1F);
  }
  const auto detection = analysisLanguageDetectionFromPb(response);
  EXPECT_EQ(detection.language, "Chinese");
  EXPECT_EQ(detection.code, "zh");
  EXPECT_EQ(detection.confidence, 0.9F);
  EXPECT_EQ(detection.script, "Han");
  ASSERT_EQ(detection.allLanguages.size(), 3);
  EXPECT_EQ(detection.allLanguages[1], (AnalysisLanguageScore{"L-ja", "ja", 0.1F}));
  EXPECT_EQ(detection.allLanguages[2].code, "ko");
}

}  // namespace
}  // namespace features::plugin_manager::analysis
