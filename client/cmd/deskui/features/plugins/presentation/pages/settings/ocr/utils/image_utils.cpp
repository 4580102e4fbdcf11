/*
 * Turns raw numbers into short display texts, picks a theme colour for a confidence, and copies
 * text with a notice. The functions keep no state; the colour depends on the widget's theme, and
 * the notice on a state scope found from the widget.
 */
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <cmath>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"

namespace features::plugin_manager {

QString ImageUtils::formatFileSize(std::int64_t bytes) {
  constexpr double kKiB = 1024.0;
  // Negative counts also end here and print unscaled: -5 gives "-5 B".
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  // The unit follows the unrounded count: 1536 gives "1.5 KB", and 1048575 is still in this range
  // and prints "1024.0 KB".
  if (bytes < 1048576) {
    return QString::number(static_cast<double>(bytes) / kKiB, 'f', 1) + QStringLiteral(" KB");
  }
  if (bytes < 1073741824) {
    return QString::number(static_cast<double>(bytes) / (kKiB * kKiB), 'f', 1) + QStringLiteral(" MB");
  }
  return QString::number(static_cast<double>(bytes) / (kKiB * kKiB * kKiB), 'f', 1) + QStringLiteral(" GB");
}

QString ImageUtils::formatProcessingTime(std::int64_t milliseconds) {
  if (milliseconds < 1000) {
    return QString::number(milliseconds) + QStringLiteral("ms");
  }
  // Rounding comes after the choice of unit: 59999 stays in seconds as "60.00s", while 90000 gives
  // "1.50min".
  if (milliseconds >= 60000) {
    return QString::number(static_cast<double>(milliseconds) / 60000.0, 'f', 2) + QStringLiteral("min");
  }
  return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 2) + QStringLiteral("s");
}

QColor ImageUtils::getConfidenceColor(const QWidget* context, double confidence) {
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  if (std::isnan(confidence)) {
    return core::theme::toQColor(status.error);
  }
  if (confidence >= 0.9) {
    return core::theme::toQColor(status.success);
  }
  if (confidence >= 0.7) {
    return core::theme::toQColor(status.warning);
  }
  return core::theme::toQColor(status.error);
}

void ImageUtils::copyToClipboard(QWidget* context, const QString& text) {
  // Setting the clipboard can run connected slots at once, and one of them may delete the widget;
  // the QPointer then turns null.
  QPointer<QWidget> guard(context);
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(text);
  }
  if (!guard) {
    return;
  }
  // Without a scope the text is still copied, only no notice appears.
  if (auto* scope = core::state::findScope(guard)) {
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .info(core::i18n::tr(scope, QStringLiteral("plugin_manager.image.copied"),
                             QStringLiteral("Copied to clipboard")));
  }
}

// The fraction is not clamped: 1.2 gives "120.0%".
QString ImageUtils::formatPercent(double fraction) {
  return QString::number(fraction * 100.0, 'f', 1) + QStringLiteral("%");
}

}  // namespace features::plugin_manager
