#pragma once

// Pieces the GStreamer platform's files share.

#include "features/media/domain/webrtc_platform.h"

#include <memory>

namespace features::media::gstreamer {

// Initialises GStreamer once for the process.
void ensureInitialized();

// A peak above this (of full scale) counts as sound rather than silence.
inline constexpr double kAudibleLevel = 0.01;

// A track described by its id and settings; stopping it is the pipeline's business.
[[nodiscard]] std::shared_ptr<MediaStreamTrack> makeTrack(QString id, QVariantMap settings);

}  // namespace features::media::gstreamer
