/*
 * Copies protocol records field by field into client models, and turns a TTS configuration and an
 * emotion number back into protocol types. Status and emotion numbers pass through the FromValue
 * functions on the way in, while the audio format stays a plain number in TTSConfig and is checked
 * only on the way out. The functions keep no state, so each result depends on its arguments alone.
 */
#include "features/voice_production/data/services/voice_production_wire.h"
#include "protocol/common/wire.h"

namespace features::voice_production {

namespace {
namespace vpw = vantrel::facade::voice_production;
using protocol::common::fromStd;
}  // namespace

VoiceProductionProject toProject(const vpw::VoiceProject& p) {
  VoiceProductionProject project;
  project.id = fromStd(p.project_id());
  project.name = fromStd(p.project_name());
  project.status = projectStatusFromValue(p.status());
  project.sourceFileName = fromStd(p.source_file_name());
  project.sourceFileSize = p.source_file_size();
  project.outputDir = fromStd(p.output_dir());
  project.totalChapters = p.total_chapters();
  project.processedChapters = p.processed_chapters();
  project.synthesizedChapters = p.synthesized_chapters();
  project.errorMessage = fromStd(p.error_message());
  // Read without a presence check: for a project that has no configuration, protobuf hands out the
  // default instance, so the result can't be told from one sent with empty texts and zeros.
  project.defaultTtsConfig = toTtsConfig(p.default_tts_config());
  return project;
}

// The counts are taken as sent. A caller working out progress from synthesizedLines and totalLines
// has to allow for a total of zero.
VoiceProductionChapter toChapter(const vpw::Chapter& c) {
  VoiceProductionChapter chapter;
  chapter.id = fromStd(c.chapter_id());
  chapter.projectId = fromStd(c.project_id());
  chapter.sequence = c.sequence();
  chapter.title = fromStd(c.title());
  chapter.status = chapterStatusFromValue(c.status());
  chapter.totalLines = c.total_lines();
  chapter.synthesizedLines = c.synthesized_lines();
  chapter.charCount = c.char_count();
  return chapter;
}

DialogueLine toLine(const vpw::DialogueLine& l) {
  DialogueLine line;
  line.id = fromStd(l.line_id());
  line.sequence = l.sequence();
  line.role = fromStd(l.role());
  line.emotion = speechEmotionFromValue(l.emotion());
  line.emotionDescription = fromStd(l.emotion_description());
  line.text = fromStd(l.text());
  line.status = lineStatusFromValue(l.synth_status());
  line.audioFilePath = fromStd(l.audio_file_path());
  line.audioDurationMs = l.audio_duration_ms();
  line.errorMessage = fromStd(l.error_message());
  // Without an override the tts fields keep the values DialogueLine starts with. Reading the
  // absent message anyway would replace them with empty texts and zeros.
  if (l.has_tts_override()) {
    const auto& o = l.tts_override();
    line.ttsVoiceId = fromStd(o.voice_id());
    line.ttsLanguageCode = fromStd(o.language_code());
    line.ttsSpeed = o.speed();
    line.ttsVolume = o.volume();
    line.ttsPitch = o.pitch();
  }
  return line;
}

RoleInfo toRoleInfo(const vpw::RoleInfo& r) {
  RoleInfo role;
  role.role = fromStd(r.role());
  role.lineCount = r.line_count();
  role.voiceId = fromStd(r.voice_id());
  role.description = fromStd(r.description());
  role.accent = fromStd(r.accent());
  role.languageCode = fromStd(r.language_code());
  role.ttsInstruct = fromStd(r.tts_instruct());
  role.ttsSpeed = r.tts_speed();
  role.ttsVolume = r.tts_volume();
  role.ttsPitch = r.tts_pitch();
  role.defaultEmotion = speechEmotionFromValue(r.default_emotion());
  return role;
}

// Filled by position, so the order must follow the members of TTSConfig. Speed, volume, pitch and
// intensity are all numbers, and swapping two of them would still compile.
TTSConfig toTtsConfig(const vpw::TTSConfig& c) {
  return {fromStd(c.voice_id()), fromStd(c.language_code()), c.format(), c.sample_rate_hz(), c.speed(),
          c.volume(),           c.pitch(),                    c.emotion_intensity()};
}

// The target must not be null and stays the caller's. It is not cleared first.
void fillTtsConfig(const TTSConfig& from, vpw::TTSConfig* to) {
  to->set_voice_id(from.voiceId.toStdString());
  to->set_language_code(from.languageCode.toStdString());
  // A number the protocol enum lacks is not written, so the target keeps the format it had, which
  // in a fresh message is the enum's default.
  if (vantrel::facade::speech::SpeechAudioFormat_IsValid(from.format)) {
    to->set_format(static_cast<vantrel::facade::speech::SpeechAudioFormat>(from.format));
  }
  to->set_sample_rate_hz(from.sampleRateHz);
  // Floats hold fewer digits than doubles: 1.1 sent this way reads back as about 1.10000002, so
  // compare such values with a tolerance.
  to->set_speed(static_cast<float>(from.speed));
  to->set_volume(static_cast<float>(from.volume));
  to->set_pitch(static_cast<float>(from.pitch));
  to->set_emotion_intensity(static_cast<float>(from.emotionIntensity));
}

// Unlike the format above, an unknown number still yields a value, so the result can be set on a
// request without a further check.
vantrel::facade::speech::SpeechEmotion wireEmotion(int number) {
  return vantrel::facade::speech::SpeechEmotion_IsValid(number)
             ? static_cast<vantrel::facade::speech::SpeechEmotion>(number)
             : vantrel::facade::speech::SPEECH_EMOTION_NEUTRAL;
}

}  // namespace features::voice_production
