#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_models.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

namespace features::plugin_manager {

namespace {

std::string ttsTrimmed(const QString& text) { return text.trimmed().toStdString(); }

// The code of the first language whose code starts with the prefix, else of the first language.
QString ttsPreferredCode(const QList<tts_pb::TTSLanguageInfo>& languages, const QString& prefix) {
  for (const auto& language : languages) {
    const QString code = QString::fromStdString(language.language_code());
    if (code.startsWith(prefix)) {
      return code;
    }
  }
  return QString::fromStdString(languages.front().language_code());
}

}  // namespace

tts_pb::GenerationParams GenerationParamsData::toProto() const {
  tts_pb::GenerationParams params;
  params.set_do_sample(true);
  params.set_top_k(topK);
  params.set_top_p(static_cast<float>(topP));
  params.set_temperature(static_cast<float>(temperature));
  params.set_repetition_penalty(static_cast<float>(repetitionPenalty));
  params.set_max_new_tokens(maxNewTokens);
  params.set_non_streaming_mode(nonStreamingMode);
  return params;
}

tts_pb::CustomVoiceBatchItem CustomVoiceBatchItemData::toProto() const {
  tts_pb::CustomVoiceBatchItem item;
  item.set_text(ttsTrimmed(text));
  item.set_language(ttsTrimmed(language));
  item.set_speaker(ttsTrimmed(speaker));
  item.set_instruct(ttsTrimmed(instruction));
  return item;
}

tts_pb::VoiceDesignBatchItem VoiceDesignBatchItemData::toProto() const {
  tts_pb::VoiceDesignBatchItem item;
  item.set_text(ttsTrimmed(text));
  item.set_language(ttsTrimmed(language));
  item.set_instruct(ttsTrimmed(instruction));
  return item;
}

tts_pb::VoiceCloneBatchItem VoiceCloneBatchItemData::toProto() const {
  tts_pb::VoiceCloneBatchItem item;
  item.set_text(ttsTrimmed(text));
  item.set_language(ttsTrimmed(language));
  return item;
}

TTSSynthesisMode ttsEditorModeFor(const tts_pb::TTSModelInfo* model) {
  if (model == nullptr) {
    return TTSSynthesisMode::none;
  }
  switch (model->model_type()) {
    case tts_pb::TTS_MODEL_TYPE_CUSTOM_VOICE:
      return TTSSynthesisMode::customVoice;
    case tts_pb::TTS_MODEL_TYPE_VOICE_DESIGN:
      return TTSSynthesisMode::voiceDesign;
    case tts_pb::TTS_MODEL_TYPE_BASE:
      return TTSSynthesisMode::voiceClone;
    default:
      return TTSSynthesisMode::none;
  }
}

std::optional<tts_pb::ReferenceAudio> buildTTSRefAudio(const QString& referenceAudio) {
  const QString value = referenceAudio.trimmed();
  if (value.isEmpty()) {
    return std::nullopt;
  }
  tts_pb::ReferenceAudio audio;
  if (value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"))) {
    audio.set_url(value.toStdString());
  } else {
    audio.set_local_path(value.toStdString());
  }
  return audio;
}

tts_pb::SynthesizeRequest buildSynthesizeRequest(const QString& requestId, const TTSDebugInput& input) {
  tts_pb::SynthesizeRequest request;
  request.set_request_id(requestId.toStdString());
  request.mutable_options()->set_encoding(tts_pb::AUDIO_ENCODING_WAV);
  request.mutable_options()->set_speed(static_cast<float>(input.speed));
  const auto params = input.params.toProto();
  switch (input.modelType) {
    case tts_pb::TTS_MODEL_TYPE_CUSTOM_VOICE: {
      auto* mode = request.mutable_custom_voice();
      for (const auto& item : input.customVoice) {
        *mode->add_items() = item->toProto();
      }
      *mode->mutable_generation_params() = params;
      break;
    }
    case tts_pb::TTS_MODEL_TYPE_VOICE_DESIGN: {
      auto* mode = request.mutable_voice_design();
      for (const auto& item : input.voiceDesign) {
        *mode->add_items() = item->toProto();
      }
      *mode->mutable_generation_params() = params;
      break;
    }
    default: {
      auto* mode = request.mutable_voice_clone();
      for (const auto& item : input.voiceClone) {
        *mode->add_items() = item->toProto();
      }
      if (auto audio = buildTTSRefAudio(input.referenceAudio)) {
        *mode->mutable_ref_audio() = std::move(*audio);
      }
      mode->set_ref_text(input.referenceText.trimmed().toStdString());
      mode->set_x_vector_only_mode(input.xVectorOnly);
      *mode->mutable_generation_params() = params;
      break;
    }
  }
  return request;
}

void fillTTSSampleItems(const QList<tts_pb::TTSLanguageInfo>& languages, const QList<tts_pb::VoiceInfo>& voices,
                        TTSDebugInput& input) {
  if (languages.isEmpty()) {
    return;
  }
  const QString zh = ttsPreferredCode(languages, QStringLiteral("zh"));
  const QString en = ttsPreferredCode(languages, QStringLiteral("en"));
  if (!input.customVoice.empty()) {
    auto& first = *input.customVoice[0];
    first.language = zh;
    first.speaker = voices.isEmpty() ? QString() : QString::fromStdString(voices.front().voice_id());
  }
  if (input.customVoice.size() >= 2) {
    auto& second = *input.customVoice[1];
    second.language = en;
    if (voices.size() >= 2) {
      QString chosen = QString::fromStdString(voices.back().voice_id());
      for (const auto& voice : voices) {
        if (QString::fromStdString(voice.native_language()).startsWith(QLatin1String("en"))) {
          chosen = QString::fromStdString(voice.voice_id());
          break;
        }
      }
      second.speaker = chosen;
    }
  }
  if (!input.voiceDesign.empty()) {
    input.voiceDesign[0]->language = zh;
  }
  if (!input.voiceClone.empty()) {
    input.voiceClone[0]->language = zh;
  }
}

bool SynthesisCollector::add(const tts_pb::SynthesizeResponse& response) {
  if (error_) {
    return false;
  }
  if (response.has_error()) {
    // Any error ends the job, whatever its code; nothing gathered so far is kept.
    const QString message = core::services::safePublicMessage(response.error());
    if (!message.isEmpty()) {
      error_ = message;
      audio_.clear();
      return false;
    }
  }
  if (response.total_items() > 0) {
    totalItems_ = response.total_items();
  }
  if (!response.audio_data().empty()) {
    audio_[response.item_index()].append(QByteArray::fromStdString(response.audio_data()));
  }
  return true;
}

QCoro::Task<SynthesisCollector> collectSynthesis(std::shared_ptr<const TTSServiceClient> client,
                                                 tts_pb::SynthesizeRequest request) {
  struct Run {
    SynthesisCollector collector;
    core::async::Completer<void> done;
    std::unique_ptr<core::connection::ServerStream> stream;
  };
  auto run = std::make_shared<Run>();
  const std::weak_ptr<Run> weak = run;
  core::connection::StreamHandlers<tts_pb::SynthesizeResponse> handlers;
  handlers.onMessage = [weak](tts_pb::SynthesizeResponse response) {
    const auto held = weak.lock();
    if (!held || held->done.isCompleted()) {
      return;
    }
    if (!held->collector.add(response)) {
      // Ends the wait after this handler returns; the stream is cancelled then.
      core::async::post([weak] {
        if (const auto later = weak.lock()) {
          later->done.complete();
        }
      });
    }
  };
  handlers.onFinished = [weak](const core::connection::RpcStatus& status) {
    const auto held = weak.lock();
    if (!held) {
      return;
    }
    if (status.ok() || held->collector.error()) {
      held->done.complete();
    } else {
      held->done.completeError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
    }
  };
  run->stream = client->synthesize(std::move(request), std::move(handlers));
  co_await run->done.wait();
  run->stream.reset();
  co_return std::move(run->collector);
}

SynthesisFiles writeSynthesisFiles(const QString& folder, qint64 stamp, const std::map<int, QByteArray>& audio) {
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error("cannot create the output folder");
  }
  SynthesisFiles files;
  for (const auto& [index, bytes] : audio) {
    const QString requested =
        QDir(folder).filePath(QStringLiteral("tts_debug_%1_%2.wav").arg(stamp).arg(index));
    files.paths.push_back(core::file::SafeOutputFile::writeBytes(requested, bytes));
    files.totalBytes += bytes.size();
  }
  return files;
}

