#pragma once

// App's side of the voice module. The process's default WebRTC platform is a stand-in that loads
// the module (the GStreamer platform) off the Qt thread on its first use and hands every call on to
// it, so that nothing of GStreamer is loaded before voice is used. A module that cannot be loaded
// fails each call with WebRtcPlatformError "UNAVAILABLE".

#include <chrono>

namespace features::voice {

// Waits (at most limit) for the voice pipelines being stopped; true at once when voice was never
// used in this process.
bool waitForPipelineTeardowns(std::chrono::milliseconds limit);

// True once the module is loaded.
[[nodiscard]] bool voiceModuleLoaded();

}  // namespace features::voice
