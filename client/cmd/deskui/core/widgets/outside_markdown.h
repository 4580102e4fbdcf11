#pragma once

// Markdown from outside (a model's answer, an agent's file, a meeting's minutes) shown as Markdown
// and nothing more. Raw HTML in it reads as the text it is ("<font size=7>" stays those
// characters), and nothing it names is loaded: an image at /dev/zero would freeze the window
// reading it, one at a local path would show a file that the text only names. Links are drawn; a
// browser follows one only when given an opener, and then only to http and https.
//
// scripts/check_plain_texts.py refuses setMarkdown, setHtml and a stock QTextBrowser elsewhere.

#include <QTextBrowser>
#include <QTextDocument>

#include <functional>

namespace core::widgets {

// A document that loads no resource its text names (images, style sheets).
class InertTextDocument final : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

// Reads outside Markdown (GitHub's dialect) into document, raw HTML as text.
void setOutsideMarkdown(InertTextDocument& document, const QString& markdown);

// A read-only, selectable view of outside Markdown.
// plain-text-ok: the browser that loads nothing and parses with raw HTML off
class OutsideMarkdownBrowser final : public QTextBrowser {
  Q_OBJECT

 public:
  explicit OutsideMarkdownBrowser(QWidget* parent = nullptr);

  void showMarkdown(const QString& markdown);
  // Web links (http, https) go to opener on a click or Enter; any other link, or every link
  // without an opener, does nothing.
  void setWebLinkOpener(std::function<void(const QUrl&)> opener);

  QVariant loadResource(int type, const QUrl& name) override;

 private:
  InertTextDocument* document_;
  std::function<void(const QUrl&)> opener_;
};

}  // namespace core::widgets
