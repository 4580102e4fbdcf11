#pragma once

// The fixed content of the document tools catalogue: eight sections of cards, 38 tools, each tool
// id once. Titles and descriptions are text-table keys with their fallbacks, looked up when shown.

#include "core/widgets/tool_hub.h"

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace features::document_tools {

enum class DocumentSectionAccent { statusError, statusInfo, statusSuccess, statusWarning, primary, tertiary, secondary };

struct DocumentToolCardEntry final {
  QString toolId;
  QString titleKey;
  QString titleFallback;
  QString descriptionKey;
  QString descriptionFallback;
  QString icon;  // icon font name
};

struct DocumentToolSectionEntry final {
  QString titleKey;
  QString titleFallback;
  QString icon;
  DocumentSectionAccent accent;
  QList<DocumentToolCardEntry> cards;
};

[[nodiscard]] const QList<DocumentToolSectionEntry>& documentToolCatalog();

// The accent in the theme around context: status colours from the status palette, tertiary falls
// back to secondary when the scheme has none.
[[nodiscard]] QColor documentAccentColor(const QWidget* context, DocumentSectionAccent accent);

// The catalogue as the hub shows it, texts in context's language and accents of its theme.
[[nodiscard]] core::widgets::ToolHubCatalog documentToolHubCatalog(const QWidget* context);

}  // namespace features::document_tools
