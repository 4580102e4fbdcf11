/*
 * Turns an emblem state, an intensity and a progress into what the emblem shows: label, icon and
 * colour, the frame range with its speed, dot opacities and the heat colour. The functions keep no
 * state of their own, so a caller passes in the current values for each frame. aiCorePlayTime
 * combines the segment with the speed. The three dot functions take their brightness from
 * aiCoreSignalOf, and the left and right ones also its count of lit dots.
 */
#include "core/widgets/ai_core_presentation.h"

#include "core/theme/theme_context.h"
#include "core/widgets/design_text.h"

#include <algorithm>
#include <cmath>

namespace core::widgets {

namespace {

// The % operator keeps the sign of a negative left side, so -1 % 4 is -1; adding 4 and reducing
// again gives 3, a place from 0 to 3.
int mod4(int v) { return ((v % 4) + 4) % 4; }

}  // namespace

AiCorePresentation aiCorePresentationOf(const QWidget* context, AiCoreState state) {
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  auto make = [context](const char* key, const char* fallback, const char* icon, core::theme::Argb color) {
    return AiCorePresentation{designText(context, key, QString::fromUtf8(fallback)), QString::fromLatin1(icon), color};
  };
  switch (state) {
    case AiCoreState::unavailable:
      return make("app.ai_core.state.unavailable", "AI Core 状态暂不可用", "cloud_off_outlined", status.neutral);
    case AiCoreState::idle: return make("app.ai_core.state.idle", "AI Core 空闲", "pause_circle_outline", scheme.primary);
    case AiCoreState::listening: return make("app.ai_core.state.listening", "正在聆听", "mic_outlined", status.info);
    case AiCoreState::thinking: return make("app.ai_core.state.thinking", "正在思考", "keyboard_control", scheme.primary);
    case AiCoreState::executing:
      return make("app.ai_core.state.executing", "正在执行任务", "build_outlined", scheme.secondary);
    case AiCoreState::network:
      return make("app.ai_core.state.network", "正在连接云端服务", "cloud_sync_outlined", scheme.tertiary);
    case AiCoreState::localGpu:
      return make("app.ai_core.state.local_gpu", "正在使用本机 GPU", "memory_outlined", status.warning);
    case AiCoreState::success:
      return make("app.ai_core.state.success", "任务已完成", "check_circle_outline", status.success);
    case AiCoreState::error: return make("app.ai_core.state.error", "任务未完成", "warning_amber_rounded", status.error);
  }
  // Reached only by a value outside the enum, which then looks like idle.
  return make("app.ai_core.state.idle", "AI Core 空闲", "pause_circle_outline", scheme.primary);
}

AiCoreSegment aiCoreSegmentOf(AiCoreState state) {
  switch (state) {
    case AiCoreState::unavailable: return {0, 600, true, 1.0};
    case AiCoreState::idle: return {0, 600, true, 0.65};
    case AiCoreState::listening: return {0, 600, true, 0.85};
    case AiCoreState::thinking: return {0, 600, true, 1.1};
    case AiCoreState::executing: return {0, 600, true, 1.65};
    case AiCoreState::network: return {0, 600, true, 1.35};
    case AiCoreState::localGpu: return {0, 600, true, 1.8};
    // The two short segments do not loop: success runs to frame 35 and stops there, while error
    // spans a single frame and is shown still.
    case AiCoreState::success: return {0, 35, false, 1.0};
    case AiCoreState::error: return {0, 1, false, 1.0};
  }
  return {};
}

AiCoreSignal aiCoreSignalOf(AiCoreState state) {
  switch (state) {
    case AiCoreState::unavailable: return {0, 0};
    case AiCoreState::idle: return {1, 72};
    case AiCoreState::listening: return {2, 80};
    case AiCoreState::thinking: return {3, 88};
    case AiCoreState::executing: return {4, 100};
    case AiCoreState::network: return {3, 94};
    case AiCoreState::localGpu: return {4, 100};
    case AiCoreState::success: return {2, 86};
    case AiCoreState::error: return {1, 82};
  }
  return {0, 0};
}

double aiCorePlaybackSpeedFor(AiCoreState state, double intensity) {
  const double base = aiCoreSegmentOf(state).baseSpeed;
  if (state == AiCoreState::success || state == AiCoreState::error) {
    return base;
  }
  // Clamping keeps the factor between 0.75 and 2. Idle at intensity 3 counts as 1 and gives 0.65 ×
  // 2 = 1.3.
  return base * (0.75 + 1.25 * std::clamp(intensity, 0.0, 1.0));
}

std::chrono::microseconds aiCorePlayTime(AiCoreState state, double intensity, std::chrono::microseconds fullDuration) {
  const AiCoreSegment segment = aiCoreSegmentOf(state);
  // The share of the timeline that the segment covers: success has 35 / 600, so 20 s at speed 1
  // becomes about 1.167 s.
  const double span = segment.endFrame / kAiCoreTimelineFrames - segment.startFrame / kAiCoreTimelineFrames;
  const double us = static_cast<double>(fullDuration.count()) * span / aiCorePlaybackSpeedFor(state, intensity);
  return std::chrono::microseconds(std::llround(us));
}

int aiCoreLeftDotOpacity(AiCoreState state, int k, double progress) {
  const AiCoreSignal s = aiCoreSignalOf(state);
  const int step = static_cast<int>(std::floor(progress * 20));
  // The lit run starts at dot 1 (k counts from 1) and moves on one place per twentieth of the
  // progress, wrapping after four. Thinking lights three: at progress 0.05 the step is 1, so dot 1
  // gives mod4(-1) = 3, which is not below 3, and goes dark.
  return mod4((k - 1) - step) < s.litCount ? s.opacity : 0;
}

int aiCoreRightDotOpacity(AiCoreState state, int k, double progress) {
  const AiCoreSignal s = aiCoreSignalOf(state);
  const int step = static_cast<int>(std::floor(progress * 20));
  return mod4((k - 1) - mod4(step + 2)) < s.litCount ? s.opacity : 0;
}

int aiCoreBottomDotOpacity(AiCoreState state, int k, double intensity) {
  const AiCoreSignal s = aiCoreSignalOf(state);
  // Intensity sets the number lit here, from 3 at 0 to 8 at 1; 0.5 rounds 2.5 up to 3 and lights
  // six. In unavailable the opacity is 0, so they stay dark anyway.
  return k <= static_cast<int>(std::lround(5 * intensity)) + 3 ? s.opacity : 0;
}

int aiCoreHeatGlowOpacity(double intensity) { return static_cast<int>(std::lround(88 * intensity)); }

core::theme::Argb aiCoreHeatColor(double intensity) {
  static constexpr core::theme::Argb stops[] = {0xFF625DFF, 0xFFA45CFF, 0xFFD94ACD, 0xFFE77AAB};
  const double t = std::clamp(intensity, 0.0, 1.0) * 3;
  // Capping the index at 2 keeps stops[i + 1] inside the array. Intensity 1 gives t = 3 and i = 2,
  // so the blend weight is 1 and yields the last stop; 0.5 lies halfway between the second and
  // third.
  const int i = std::clamp(static_cast<int>(std::floor(t)), 0, 2);
  return core::theme::lerpColor(stops[i], stops[i + 1], t - i);
}

bool aiCoreAnimates(AiCoreState state, bool animationsDisabled, bool highContrast) {
  return !animationsDisabled && !highContrast && state != AiCoreState::unavailable && state != AiCoreState::error;
}

}  // namespace core::widgets
