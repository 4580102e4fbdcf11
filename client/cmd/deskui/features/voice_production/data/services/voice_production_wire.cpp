#include "features/voice_production/data/services/voice_production_wire.h"

namespace features::voice_production {

namespace {
namespace vpw = vantrel::facade::voice_production;
QString vpwText(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

VoiceProductionProject toProject(const vpw::VoiceProject& p) {
  VoiceProductionProject project;
  project.id = vpwText(p.project_id());
  project.name = vpwText(p.project_name());
  project.status = projectStatusFromValue(p.status());
  project.sourceFileName = vpwText(p.source_file_name());
  project.sourceFileSize = p.source_file_size();
  project.outputDir = vpwText(p.output_dir());
  project.totalChapters = p.total_chapters();
  project.processedChapters = p.processed_chapters();
  project.synthesizedChapters = p.synthesized_chapters();
  project.errorMessage = vpwText(p.error_message());
  project.defaultTtsConfig = toTtsConfig(p.default_tts_config());
  return project;
}

VoiceProductionChapter toChapter(const vpw::Chapter& c) {
  VoiceProductionChapter chapter;
  chapter.id = vpwText(c.chapter_id());
  chapter.projectId = vpwText(c.project_id());
  chapter.sequence = c.sequence();
  chapter.title = vpwText(c.title());
  chapter.status = chapterStatusFromValue(c.status());
  chapter.totalLines = c.total_lines();
  chapter.synthesizedLines = c.synthesized_lines();
  chapter.charCount = c.char_count();
  return chapter;
}

DialogueLine toLine(const vpw::DialogueLine& l) {
  DialogueLine line;
  line.id = vpwText(l.line_id());
  line.sequence = l.sequence();
  line.role = vpwText(l.role());
  line.emotion = speechEmotionFromValue(l.emotion());
  line.emotionDescription = vpwText(l.emotion_description());
  line.text = vpwText(l.text());
  line.status = lineStatusFromValue(l.synth_status());
  line.audioFilePath = vpwText(l.audio_file_path());
  line.audioDurationMs = l.audio_duration_ms();
  line.errorMessage = vpwText(l.error_message());
  if (l.has_tts_override()) {
    const auto& o = l.tts_override();
    line.ttsVoiceId = vpwText(o.voice_id());
    line.ttsLanguageCode = vpwText(o.language_code());
    line.ttsSpeed = o.speed();
    line.ttsVolume = o.volume();
    line.ttsPitch = o.pitch();
  }
  return line;
}

RoleInfo toRoleInfo(const vpw::RoleInfo& r) {
  RoleInfo role;
  role.role = vpwText(r.role());
  role.lineCount = r.line_count();
  role.voiceId = vpwText(r.voice_id());
  role.description = vpwText(r.description());
  role.accent = vpwText(r.accent());
  role.languageCode = vpwText(r.language_code());
  role.ttsInstruct = vpwText(r.tts_instruct());
  role.ttsSpeed = r.tts_speed();
  role.ttsVolume = r.tts_volume();
  role.ttsPitch = r.tts_pitch();
  role.defaultEmotion = speechEmotionFromValue(r.default_emotion());
  return role;
}

TTSConfig toTtsConfig(const vpw::TTSConfig& c) {
  return {vpwText(c.voice_id()), vpwText(c.language_code()), c.format(), c.sample_rate_hz(), c.speed(),
          c.volume(),           c.pitch(),                    c.emotion_intensity()};
}

void fillTtsConfig(const TTSConfig& from, vpw::TTSConfig* to) {
  to->set_voice_id(from.voiceId.toStdString());
  to->set_language_code(from.languageCode.toStdString());
  if (vantrel::facade::speech::SpeechAudioFormat_IsValid(from.format)) {
    to->set_format(static_cast<vantrel::facade::speech::SpeechAudioFormat>(from.format));
  }
  to->set_sample_rate_hz(from.sampleRateHz);
  to->set_speed(static_cast<float>(from.speed));
  to->set_volume(static_cast<float>(from.volume));
  to->set_pitch(static_cast<float>(from.pitch));
  to->set_emotion_intensity(static_cast<float>(from.emotionIntensity));
}

vantrel::facade::speech::SpeechEmotion wireEmotion(int number) {
  return vantrel::facade::speech::SpeechEmotion_IsValid(number)
             ? static_cast<vantrel::facade::speech::SpeechEmotion>(number)
             : vantrel::facade::speech::SPEECH_EMOTION_NEUTRAL;
}

}  // namespace features::voice_production
