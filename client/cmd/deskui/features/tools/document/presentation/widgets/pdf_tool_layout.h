#pragma once

// The two panes of the PDF tool pages: the work area and the settings panel (a scrolling column
// above a fixed bottom bar) in an adaptive side panel layout.

#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace core::widgets {
class AdaptiveSidePanelLayout;
}

namespace features::document_tools {

struct PdfToolPanes final {
  core::widgets::AdaptiveSidePanelLayout* layout = nullptr;
  QWidget* primary = nullptr;
  QVBoxLayout* primaryColumn = nullptr;
  QVBoxLayout* settings = nullptr;  // the scrolling column of the panel
  QVBoxLayout* bottom = nullptr;    // the fixed bar under it
};

// Tool side-panel geometry: primary at least 560, panel 30 % of the width kept to 300..380.
[[nodiscard]] PdfToolPanes makePdfToolPanes(QWidget* parent, const QString& objectPrefix);

// A heading row of the settings panel: icon and bold title.
[[nodiscard]] QWidget* settingsHeading(QWidget* parent, const QString& icon, QLabel** title);
// A small rounded info box: an icon and a wrapped text.
[[nodiscard]] QFrame* infoBox(QWidget* parent, const QString& icon, QLabel** text);

}  // namespace features::document_tools
