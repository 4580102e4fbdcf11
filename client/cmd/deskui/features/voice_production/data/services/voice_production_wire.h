#pragma once

// Protocol records to client models and back; unset fields read as empty texts and zeros.

#include "features/voice_production/domain/models/voice_production_models.h"

#include "vantrel/facade/speech/speech_common.pb.h"
#include "vantrel/facade/voice_production/voice_production_common.pb.h"

namespace features::voice_production {

[[nodiscard]] VoiceProductionProject toProject(const vantrel::facade::voice_production::VoiceProject& p);
[[nodiscard]] VoiceProductionChapter toChapter(const vantrel::facade::voice_production::Chapter& c);
[[nodiscard]] DialogueLine toLine(const vantrel::facade::voice_production::DialogueLine& l);
[[nodiscard]] RoleInfo toRoleInfo(const vantrel::facade::voice_production::RoleInfo& r);
[[nodiscard]] TTSConfig toTtsConfig(const vantrel::facade::voice_production::TTSConfig& c);
void fillTtsConfig(const TTSConfig& from, vantrel::facade::voice_production::TTSConfig* to);
// The protocol emotion with that number, neutral when the number has none.
[[nodiscard]] vantrel::facade::speech::SpeechEmotion wireEmotion(int number);

}  // namespace features::voice_production
