#include "features/tools/video/presentation/widgets/video_info_panel.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_metadata.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

core::widgets::PageColor schemeColor(core::theme::Argb core::theme::ColorScheme::*role) {
  return [role](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).*role); };
}

}  // namespace

VideoInfoPanelValues VideoInfoPanelValues::of(const VideoMetadata& m) {
  return {m.durationLabel().value_or(QString()), m.resolutionLabel().value_or(QString()),
          m.fileSizeLabel().value_or(QString()), m.format, m.codec.value_or(QString()),
          m.fpsLabel().value_or(QString())};
}

VideoInfoPanel::VideoInfoPanel(VideoInfoPanelValues values, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("video_info_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  header->addWidget(new core::widgets::ThemedIcon(this, QStringLiteral("info"), 18, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::primary);
  }));
  auto* title = new QLabel(videoText(this, "video_tools.info.panel_title", "Video information"), this);
  title->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  // The card's heading, as wide as its text: a bar that reports a run leaves it in sight and may
  // stand beside it.
  core::widgets::setAccessibleRole(title, QAccessible::Heading);
  header->addWidget(title);
  header->addStretch(1);
  column->addLayout(header);
  auto* chips = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  struct Item {
    const char* key;
    const char* fallback;
    const char* icon;
    QString value;
  };
  const Item items[] = {
      {"video_tools.info.duration", "Duration", "schedule", values.duration},
      {"video_tools.info.resolution", "Resolution", "aspect_ratio", values.resolution},
      {"video_tools.info.size", "Size", "storage", values.size},
      {"video_tools.info.format", "Format", "video_file", values.format},
      {"video_tools.info.codec", "Codec", "settings", values.codec},
      {"video_tools.info.fps", "FPS", "speed", values.frameRate},
  };
  for (const auto& item : items) {
    auto* chip = new QFrame(chips);
    chip->setObjectName(QStringLiteral("video_info_chip"));
    chip->setMaximumWidth(360);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::lg, Spacing::sm);
    row->setSpacing(Spacing::sm);
    row->addWidget(new core::widgets::ThemedIcon(chip, QString::fromLatin1(item.icon), 16, videoMutedColor));
    const QString text = videoText(this, item.key, item.fallback) + QStringLiteral(": ") + item.value;
    auto* label = new QLabel(text, chip);
    label->setObjectName(QStringLiteral("video_info_chip_text"));
    label->setTextFormat(Qt::PlainText);
    core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
    row->addWidget(label, 1);
    core::widgets::styleBox(chip, chip->objectName(), schemeColor(&core::theme::ColorScheme::surfaceContainerHighest), {},
                            1, 10);
    wrap->addWidget(chip);
  }
  column->addWidget(chips);
  core::widgets::styleBox(this, objectName(), schemeColor(&core::theme::ColorScheme::surfaceContainerLow),
                          schemeColor(&core::theme::ColorScheme::outlineVariant), 1, 14);
}

QStringList VideoInfoPanel::chipTexts() const {
  QStringList texts;
  for (const auto* label : findChildren<QLabel*>(QStringLiteral("video_info_chip_text"))) {
    texts.append(label->text());
  }
  return texts;
}

}  // namespace features::video_tools
