/*
 * Turns what the user typed in the debug tab into one synthesis request, gathers the streamed
 * audio, and writes it out as WAV files. buildSynthesizeRequest picks the item list that matches
 * the model type, collectSynthesis sends the request and feeds the chunks to a SynthesisCollector,
 * and the audio gathered per item can then go to writeSynthesisFiles. A problem reported inside a
 * chunk or an exceeded size cap ends up in the collector, while a failed call surfaces as an
 * exception, so callers have to handle both. The remaining functions prefill sample items and
 * format values for display.
 */
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_models.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"

namespace features::plugin_manager {

namespace {

// Strips whitespace at both ends only, so a field holding nothing but spaces reaches the request
// as an empty string.
QString ttsTrimmed(const QString& text) { return text.trimmed(); }

// The code of the first language whose code starts with the prefix, else of the first language.
QString ttsPreferredCode(const QList<TTSLanguageInfo>& languages, const QString& prefix) {
  for (const auto& language : languages) {
    if (language.languageCode.startsWith(prefix)) {
      return language.languageCode;
    }
  }
  // The list must not be empty here; fillTTSSampleItems returns early on an empty one before
  // calling this.
  return languages.front().languageCode;
}

}  // namespace

TTSGenerationParams GenerationParamsData::toRequest() const {
  // The values go in by position, so their order must stay in step with TTSGenerationParams.
  return TTSGenerationParams{true, topK, topP, temperature, repetitionPenalty, maxNewTokens, nonStreamingMode};
}

TTSCustomVoiceItem CustomVoiceBatchItemData::toRequest() const {
  return TTSCustomVoiceItem{ttsTrimmed(text), ttsTrimmed(language), ttsTrimmed(speaker), ttsTrimmed(instruction)};
}

TTSVoiceDesignItem VoiceDesignBatchItemData::toRequest() const {
  return TTSVoiceDesignItem{ttsTrimmed(text), ttsTrimmed(language), ttsTrimmed(instruction)};
}

TTSVoiceCloneItem VoiceCloneBatchItemData::toRequest() const {
  return TTSVoiceCloneItem{ttsTrimmed(text), ttsTrimmed(language)};
}

// A null model and a type without an editor both give none. The base type is the one that maps to
// voice cloning.
TTSSynthesisMode ttsEditorModeFor(const TTSModelInfo* model) {
  if (model == nullptr) {
    return TTSSynthesisMode::none;
  }
  switch (model->modelType) {
    case TTSModelType::customVoice:
      return TTSSynthesisMode::customVoice;
    case TTSModelType::voiceDesign:
      return TTSSynthesisMode::voiceDesign;
    case TTSModelType::base:
      return TTSSynthesisMode::voiceClone;
    default:
      return TTSSynthesisMode::none;
  }
}

std::optional<TTSReferenceAudio> buildTTSRefAudio(const QString& referenceAudio) {
  const QString value = referenceAudio.trimmed();
  if (value.isEmpty()) {
    return std::nullopt;
  }
  const bool web = value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"));
  return TTSReferenceAudio{web ? TTSReferenceAudio::Source::url : TTSReferenceAudio::Source::localPath, value};
}

TTSSynthesizeRequest buildSynthesizeRequest(const QString& requestId, const TTSDebugInput& input) {
  TTSSynthesizeRequest request;
  request.requestId = requestId;
  request.encoding = TTSAudioEncoding::wav;
  request.speed = input.speed;
  request.generationParams = input.params.toRequest();
  switch (input.modelType) {
    case TTSModelType::customVoice:
      request.mode = TTSSynthesisMode::customVoice;
      for (const auto& item : input.customVoice) {
        request.customVoiceItems.push_back(item->toRequest());
      }
      break;
    case TTSModelType::voiceDesign:
      request.mode = TTSSynthesisMode::voiceDesign;
      for (const auto& item : input.voiceDesign) {
        request.voiceDesignItems.push_back(item->toRequest());
      }
      break;
    // Every type other than the two above is sent as voice clone, including those for which
    // ttsEditorModeFor answers none.
    default:
      request.mode = TTSSynthesisMode::voiceClone;
      for (const auto& item : input.voiceClone) {
        request.voiceCloneItems.push_back(item->toRequest());
      }
      request.referenceAudio = buildTTSRefAudio(input.referenceAudio);
      request.referenceText = input.referenceText.trimmed();
      request.xVectorOnlyMode = input.xVectorOnly;
      break;
  }
  return request;
}

void fillTTSSampleItems(const QList<TTSLanguageInfo>& languages, const QList<TTSVoiceInfo>& voices,
                        TTSDebugInput& input) {
  // Without languages nothing is prefilled, speakers included.
  if (languages.isEmpty()) {
    return;
  }
  const QString zh = ttsPreferredCode(languages, QStringLiteral("zh"));
  const QString en = ttsPreferredCode(languages, QStringLiteral("en"));
  if (!input.customVoice.empty()) {
    auto& first = *input.customVoice[0];
    first.language = zh;
    first.speaker = voices.isEmpty() ? QString() : voices.front().voiceId;
  }
  // The second item is given an English voice where possible. With voices a (zh-CN), b (en-US) and
  // c (ja-JP), the first item gets a and the second b; without b, the second falls back to the
  // last voice, c. With fewer than two voices its speaker is left as it was.
  if (input.customVoice.size() >= 2) {
    auto& second = *input.customVoice[1];
    second.language = en;
    if (voices.size() >= 2) {
      QString chosen = voices.back().voiceId;
      for (const auto& voice : voices) {
        if (voice.nativeLanguage.startsWith(QLatin1String("en"))) {
          chosen = voice.voiceId;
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

// Returns false once the job is over, and the first error sticks: later chunks are refused without
// being looked at.
bool SynthesisCollector::add(const TTSSynthesisChunk& chunk) {
  if (error_) {
    return false;
  }
  // Any error ends the job, whatever its code; nothing gathered so far is kept.
  if (chunk.error && !chunk.error->isEmpty()) {
    error_ = *chunk.error;
    audio_.clear();
    return false;
  }
  // A chunk without a positive total keeps the count learned from an earlier one.
  if (chunk.totalItems > 0) {
    totalItems_ = chunk.totalItems;
  }
  if (!chunk.audioData.isEmpty()) {
    // The cap covers the audio of all items together and is checked before appending. With a cap
    // of 100 and 60 bytes held, a chunk of 40 still fits, while one of 41 ends the job and drops
    // everything.
    if (audioBytes_ + chunk.audioData.size() > maxAudioBytes_) {
      error_ = capError_;
      audio_.clear();
      return false;
    }
    audioBytes_ += chunk.audioData.size();
    // Chunks are appended per item in order of arrival, so chunks of different items may
    // interleave, but those of one item must arrive in order.
    audio_[chunk.itemIndex].append(chunk.audioData);
  }
  return true;
}

QCoro::Task<SynthesisCollector> collectSynthesis(std::shared_ptr<const TTSServiceClient> client,
                                                 TTSSynthesizeRequest request, QString capError) {
  struct Run {
    explicit Run(QString capError) : collector(std::move(capError)) {}
    SynthesisCollector collector;
    core::async::Completer<void> done;
    std::unique_ptr<core::connection::ServerStream> stream;
  };
  auto run = std::make_shared<Run>(std::move(capError));
  // The handlers hold the run weakly because the run owns the stream they are handed to; a strong
  // capture could keep both alive in a cycle. The coroutine's own pointer keeps the run alive
  // during the wait.
  const std::weak_ptr<Run> weak = run;
  core::connection::StreamHandlers<TTSSynthesisChunk> handlers;
  handlers.onMessage = [weak](TTSSynthesisChunk chunk) {
    const auto held = weak.lock();
    if (!held || held->done.isCompleted()) {
      return;
    }
    if (!held->collector.add(chunk)) {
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
    // When the collector already holds an error, the wait ends normally even on a bad status, so
    // the caller sees that more specific error instead of a GrpcStatusError.
    if (status.ok() || held->collector.error()) {
      held->done.complete();
    } else {
      held->done.completeError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
    }
  };
  run->stream = client->synthesize(request, std::move(handlers));
  co_await run->done.wait();
  run->stream.reset();
  co_return std::move(run->collector);
}

// Writes one file per item, in ascending index order. Stamp 5 with items 0 and 2 requests
// tts_debug_5_0.wav and tts_debug_5_2.wav. Throws if the folder cannot be created; one that
// already exists is fine.
SynthesisFiles writeSynthesisFiles(const QString& folder, qint64 stamp, const std::map<int, QByteArray>& audio) {
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error("cannot create the output folder");
  }
  SynthesisFiles files;
  for (const auto& [index, bytes] : audio) {
    const QString requested =
        QDir(folder).filePath(QStringLiteral("tts_debug_%1_%2.wav").arg(stamp).arg(index));
    // Keep the path that writeBytes returns rather than the requested one, as the result should
    // name the file actually written.
    files.paths.push_back(core::file::SafeOutputFile::writeBytes(requested, bytes));
    files.totalBytes += bytes.size();
  }
  return files;
}

// Units are powers of 1024 with one decimal above plain bytes: 1023 gives "1023 B", 1536 gives
// "1.5 KB" and 1572864 gives "1.5 MB".
QString ttsSizeText(qint64 bytes) {
  if (bytes < 1024) {
    return QStringLiteral("%1 B").arg(bytes);
  }
  if (bytes > 1048575) {
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / 1048576.0, 0, 'f', 1);
  }
  return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
}

// Whole numbers from 100 up are shown without decimals, everything else with two: 2048 gives
// "2048", 0.9 gives "0.90".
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

// Matches the full code exactly, so a bare "en" yields nullopt, and the caller has to supply the
// text for codes without a translation key.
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

// Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int ttsRoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace features::plugin_manager
