#pragma once

// Pieces the GStreamer platform's files share.

#include "features/voice/domain/webrtc_platform.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace features::voice::gstreamer {

// Initialises GStreamer once for the process; blocks (seconds on a cold start).
void ensureInitialized();
// The same on a worker thread, awaited; at once when done before.
QCoro::Task<void> initializeOffThread();

// The platform of the process (sound server or virtual devices, as the environment says).
[[nodiscard]] WebRtcPlatform& processPlatform();

// A peak above this (of full scale) counts as sound rather than silence.
inline constexpr double kAudibleLevel = 0.01;

// A track described by its id and settings; stopping it is the pipeline's business.
[[nodiscard]] std::shared_ptr<MediaStreamTrack> makeTrack(QString id, QVariantMap settings);

}  // namespace features::voice::gstreamer
