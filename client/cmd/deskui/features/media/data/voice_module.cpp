// The voice module's entry point: the only symbol App looks up in it.

#include "features/media/data/gstreamer_peer_connection.h"
#include "features/media/data/gstreamer_webrtc_internal.h"
#include "features/media/data/voice_module_abi.h"

// Typed as the loader calls it: a call through another function type is undefined.
extern "C" __attribute__((visibility("default"))) const void* corvane_voice_module() {
  static const features::media::VoiceModuleTable table{
      .abiVersion = features::media::kVoiceModuleAbiVersion,
      .platform = []() -> features::media::WebRtcPlatform* { return &features::media::gstreamer::processPlatform(); },
      .waitForPipelineTeardowns = &features::media::gstreamer::waitForPipelineTeardowns,
  };
  return &table;
}
