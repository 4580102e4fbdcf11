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
// It is parsed by cmark-gfm in the reader process (core/reader/markdown_read.h), never in App's own,
// and the view's document is built from the tree the reader sends back (outside_markdown_tree.h).
// The reader bounds the tree it built (nodes, table cells, the parse's memory) and answers too big
// past them; the system bounds the reader. Reading never holds the Qt thread nor the shared pool: a
// view reads on a thread of its own within a budget (readOutsideMarkdownOnWorker,
// readOutsideMarkdownWithinBudget), past which the reader is ended and the text is shown plain, and
// a text past the early limits of outside_markdown_limits.h, refused by the reader, or whose reader
// died is shown as plain text under a line that says why. Only the layout of what is shown happens
// on the Qt thread; for it a long table is cut into tables of a few dozen rows with the same
// columns, and a long paragraph into blocks of a few thousand characters, because Qt lays out a
// table or a block whole, and a browser is handed what it shows a few pieces per turn
// (outside_markdown_pieces.h).
//
// scripts/check_plain_texts.py refuses setMarkdown, setHtml and a stock QTextBrowser elsewhere.

#include "core/async/clock.h"
#include "core/async/combinators.h"
#include "core/async/own_thread.h"
#include "core/reader/read_budget.h"
#include "core/widgets/outside_markdown_limits.h"
#include "core/widgets/outside_markdown_pieces.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextOption>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace core::widgets {

// A document that opens no resource its text names: every image it is asked for is the
// placeholder, every other resource (a style sheet) is none.
class InertTextDocument final : public QTextDocument {
 public:
  explicit InertTextDocument(QObject* parent = nullptr);

  // A copy that is inert too: QTextDocument's own clone is a plain document, which without a parent
  // reads the pictures its text names.
  [[nodiscard]] InertTextDocument* clone(QObject* parent = nullptr) const;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

// Raised by setOutsideMarkdown when the reader gave no tree: past its bounds (too large), ended or
// dead (unreadable), with the cause for the log.
class OutsideMarkdownRefused final : public std::runtime_error {
 public:
  OutsideMarkdownRefused(OutsideMarkdownRefusal refusal, const QString& cause);
  [[nodiscard]] OutsideMarkdownRefusal refusal() const { return refusal_; }

