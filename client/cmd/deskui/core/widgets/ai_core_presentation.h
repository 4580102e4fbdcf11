#pragma once

// The rules behind the AI-core emblem: what each state looks like, which part of the
// 600-frame animation it plays and how fast, and the per-frame values of the signal
// dots and the chip's heat glow.

#include "core/theme/app_theme.h"

#include <QString>

#include <chrono>

class QWidget;

namespace core::widgets {

enum class AiCoreState { unavailable, idle, listening, thinking, executing, network, localGpu, success, error };

// The brand layer: the application icon image (every current caller) or the vector mark.
enum class AiCoreBrandSource { raster, vector };

struct AiCorePresentation {
  QString label;
  QString icon;  // Material icon name
  core::theme::Argb color;
};

[[nodiscard]] AiCorePresentation aiCorePresentationOf(const QWidget* context, AiCoreState state);

struct AiCoreSegment {
  double startFrame = 0;
  double endFrame = 600;
  bool loops = true;
  double baseSpeed = 1.0;
};

inline constexpr double kAiCoreTimelineFrames = 600;

[[nodiscard]] AiCoreSegment aiCoreSegmentOf(AiCoreState state);

struct AiCoreSignal {
  int litCount;
  int opacity;  // percent
};
[[nodiscard]] AiCoreSignal aiCoreSignalOf(AiCoreState state);

// success and error: the base speed; others scaled by 0.75 + 1.25 × intensity (clamped).
[[nodiscard]] double aiCorePlaybackSpeedFor(AiCoreState state, double intensity);
// The time one pass of the state's segment takes for an animation of fullDuration.
[[nodiscard]] std::chrono::microseconds aiCorePlayTime(AiCoreState state, double intensity,
                                                       std::chrono::microseconds fullDuration);

// Layer opacities (percent) for the animation's progress p (0..1).
[[nodiscard]] int aiCoreLeftDotOpacity(AiCoreState state, int k, double progress);
[[nodiscard]] int aiCoreRightDotOpacity(AiCoreState state, int k, double progress);
[[nodiscard]] int aiCoreBottomDotOpacity(AiCoreState state, int k, double intensity);
[[nodiscard]] int aiCoreHeatGlowOpacity(double intensity);
[[nodiscard]] core::theme::Argb aiCoreHeatColor(double intensity);

// Whether the view animates: not when the platform disables animations or asks for high
// contrast, and never in unavailable or error (both show the still first frame).
[[nodiscard]] bool aiCoreAnimates(AiCoreState state, bool animationsDisabled, bool highContrast);

}  // namespace core::widgets
