/*
 * Builds a themed row with a folder icon, a path and a pick button, and refreshes it in place
 * after a pick. The builder gives the path label and the button fixed object names; the refresh
 * finds them again by those names, so no pointers are kept between the two functions. Both choose
 * the texts by the same rule: a chosen folder wins, else the folder of the input file is shown.
 * The row stores no folder itself, so the caller holds the choice and passes it in again.
 */
#include "features/tools/video/presentation/pages/editing/output_dir_row.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/presentation/widgets/video_rows.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

using core::theme::Spacing;

namespace features::video_tools {

QWidget* buildOutputDirRow(const std::optional<QString>& outputDir, const QString& inputPath, const QString& selectText,
                           const QString& changeText, std::function<void()> onPick) {
  // Below 600 px the button stands under the path: in a side panel the path keeps the width.
  auto* row = new VideoTrailingRow(600);
  row->setObjectName(QStringLiteral("video_output_dir_row"));
  row->layout()->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
  row->row()->addWidget(new core::widgets::ThemedIcon(row, QStringLiteral("folder"), 20, videoMutedColor));
  // With no folder chosen, an input of /videos/clip.mp4 gives /videos.
  const QString folder = outputDir.value_or(QFileInfo(inputPath).path());
  auto* path = new VideoPathLabel(folder, row);
  path->setObjectName(QStringLiteral("video_output_dir_path"));
  core::theme::setTextRole(path, core::theme::TextRole::bodySmall);
  row->row()->addWidget(path, 1);
  auto* button = new QPushButton(core::widgets::escapeMnemonics(outputDir ? changeText : selectText), row);
  button->setObjectName(QStringLiteral("video_output_dir_button"));
  button->setAutoDefault(false);
  core::theme::setVariant(button, "variant", "text");
  // The callback moves into the lambda, so it lives as long as the connection; the check matters
  // because calling an empty std::function throws.
  QObject::connect(button, &QPushButton::clicked, row, [onPick = std::move(onPick)] {
    if (onPick) onPick();
  });
  followVideoTheme(row, [row, button] {
    const auto& s = core::theme::ThemeContextX::scheme(row);
    // The selector names this one frame, so the background does not spread to the label and the
    // button inside it.
    row->setStyleSheet(QStringLiteral("QFrame#video_output_dir_row { background: %1; border-radius: 10px; }")
                           .arg(videoCss(core::theme::toQColor(s.surfaceContainerHigh))));
    button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("edit_location_alt"), core::theme::toQColor(s.primary), 18));
  });
  row->setTrailing(button);
  return row;
}

void showOutputDir(QWidget* row, const std::optional<QString>& outputDir, const QString& inputPath,
                   const QString& selectText, const QString& changeText) {
  if (row == nullptr) return;
  if (auto* path = row->findChild<VideoPathLabel*>(QStringLiteral("video_output_dir_path"))) {
    path->setPath(outputDir.value_or(QFileInfo(inputPath).path()));
  }
  if (auto* button = row->findChild<QPushButton*>(QStringLiteral("video_output_dir_button"))) {
    button->setText(outputDir ? changeText : selectText);
  }
}

}  // namespace features::video_tools
