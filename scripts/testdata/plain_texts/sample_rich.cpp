// The plain-text checker's fixture for Markdown and HTML: only the shared parse reads outside text.
#include <QGraphicsTextItem>
#include <QTextBrowser>
#include <QTextDocument>

#include "core/widgets/outside_markdown.h"

class AnswerView : public QWidget {
 public:
  void setMarkdown(const QString& text);
};

class FileBrowser : public QTextBrowser {  // expect: browser
};

void showAnswer(const Answer& answer, AnswerView* view, QWidget* parent) {
  QTextDocument document;
  document.setMarkdown(answer.text);  // expect: markdown
  document.setMarkdown(answer.text, QTextDocument::MarkdownNoHTML);  // expect: markdown
  document.setMarkdown(QStringLiteral("# Help"));
  core::widgets::InertTextDocument inert;
  core::widgets::setOutsideMarkdown(inert, answer.text);
  view->setMarkdown(answer.text);
  document.setHtml(answer.html);  // expect: html
  document.setHtml(QStringLiteral("<b>%1</b>").arg(answer.name.toHtmlEscaped()));
  auto* item = new QGraphicsTextItem(answer.name);
  item->setHtml(answer.html);  // expect: html
  auto* edit = new QTextEdit(parent);
  edit->setText(answer.name);  // expect: html
  edit->setPlainText(answer.name);
  auto* browser = new QTextBrowser(parent);  // expect: browser
  auto* shown = new core::widgets::OutsideMarkdownBrowser(parent);
  shown->showMarkdown(answer.text);
}
