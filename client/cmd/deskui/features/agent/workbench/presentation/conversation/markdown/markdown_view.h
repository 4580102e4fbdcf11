#pragma once

// Read-only Markdown, read by the reader of outside Markdown one segment per document. A new text
// re-reads and re-lays out only the segments that changed (while an answer streams: its tail),
// so a long answer costs little per update; a long table or code block is read in pieces of
// rows (markdown_segments.h), the pieces of a table sharing the columns of its first. Links are
// drawn as links and do nothing, raw HTML shows as the text it is, and nothing named in the text
// (an image) is read from disk.
//
// Every changed segment, a streaming answer's tail too, is parsed by the reader process and built
// on a thread of its own within the budget of outside Markdown, one read at a time, the segment
// showing what it showed until its read is in (or nothing, when the text was replaced by another).
// A text past the limits of outside Markdown, read past its budget (its reader ended), refused by
// the reader or whose reader died, or with a piece too long to lay out at once shows as plain text
// under a line that says why, in documents of a block's worth each. Segments are laid out a few
// milliseconds' worth per turn, top first, so a long answer never holds the window either.

#include "core/async/clock.h"
#include "core/widgets/outside_markdown_limits.h"
#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_segments.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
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
  // None while the segment's first read runs; its first page when it took several.
  [[nodiscard]] const QTextDocument* segmentDocument(int index) const {
    const auto& pages = segments_.at(static_cast<size_t>(index)).pages;
    return pages.empty() ? nullptr : pages.front().document.get();
  }
  // The documents a segment was read into (each laid out on its own, a bounded cost each).
  [[nodiscard]] int segmentPages(int index) const { return static_cast<int>(segments_.at(static_cast<size_t>(index)).pages.size()); }
  [[nodiscard]] const QTextDocument* segmentPage(int index, int page) const {
    return segments_.at(static_cast<size_t>(index)).pages.at(static_cast<size_t>(page)).document.get();
  }
  // Some segment waits for a read on the worker or for its layout.
  [[nodiscard]] bool isReading() const;
  // Why the text shows plain, when it does.
  [[nodiscard]] std::optional<core::widgets::OutsideMarkdownRefusal> refusal() const { return refusal_; }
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
  // A document of a segment's read, and the space before it (within its segment).
  struct Page {
    std::unique_ptr<QTextDocument> document;
    int gapBefore = 0;
    qsizetype cost = 0;
  };
  struct Segment {
    QString lead;
    QString body;
    QString close;
    MarkdownPiece::Kind kind = MarkdownPiece::Kind::text;
    bool continues = false;
    // A piece of a text shown plain, or the line above it that says why.
    bool plain = false;
    bool notice = false;
    // The read, in documents of a bounded cost each: Qt lays out a document whole.
    std::vector<Page> pages;
    // The pages show this source (else it stands in, from before a change, until its read).
    bool current = false;
    // The read on the worker that covers this source, 0 for none.
    std::uint64_t readRun = 0;
    // A table piece after the first: the first piece of its table, and the column widths given.
    int tableHead = -1;
    QList<qreal> columnWidths;
    // The first piece of a table: its column widths at one width, and what Qt adds to a fixed one.
    int gridWidth = -1;
    QList<qreal> gridColumns;
    QList<qreal> gridExtra;
  };
  // With closedByBlankLines, wanted's body may go on in blank lines past segment's.
  [[nodiscard]] bool sameSource(const Segment& segment, const Segment& wanted, bool closedByBlankLines = false) const;
  // Reads the segments whose documents do not show their source: a few small ones here, the rest
  // on the worker.
  void readChanged();
  void startRead();
  // Shows text, and every text that continues it, as plain text under refusal's line.
  void showPlainFrom(const QString& text, core::widgets::OutsideMarkdownRefusal refusal);
  void shown();
  void layoutTo(int width) const;
  void layoutLater() const;
  void alignTablePiece(Segment& piece, int width) const;
  [[nodiscard]] bool tableGridKnown(const Segment& piece, int width) const;

  QString text_;
  std::optional<core::widgets::OutsideMarkdownRefusal> refusal_;
  // A text read past its budget, or into a piece too long to lay out: it and what continues it show plain.
  QString plainFrom_;
  core::widgets::OutsideMarkdownRefusal plainRefusal_ = core::widgets::OutsideMarkdownRefusal::tooLarge;
  mutable std::vector<Segment> segments_;
  ChatMarkdownStyleSheet style_;
  bool styled_ = false;
  int parsed_ = 0;
  std::uint64_t lastRun_ = 0;
  bool reading_ = false;
  mutable int laidOutWidth_ = -1;
  mutable bool laidOutWhole_ = false;
  mutable bool layoutQueued_ = false;
  mutable bool turnBudgetTaken_ = false;
  mutable core::async::Duration layoutUntil_{0};
  mutable int height_ = 0;
};

}  // namespace features::agent::conversation
