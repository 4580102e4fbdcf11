#include "core/widgets/outside_markdown.h"

#include <QUrl>

namespace core::widgets {

QVariant InertTextDocument::loadResource(int, const QUrl&) { return {}; }

void setOutsideMarkdown(InertTextDocument& document, const QString& markdown) {
  // plain-text-ok: the one parse of outside Markdown, raw HTML off, on a document that loads nothing
  document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                 QTextDocument::MarkdownNoHTML));
}

OutsideMarkdownBrowser::OutsideMarkdownBrowser(QWidget* parent)
    : QTextBrowser(parent), document_(new InertTextDocument(this)) {
  setDocument(document_);
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (opener_ && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) opener_(url);
  });
}

void OutsideMarkdownBrowser::showMarkdown(const QString& markdown) {
  if (document() != document_) setDocument(document_);
  setOutsideMarkdown(*document_, markdown);
}

void OutsideMarkdownBrowser::setWebLinkOpener(std::function<void(const QUrl&)> opener) {
  opener_ = std::move(opener);
  Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
  if (opener_) flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
  setTextInteractionFlags(flags);
}

QVariant OutsideMarkdownBrowser::loadResource(int, const QUrl&) { return {}; }

}  // namespace core::widgets
