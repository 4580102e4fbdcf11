// The voice module's entry point: the only symbol App looks up in it.

#include "features/voice/data/gstreamer_peer_connection.h"
#include "features/voice/data/gstreamer_webrtc_internal.h"
#include "features/voice/data/voice_module_abi.h"

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_voice_module() {
  static const features::voice::VoiceModuleTable table{
      .abiVersion = features::voice::kVoiceModuleAbiVersion,
      .platform = []() -> features::voice::WebRtcPlatform* { return &features::voice::gstreamer::processPlatform(); },
      .waitForPipelineTeardowns = &features::voice::gstreamer::waitForPipelineTeardowns,
  };
  return &table;
}