 private:
  OutsideMarkdownRefusal refusal_;
};

// Reads outside Markdown (GitHub's dialect) into document, raw HTML as text, each image as its alt
// text (the placeholder when it has none), wrapping as plain text would (plainWrapModeFor). The
// reader process parses it; this blocks until its tree is in and built, so it belongs off the Qt
// thread (views read through readOutsideMarkdown below). Raises OutsideMarkdownRefused when the
// reader gave no tree, and OutsideMarkdownAbandoned once abandoned is set (the reader is then ended).
void setOutsideMarkdown(InertTextDocument& document, const QString& markdown, const std::atomic<bool>* abandoned = nullptr);

// Characters of a paragraph laid out at once: Qt lays out a block whole, and a paragraph of a few
// thousand lines (lazy continuation lines of a quote) held the Qt thread for 100 ms or more.
inline constexpr int kBlockCharsAtOnce = 4000;

// A paragraph longer than kBlockCharsAtOnce (its runs counted kRunChars more) goes on in new blocks
// from a space before that many characters (anywhere, without one), without a margin between
// them: its lines break there once more than they would. Neither list items (a new block would be
// an item of its own) nor table cells are cut. Returns the block's last piece (the block itself
// when it is not cut).
QTextBlock cutLongBlock(QTextDocument& document, const QTextBlock& block);
void cutLongBlocks(QTextDocument& document);
// How plain text wraps: anywhere when it holds a run of more than kWordlessRun characters without a
// space, since Qt looks for a word boundary from each line's start to the end of its paragraph
// before it breaks anywhere (180,000 characters of nested emphasis held the window for 2 s).
inline constexpr qsizetype kWordlessRun = 2000;
[[nodiscard]] QTextOption::WrapMode plainWrapModeFor(QStringView text);

// Where a piece of plain text from from of at most most characters ends: after its mostLines-th
// line break, else after a line break or a space in its second half, else at most.
[[nodiscard]] qsizetype plainPieceEnd(QStringView text, qsizetype from, qsizetype most, qsizetype mostLines);

// The picture an image of outside Markdown shows in place of what it names: a small grey frame,
// readable on light and dark surfaces. Safe on any thread.
[[nodiscard]] QImage outsideImagePlaceholder();

// What a read off the Qt thread needs of its view, taken on the Qt thread before it starts.
struct OutsideMarkdownOptions final {
  // The document's font before anything restyles it (a browser's own font).
  std::optional<QFont> font;
  // Restyles each document read, on the worker: it may touch only the document and what it holds
  // by value. Documents shown plain get it too (fonts and colours).
  std::function<void(QTextDocument&)> style;
  // The lines above a text shown plain (outsideMarkdownRefusalLine), in the reader's language.
  QString tooLargeLine;
  QString tooDeepLine;
  QString unreadableLine;
  QString busyLine;
  // A text shown plain holds at most this many of its characters and lines (0: all), the rest for
  // the view to add a piece per turn: a browser lays out what it is given in steps of up to 200,000
  // characters, and each line is a block of its own.
  qsizetype plainAtOnceChars = 0;
  qsizetype plainAtOnceLines = 0;
};

// The options with both refusal lines looked up for context.
[[nodiscard]] OutsideMarkdownOptions outsideMarkdownOptionsFor(const QWidget* context);

struct OutsideMarkdownRead final {
  std::unique_ptr<InertTextDocument> document;
  // Set when the text was past a limit and the document holds it plain.
  std::optional<OutsideMarkdownRefusal> refusal;
  // The characters of the text the document holds (all but what plainAtOnceChars left out).
  qsizetype textRead = 0;
  // Read as Markdown: the pieces a browser takes it in.
  std::vector<OutsideMarkdownPiece> pieces;
};

// Reads text into a new document on the calling thread (its tree from the reader): as outside
// Markdown when it is within the limits and the reader gave its tree, else as plain text under the
// refusal's line; long tables and paragraphs cut for the layout. With refusal, plain under that
// refusal's line whatever the text. Raises OutsideMarkdownAbandoned once abandoned is set.
[[nodiscard]] OutsideMarkdownRead readOutsideMarkdown(const QString& text, const OutsideMarkdownOptions& options,
                                                      std::optional<OutsideMarkdownRefusal> refusal = std::nullopt,
                                                      const std::atomic<bool>* abandoned = nullptr);

// Cuts a read document's long tables (into tables of a few rows) and long blocks for the layout,
// and answers its pieces (outsideMarkdownPiecesOf). Linear in the document, any thread.
[[nodiscard]] std::vector<OutsideMarkdownPiece> cutOutsideMarkdown(QTextDocument& read);

// A read document as documents that a view lays out one at a time, each of at most most's cost (a
// piece at least), in order: Qt lays out a document whole. It is cut first (cutOutsideMarkdown); a
// document that then fits is its own one page. Each page after the first carries the space Qt would have left before its first block (the
// larger of the margins that meet there: a document drops the margins at its edges). On the
// calling thread, for its documents.
struct OutsideMarkdownPage final {
  std::unique_ptr<InertTextDocument> document;
  int gapBefore = 0;
  qsizetype cost = 0;
};
[[nodiscard]] std::vector<OutsideMarkdownPage> outsideMarkdownPages(std::unique_ptr<InertTextDocument> read, qsizetype most);

namespace detail {
// The flags of the reads still running: the application's end sets them all and waits a moment
// for reads that build a document, so that none touches Qt once it is gone. A flag may be given.
[[nodiscard]] std::shared_ptr<std::atomic<bool>> outsideReadStarted(std::shared_ptr<std::atomic<bool>> flag = {});
void outsideReadEnded(const std::shared_ptr<std::atomic<bool>>& abandoned);
}  // namespace detail

// Runs read on a thread of its own (never the shared pool) and gives it kOutsideMarkdownReadBudget
// (or the budget given) on the clock: its result, or none when the budget passes first. The read is then abandoned: its
// flag is set, its reader process is ended within a few milliseconds, a build that checks the flag
// stops there, and nothing waits for it or for its thread. Given a flag, the caller may abandon the
// read sooner by setting it: the task then raises OutsideMarkdownAbandoned.
namespace detail {

// read(abandoned) on a thread of its own, known to the application's end, which sets the flag and
// waits a moment for the reads that still build a document.
template <class R, class F>
[[nodiscard]] QCoro::Task<R> runOutsideRead(std::shared_ptr<std::atomic<bool>> abandoned, F read) {
  return core::async::runOnOwnThread([abandoned = std::move(abandoned), read = std::move(read)]() mutable -> R {
    struct Ended {
      std::shared_ptr<std::atomic<bool>> flag;
      ~Ended() { outsideReadEnded(flag); }
    } ended{abandoned};
    return read(*abandoned);
  });
}

}  // namespace detail

// The budget runs while a reader has the read (core/reader/read_budget.h): a text that waits for a
// free reader spends none of it waiting.
template <class R, class F>
[[nodiscard]] QCoro::Task<std::optional<R>> readOutsideMarkdownWithinBudget(F read, std::shared_ptr<std::atomic<bool>> flag = {},
                                                                            core::async::Duration budget = kOutsideMarkdownReadBudget) {
  auto abandoned = detail::outsideReadStarted(std::move(flag));
  const std::function<QCoro::Task<R>(core::reader::ReaderWaitNotice)> start = [&](core::reader::ReaderWaitNotice notice) {
    return detail::runOutsideRead<R>(abandoned, [read = std::move(read), notice = std::move(notice)](const std::atomic<bool>& a) mutable {
      const core::reader::ScopedReaderWaitNotice waits(notice);
      return read(a);
    });
  };
  co_return co_await core::reader::withinReadBudget<R>(start, budget, [abandoned] { abandoned->store(true); });
}

// readOutsideMarkdown on a thread of its own within the budget; past it, the text plain under the
// line that it is too large, read on another thread. The document is created and filled there,
// then handed to the awaiting thread (its thread affinity moved), without a parent. Raises what
// the read raised; OutsideMarkdownAbandoned once giveUp (when given) is set.
[[nodiscard]] QCoro::Task<OutsideMarkdownRead> readOutsideMarkdownOnWorker(QString text, OutsideMarkdownOptions options,
                                                                         std::shared_ptr<std::atomic<bool>> giveUp = {},
                                                                         core::async::Duration budget = kOutsideMarkdownReadBudget);

// A read-only, selectable view of outside Markdown.
// plain-text-ok: the browser that loads nothing and parses with raw HTML off
class OutsideMarkdownBrowser final : public QTextBrowser {
  Q_OBJECT

