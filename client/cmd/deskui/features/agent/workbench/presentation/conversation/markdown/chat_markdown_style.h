#pragma once

// The look of Markdown in chat texts (and in the document preview): colours for user bubbles and
// for everything else, type sizes from the theme, and the monospace family list. Applied to a
// document after Qt's Markdown reader has built it.

#include "core/theme/app_theme.h"

#include <QColor>
#include <QFont>
#include <QStringList>

class QTextDocument;

namespace features::agent::conversation {

struct ChatMarkdownStyleSheet final {
  QColor text, codeBackground, rule, quoteAccent, link;
  QFont paragraph, h1, h2, h3, h4, h5, h6, code;
  double lineHeight = 1.6;

  bool operator==(const ChatMarkdownStyleSheet&) const = default;
};

[[nodiscard]] QStringList chatMonospaceFamilies();
[[nodiscard]] ChatMarkdownStyleSheet buildChatMarkdownStyleSheet(const core::theme::ThemeData& theme, bool isUser,
                                                                 double textScale = 1.0);

// Restyles a document built by QTextDocument::setMarkdown: fonts and colours per block kind,
// links tinted and underlined (they stay inert: nothing handles a click).
void applyChatMarkdownStyle(QTextDocument& document, const ChatMarkdownStyleSheet& style);

}  // namespace features::agent::conversation
