#pragma once

// Markdown from outside (a model's answer, an agent's file, a meeting's minutes) shown as Markdown
// and nothing more. Raw HTML in it reads as the text it is ("<font size=7>" stays those
// characters), and nothing it names is opened, in any form (a path, a relative name, file:, qrc:,
// :/, data:): Qt's image handler reads a picture by its name itself when the document gives it
// none, so /dev/stdin would freeze the window while it lays out and a local path would show a file
// that the text only names. An image shows as its alt text, or as a neutral placeholder without
// one. Links are drawn; a browser follows one only when given an opener, and then only to http
// and https.
//
// scripts/check_plain_texts.py refuses setMarkdown, setHtml and a stock QTextBrowser elsewhere.

#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>

#include <functional>

namespace core::widgets {

// A document that opens no resource its text names: every image it is asked for is the
// placeholder, every other resource (a style sheet) is none.
class InertTextDocument final : public QTextDocument {
 public:
  explicit InertTextDocument(QObject* parent = nullptr);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

// Reads outside Markdown (GitHub's dialect) into document, raw HTML as text, each image as its alt
// text (the placeholder when it has none).
void setOutsideMarkdown(InertTextDocument& document, const QString& markdown);

// The picture an image of outside Markdown shows in place of what it names: a small grey frame,
// readable on light and dark surfaces. Safe on any thread.
[[nodiscard]] QImage outsideImagePlaceholder();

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

  // A plain document set on the browser by its owner asks here: the placeholder for images too.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  InertTextDocument* document_;
  std::function<void(const QUrl&)> opener_;
};

}  // namespace core::widgets