 public:
  explicit OutsideMarkdownBrowser(QWidget* parent = nullptr);
  ~OutsideMarkdownBrowser() override;

  // Reads markdown on a worker and shows it once read: the pieces that differ from what is shown
  // go into the document a few per turn, in place, so that the rest keeps its layout, the scroll
  // position and the selection. One read runs at a time, the newest text waiting for it: while the
  // text keeps changing (minutes streaming in, a person typing), a read starts at most once per
  // kReadInterval, or twice the last read's time; once the text has rested for kReadInterval, a read
  // still running for a text the newest replaced is given up (its reader ended) and the newest is
  // read next, so that its last form shows within a read of its last change. A read is dropped when
  // a newer text does not continue its text, or when a newer read is on show; one that a newer text
  // continues runs on and is shown meanwhile (past its budget the text shows plain). A text shown
  // plain that grows has its new end added to what is shown, without a read.
  void showMarkdown(const QString& markdown);
  static constexpr std::chrono::milliseconds kReadInterval{120};
  // A read's budget runs from the text's last change, so that a text shows within one budget of
  // its completion even when a read of an earlier form used some of it; never less than this.
  static constexpr std::chrono::milliseconds kLeastReadBudget{100};
  // Characters and lines of a text shown plain added to the document per turn: 8,000 lines of
  // one character took 45 ms to go in and lay out.
  static constexpr qsizetype kPlainAddedAtOnce = 16000;
  static constexpr qsizetype kPlainLinesAddedAtOnce = 1500;
  // Cost (characters, runs counted kRunChars more) of a read put into the document per step, and
  // the steps of a turn: as many as fit in kStepsTurn and kCharsPerTurn (at least one).
  static constexpr qsizetype kCharsPerStep = 4000;
  static constexpr qsizetype kCharsPerTurn = 16000;
  static constexpr std::chrono::milliseconds kStepsTurn{8};
  // Restyles each document read, on the worker (OutsideMarkdownOptions::style); from the next read.
  void setDocumentStyle(std::function<void(QTextDocument&)> style);
  // The newest text asked for, and whether a read of it is still to be shown.
  [[nodiscard]] const QString& markdown() const { return markdown_; }
  [[nodiscard]] bool isReading() const { return shownRun_ != run_; }
  // Reads running on their threads (at most one).
  [[nodiscard]] int readsRunning() const { return reads_; }
  // Why the text shown is plain, when it is.
  [[nodiscard]] std::optional<OutsideMarkdownRefusal> refusal() const { return refusal_; }

