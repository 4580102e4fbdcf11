/*
 * Fills the page with the shared feature placeholder, giving it an icon and, for the title and the
 * description, a translation key together with a Chinese fallback text; the constructor is all
 * there is to the page.
 */
#include "features/voice_production/presentation/voice_production_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::voice_production {

VoiceProductionPage::VoiceProductionPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("voice_production_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("auto_stories"),
             .titleKey = QStringLiteral("nav.voice_production"),
             .titleFallback = QStringLiteral("语音制作"),
             .descriptionKey = QStringLiteral("voice_production.placeholder.description"),
             .descriptionFallback = QStringLiteral("把文本合成为自然的语音，制作有声内容。")});
}

}  // namespace features::voice_production
