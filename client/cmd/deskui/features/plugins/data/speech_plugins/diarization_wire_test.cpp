// The speaker diarization worker's messages against the client's models: what an extraction
// sends, and what the model list and the voiceprint answers become, with unknown numbers kept,
// missing fields read as empty and a reported error kept apart from the values.

#include "features/plugins/data/speech_plugins/diarization_wire.h"

#include <gtest/gtest.h>

namespace features::plugin_manager::diarization_wire {
namespace {

namespace common = ::vantrel::client::common;

// Puts a code and a raw message into one wire error, so a test can check how much of the message
// reaches the client's text.
common::Error diarizationError(common::ErrorCode code, const char* message) {
  common::Error error;
  error.set_code(code);
  error.set_message(message);
  return error;
}

// Sends the same bytes under each format, since the format is the one thing that varies between
// cases. Known formats must arrive as the wire constant of the same name, and 11, which has no
// name here, must arrive as 11.
TEST(DiarizationWireRequest, TheAudioTravelsAsItsBytesWithWhatItIs) {
  struct Case {
    const char* name;
    DiarizationAudioFormat format;
    int wireFormat;
  };
  const Case cases[] = {
      {"wav", DiarizationAudioFormat::wav, diarization_pb::AUDIO_FORMAT_WAV},
      {"raw pcm", DiarizationAudioFormat::pcmS16le, diarization_pb::AUDIO_FORMAT_PCM_S16LE},
      {"unspecified", DiarizationAudioFormat::unspecified, diarization_pb::AUDIO_FORMAT_UNSPECIFIED},
      {"a format not known yet", static_cast<DiarizationAudioFormat>(11), 11},
  };
  // The length is given because the four zero bytes would otherwise end the text after "RIFF": 4 +
  // 4 + 4 = 12 bytes.
  const QByteArray bytes("RIFF\0\0\0\0WAVE", 12);
  for (const auto& c : cases) {
    const auto wire = extractRequestToWire({QStringLiteral("r-9"), bytes, 44100, 2, c.format});
    EXPECT_EQ(wire.request_id(), "r-9") << c.name;
    // The audio source is a oneof, so this proves that the inline bytes were the alternative
    // chosen before they are read.
    ASSERT_EQ(wire.audio_source_case(), diarization_pb::ExtractEmbeddingRequest::kAudioData) << c.name;
    EXPECT_EQ(wire.audio_data(), bytes.toStdString()) << c.name;
    EXPECT_EQ(wire.audio_data().size(), 12U) << c.name;
    EXPECT_EQ(wire.sample_rate_hz(), 44100) << c.name;
    EXPECT_EQ(wire.channels(), 2) << c.name;
    EXPECT_EQ(static_cast<int>(wire.audio_format()), c.wireFormat) << c.name;
    // The client does not choose a model or provider, so both fields must stay unset.
    EXPECT_TRUE(wire.model_name().empty()) << c.name;
    EXPECT_TRUE(wire.provider_id().empty()) << c.name;
  }
}

// Runs three whole answers through the converter for error presence and list size, then checks the
// fields of the two-model answer one by one.
TEST(DiarizationWireModels, ModelsKeepTheirOrderAndAReportedErrorIsKept) {
  diarization_pb::GetDiarizationModelsResponse full;
  auto* first = full.add_models();
  first->mutable_definition()->set_model_id("ecapa");
  first->mutable_definition()->set_display_name("ECAPA");
  first->mutable_definition()->set_description("voiceprints");
  first->mutable_definition()->set_parameter_size_label("20M");
  first->mutable_definition()->set_recommended(true);
  first->set_embedding_dimension(192);
  // The second model has a dimension but no definition, so it shows that a missing definition does
  // not drop the entry.
  full.add_models()->set_embedding_dimension(256);
  diarization_pb::GetDiarizationModelsResponse failed;
  *failed.mutable_error() = diarizationError(common::ERROR_CODE_INTERNAL_ERROR, "Traceback: boom");
  struct Case {
    const char* name;
    diarization_pb::GetDiarizationModelsResponse wire;
    bool error;
    qsizetype models;
  };
  const Case cases[] = {{"empty", {}, false, 0}, {"two models", full, false, 2}, {"error", failed, true, 0}};
  for (const auto& c : cases) {
    const auto models = modelsFromWire(c.wire);
    EXPECT_EQ(models.error.has_value(), c.error) << c.name;
    // The error built above carries "Traceback: boom". The client's text must say something, yet
    // must not pass that raw detail on.
    if (models.error) {
      EXPECT_FALSE(models.error->isEmpty()) << c.name;
      EXPECT_FALSE(models.error->contains(QStringLiteral("Traceback"))) << c.name;
    }
    EXPECT_EQ(models.models.size(), c.models) << c.name;
  }
  const auto models = modelsFromWire(full).models;
  EXPECT_EQ(models[0].modelId, QStringLiteral("ecapa"));
  EXPECT_EQ(models[0].displayName, QStringLiteral("ECAPA"));
  EXPECT_EQ(models[0].description, QStringLiteral("voiceprints"));
  EXPECT_EQ(models[0].parameterSizeLabel, QStringLiteral("20M"));
  EXPECT_TRUE(models[0].recommended);
  EXPECT_EQ(models[0].embeddingDimension, 192);
  // Without a definition: empty texts, not recommended.
  EXPECT_TRUE(models[1].modelId.isEmpty());
  EXPECT_TRUE(models[1].displayName.isEmpty());
  EXPECT_FALSE(models[1].recommended);
  // The dimension sits on the model itself, outside the definition, so it is kept when the
  // definition is absent.
  EXPECT_EQ(models[1].embeddingDimension, 256);
}

// The vector is compared as a whole, which covers length, order and values together.
TEST(DiarizationWireEmbedding, TheVoiceprintKeepsItsValuesInOrderAndAReportedErrorIsKept) {
  diarization_pb::ExtractEmbeddingResponse full;
  full.set_request_id("r");
  // These values have exact binary forms, so the plain equality below is reliable. The negative
  // and the zero show that neither is dropped or altered.
  for (const float v : {0.5F, -0.25F, 0.0F, 3.75F}) {
    full.add_embedding(v);
  }
  full.set_dimension(4);
  // Larger than 2147483647, the top of a signed 32-bit integer, so a narrower field anywhere on
  // the path would change it.
  full.set_processing_time_ms(3000000000LL);
  full.set_model_name("ecapa");
  diarization_pb::ExtractEmbeddingResponse successCode;
  // An error object whose code says success still counts as an error, because the converter asks
  // whether the field is present.
  successCode.mutable_error()->set_code(common::ERROR_CODE_SUCCESS);
  struct Case {
    const char* name;
    diarization_pb::ExtractEmbeddingResponse wire;
    bool error;
    std::vector<float> embedding;
  };
  const Case cases[] = {{"empty", {}, false, {}},
                        {"full", full, false, {0.5F, -0.25F, 0.0F, 3.75F}},
                        {"only the error's presence counts", successCode, true, {}}};
  for (const auto& c : cases) {
    const auto embedding = embeddingFromWire(c.wire);
    EXPECT_EQ(embedding.error.has_value(), c.error) << c.name;
    EXPECT_EQ(embedding.embedding, c.embedding) << c.name;
  }
  const auto embedding = embeddingFromWire(full);
  EXPECT_EQ(embedding.requestId, QStringLiteral("r"));
  EXPECT_EQ(embedding.dimension, 4);
  EXPECT_EQ(embedding.processingTimeMs, 3000000000LL);
  EXPECT_EQ(embedding.modelName, QStringLiteral("ecapa"));
  // A bare answer must give zeros and empty text, not leftover or undefined numbers.
  const auto empty = embeddingFromWire({});
  EXPECT_EQ(empty.dimension, 0);
  EXPECT_EQ(empty.processingTimeMs, 0);
  EXPECT_TRUE(empty.modelName.isEmpty());
}

}  // namespace
}  // namespace features::plugin_manager::diarization_wire