  // While on, a view at the end of its text stays at the end when a read shows (minutes streaming
  // in); otherwise the scroll position is kept.
  void setFollowsEnd(bool follows);

  // Web links (http, https) go to opener on a click or Enter; any other link, or every link
  // without an opener, does nothing.
  void setWebLinkOpener(std::function<void(const QUrl&)> opener);

  // Shows a document the browser takes: one without a parent, or one that is already the browser's
  // child, becomes the browser's own, its images made the alt text or the placeholder first (so a
  // clone of it names nothing either). A document that another object owns is refused: false, and
  // the browser keeps what it showed. Drops reads still running. QTextEdit's own setDocument,
  // reached through a base class, bypasses this: nothing may call it.
  bool setDocument(QTextDocument* document);

  // Every image the browser's document asks for is the placeholder.
  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  // Draws the numbers of numbered items over what Qt draws (drawOutsideListNumbers).
  void paintEvent(QPaintEvent* event) override;

 signals:
  // A read was shown (the newest text's, or one the newest continues).
  void markdownShown();

 private:
  void startRead();
  void readDone(std::uint64_t run, const QString& text, std::optional<OutsideMarkdownRead> read, bool givenUp);
  // Adds the next piece of a text shown plain that goes on past what is shown; true when it did.
  bool addPlainEnd();
  void show(std::unique_ptr<QTextDocument> document, std::optional<OutsideMarkdownRefusal> refusal,
            std::optional<QString> text);
  // Takes a document as the one shown, keeping the scroll position as far as it reaches.
  void takeDocument(std::unique_ptr<QTextDocument> document);
  // Puts a read into the shown document, the pieces that differ a few per turn.
  void assemble(std::uint64_t run, const QString& text, OutsideMarkdownRead read);
  // Puts in pieces until the turn has had kCharsPerTurn characters (added so far) or until.
  void stepAssembly(std::chrono::milliseconds until, qsizetype added);
  // After a change to the shown document: at the end when it follows the end there, else where it was.
  void keepPlace();

  QTextDocument* document_;
  std::function<void(const QUrl&)> opener_;
  std::function<void(QTextDocument&)> style_;
  QString markdown_;
  // The text the document shows (none when it is not one read here), and why it shows it plain.
  std::optional<QString> shownText_;
  std::optional<OutsideMarkdownRefusal> refusal_;
  // Every text asked for takes the next run; shownRun_ is the newest run once it is on show.
  std::uint64_t run_ = 0;
  std::uint64_t shownRun_ = 0;
  // The newest run a running read is for, and the run on show or going in (none shows an older one).
  std::uint64_t readingRun_ = 0;
  std::uint64_t displayedRun_ = 0;
  int reads_ = 0;
  // Set to give up the read running, and the text it reads.
  std::shared_ptr<std::atomic<bool>> giveUp_;
  QString readingText_;
  std::chrono::milliseconds lastStart_{-kReadInterval};
  std::chrono::milliseconds lastReadTook_{0};
  std::chrono::milliseconds lastChange_{0};
  core::async::Timer readTimer_;
  bool startQueued_ = false;
  // The shown document as the assembly built it, piece by piece (else it is not one it built).
  std::vector<ShownPiece> shownPieces_;
  bool assembled_ = false;
  OutsideMarkdownAssembly assembly_;
  std::uint64_t assemblyRun_ = 0;
  QString assemblyText_;
  bool stepQueued_ = false;
  int keptScroll_ = 0;
  bool asked_ = false;
  bool followsEnd_ = false;
  bool atEnd_ = true;
  bool adjusting_ = false;
  core::async::Timer followTimer_;
};

}  // namespace core::widgets
