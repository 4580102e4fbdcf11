#pragma once

// The output folder row of the colour and filter pages: the chosen folder (else the input's) and a
// button that picks another.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace features::video_tools {

[[nodiscard]] QWidget* buildOutputDirRow(const std::optional<QString>& outputDir, const QString& inputPath,
                                         const QString& selectText, const QString& changeText,
                                         std::function<void()> onPick);
// A folder picked later, shown on the row made by buildOutputDirRow.
void showOutputDir(QWidget* row, const std::optional<QString>& outputDir, const QString& inputPath,
                   const QString& selectText, const QString& changeText);

}  // namespace features::video_tools
