#include "features/tools/video/presentation/widgets/settings_section.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::video_tools {

SettingsSection::SettingsSection(const QString& title, const QString& icon, QList<QWidget*> children,
                                 QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("video_settings_section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::lg);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::mdPlus);
  auto* tile = new core::widgets::ThemedIcon(this, icon, 18, [](const QWidget* w) { return videoAccentColor(w, VideoAccent::primary); });
  tile->setFixedSize(32, 32);
  tile->setAlignment(Qt::AlignCenter);
  tile->setObjectName(QStringLiteral("video_settings_section_icon"));
  header->addWidget(tile);
  auto* heading = new core::widgets::ElidedText(title, this);
  heading->setObjectName(QStringLiteral("video_settings_section_title"));
  heading->setMaxLines(2);
  heading->setTextRole(core::theme::TextRole::titleSmall);
  heading->setAccessibleName(title);
  header->addWidget(heading, 1);
  column->addLayout(header);
  column->addWidget(core::widgets::hairline(this, QStringLiteral("video_settings_section_divider")));
  body_ = new QVBoxLayout;
  body_->setSpacing(Spacing::lg);
  column->addLayout(body_);
  for (QWidget* child : children) addChild(child);
  core::widgets::styleBox(
      this, objectName(),
      [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).outlineVariant); }, 1, 14);
  followVideoTheme(this, [this, tile] {
    const auto& s = core::theme::ThemeContextX::scheme(this);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; border: none;")
                            .arg(videoCss(core::theme::toQColor(core::theme::withOpacity(s.primary, 0.12)))));
  });
}

void SettingsSection::addChild(QWidget* child) {
  if (child == nullptr) return;
  child->setParent(this);
  body_->addWidget(child);
}

}  // namespace features::video_tools
