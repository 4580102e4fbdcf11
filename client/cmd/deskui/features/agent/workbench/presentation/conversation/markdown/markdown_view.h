#pragma once

// Read-only Markdown, drawn from Qt's own Markdown reader one segment per document. A new text
// re-reads and re-lays out only the segments that changed (while an answer streams: its tail),
// so a long answer costs little per update; a long table or code block is read in pieces of
// rows (markdown_segments.h), the pieces of a table sharing the columns of its first. Links are
// drawn as links and do nothing, raw HTML shows as the text it is, and nothing named in the text
// (an image) is read from disk.

#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_segments.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QTextDocument;

namespace features::agent::conversation {

class MarkdownView final : public QWidget {
  Q_OBJECT  // its own class name, so that its accessible interface (the message text) is found

 public:
  explicit MarkdownView(QWidget* parent = nullptr);
  ~MarkdownView() override;

  // Keeps the documents of segments that did not change.
  void setMarkdown(const QString& text);
  void setStyleSheetOf(const ChatMarkdownStyleSheet& style);
  [[nodiscard]] const QString& markdown() const { return text_; }
  // Segments read since construction; tests and the benchmark see what an update cost.
  [[nodiscard]] int segmentsParsed() const { return parsed_; }
  [[nodiscard]] int segmentCount() const { return static_cast<int>(segments_.size()); }
  [[nodiscard]] const QTextDocument* segmentDocument(int index) const {
    return segments_.at(static_cast<size_t>(index)).document.get();
  }
  // Plain text of what is shown, for accessibility and tests.
  [[nodiscard]] QString shownText() const;

  // The width the text would take without wrapping (capped by the caller).
  [[nodiscard]] int idealWidth() const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Segment {
    QString lead;
    QString body;
    QString close;
    MarkdownPiece::Kind kind = MarkdownPiece::Kind::text;
    bool continues = false;
    std::unique_ptr<QTextDocument> document;
    // A table piece after the first: the first piece of its table, and the column widths given.
    int tableHead = -1;
    QList<qreal> columnWidths;
    // The first piece of a table: its column widths at one width, and what Qt adds to a fixed one.
    int gridWidth = -1;
    QList<qreal> gridColumns;
    QList<qreal> gridExtra;
  };
  void layoutTo(int width) const;
  void alignTablePiece(Segment& piece, int width) const;
  [[nodiscard]] bool tableGridKnown(const Segment& piece, int width) const;
  [[nodiscard]] std::unique_ptr<QTextDocument> parse(const Segment& segment);

  QString text_;
  mutable std::vector<Segment> segments_;
  ChatMarkdownStyleSheet style_;
  bool styled_ = false;
  int parsed_ = 0;
  mutable int laidOutWidth_ = -1;
  mutable int height_ = 0;
};

}  // namespace features::agent::conversation