QString ttsSizeText(qint64 bytes) {
  if (bytes < 1024) {
    return QStringLiteral("%1 B").arg(bytes);
  }
  if (bytes > 1048575) {
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
  }
  return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
}

QString ttsParamValueText(double value) {
  if (value >= 100 && value == std::floor(value)) {
    return QString::number(static_cast<qint64>(value));
  }
  return QString::number(value, 'f', 2);
}

QString ttsGenderMark(const QString& gender) {
  if (gender == QLatin1String("female")) {
    return QStringLiteral("♀");
  }
  if (gender == QLatin1String("male")) {
    return QStringLiteral("♂");
  }
  return QStringLiteral("◉");
}

std::optional<QString> ttsNativeLanguageKey(const QString& code) {
  if (code == QLatin1String("zh-CN")) {
    return QStringLiteral("plugin_manager.tts.native_language.zh_cn");
  }
  if (code == QLatin1String("en-US")) {
    return QStringLiteral("plugin_manager.tts.native_language.en_us");
  }
  if (code == QLatin1String("ja-JP")) {
    return QStringLiteral("plugin_manager.tts.native_language.ja_jp");
  }
  if (code == QLatin1String("ko-KR")) {
    return QStringLiteral("plugin_manager.tts.native_language.ko_kr");
  }
  return std::nullopt;
}

int ttsRoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace features::plugin_manager
