#pragma once

// What the GPU page says about an environment: the banner's tone and summary, which vendor
// cards it shows, and each card's rows with the guidance and link for what is missing.

#include "core/state/state.h"
#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/gpu_environment.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>

namespace features::environment {

// Check circle, cancel mark and info mark, in that order.
enum class GpuInfoState { available, unavailable, optional };

struct GpuInfoRow final {
  QString label;
  QString value;
  GpuInfoState state = GpuInfoState::unavailable;
  bool last = false;
  QString guideText;
  QString guideLink;
  // Rows in the available state never show their guidance.
  [[nodiscard]] bool showsGuide() const {
    return state != GpuInfoState::available && (!guideText.isEmpty() || !guideLink.isEmpty());
  }
  bool operator==(const GpuInfoRow&) const = default;
};

struct GpuVendorCard final {
  GpuVendor vendor = GpuVendor::unknown;
  QString title;
  QList<GpuInfoRow> rows;
};

enum class GpuBannerTone { good, warning, error };

[[nodiscard]] GpuBannerTone gpuBannerTone(const GpuEnvironment& env);
[[nodiscard]] QString gpuStatusSummary(const GpuEnvironment& env, const EnvironmentTexts& texts);
// In the order NVIDIA, AMD, Intel, Apple, each only when its software or hardware is present;
// a machine without any device still gets the NVIDIA card.
[[nodiscard]] QList<GpuVendorCard> gpuVendorCards(const GpuEnvironment& env, const EnvironmentTexts& texts);
[[nodiscard]] QString gpuVendorBadgeText(GpuVendor vendor, const EnvironmentTexts& texts);
// The tooltip of a device's capability chip.
[[nodiscard]] QString gpuCapabilityTooltip(GpuVendor vendor, const EnvironmentTexts& texts);

// Opens a guide link with the system's handler when the platform can; answers whether it did.
using GuideLinkOpener = std::function<QCoro::Task<bool>(QString url)>;
extern const core::state::Provider<GuideLinkOpener> gpuGuideLinkOpenerProvider;

}  // namespace features::environment
