/*
 * Gives the persona page its object name, then hands the page itself to the shared placeholder
 * setup, which receives an icon name and translation keys, each key paired with a Chinese fallback
 * text.
 */
#include "features/identity/presentation/persona_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::identity {

PersonaPage::PersonaPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("persona_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("face"),
             .titleKey = QStringLiteral("identity.persona.title"),
             .titleFallback = QStringLiteral("人设"),
             .descriptionKey = QStringLiteral("identity.persona.placeholder.description"),
             .descriptionFallback = QStringLiteral("设定 AI 助手的角色、语气与行为偏好。")});
}

}  // namespace features::identity
