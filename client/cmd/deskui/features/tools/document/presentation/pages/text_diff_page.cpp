/*
 * Compares two editable texts and shows them as two lists of coloured lines with counts and a
 * similarity. A file goes from loadFile through fillStep into its editor; a comparison goes from
 * compare through readStep and readSlice to startComparison, whose worker fills result_ and the
 * two line models. Work spread over several turns carries numbers: run_ for comparisons, load for
 * a panel's file, edits for its text. A step whose number no longer matches gives up, so nothing
 * has to be cancelled. Handlers change the state and call scheduleUpdate; render puts it on the
 * widgets.
 */
#include "features/tools/document/presentation/pages/text_diff_page.h"

#include "core/async/event_loop.h"
#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/document/services/text_file_reader.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <utility>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Characters put into an editor, or read out of one, per turn of the event loop, and blocks read:
// a few milliseconds of work each, so the window paints between them.
constexpr qsizetype kDiffCharsPerTurn = 128 * 1024;
// Bounds texts made of very short lines: a text of empty lines gains one character per block, so
// the character limit alone would let 131072 blocks through in a turn, where this stops at 8192.
constexpr int kDiffBlocksPerTurn = 8192;

// The text as the editor keeps it: each break the editor makes a new block at is a line feed, so
// the text loaded and the text read back from the editor are the same.
QString withLineFeeds(QString text) {
  // The pair goes first, as the loop below would turn its two halves into two line feeds and add
  // an empty line. "a\r\nb" becomes "a\nb" here, and a lone "\r" is left for the loop.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  constexpr char16_t kFrameStart = 0xFDD0;
  constexpr char16_t kFrameEnd = 0xFDD1;
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u == u'\r' || u == QChar::ParagraphSeparator || u == kFrameStart || u == kFrameEnd) {
      c = u'\n';
    }
  }
  return text;
}

const QStringList& diffFileExtensions() {
  static const QStringList list{"txt", "md", "json", "xml", "html", "css", "js", "dart", "py", "go",
                                "java", "c", "cpp", "h", "yaml", "yml", "toml", "ini", "conf", "log"};
  return list;
}

}  // namespace

SimilarityTone similarityTone(double similarity) {
  if (similarity >= 0.9) {
    return SimilarityTone::success;
  }
  return similarity >= 0.5 ? SimilarityTone::warning : SimilarityTone::error;
}

// The stats bar is built before the panels so that it sits above them in the body. The checkbox is
// ticked before its signal is connected, so setSyncScroll does not run here; syncScroll_ starts as
// true to match.
TextDiffPage::TextDiffPage(QWidget* parent) : DocumentToolPage(QStringLiteral("text_diff"), parent) {
  sync_ = new QCheckBox(appBar());
  sync_->setObjectName(QStringLiteral("text_diff_sync_scroll"));
  sync_->setChecked(true);
  connect(sync_, &QCheckBox::toggled, this, [this](bool on) { setSyncScroll(on); });
  appBar()->addAction(sync_);
  compare_ = dtIconButton(appBar(), QStringLiteral("text_diff_compare"), QStringLiteral("compare_arrows"), IconTone::primary, 22);
  connect(compare_, &QToolButton::clicked, this, [this] { compare(); });
  compareBusy_ = new core::widgets::ProgressRing(20, false, appBar());
  compareBusy_->hide();
  appBar()->addAction(compare_);
  appBar()->addAction(compareBusy_);

  buildStatsBar();
  auto* area = new QWidget(this);
  panelsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, area);
  panelsLayout_->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::xl);
  panelsLayout_->setSpacing(Spacing::md);
  buildTextPanel(0);
  panelDivider_ = dtDivider(area, true);
  buildTextPanel(1);
  panelsLayout_->addWidget(panels_[0].frame, 1);
  panelsLayout_->addWidget(panelDivider_);
  panelsLayout_->addWidget(panels_[1].frame, 1);
  body()->addWidget(area, 1);
}

void TextDiffPage::buildStatsBar() {
  statsBar_ = new QWidget(this);
  statsBar_->setObjectName(QStringLiteral("text_diff_stats"));
  statsFlow_ = new core::widgets::WrapLayout(statsBar_, 8, 8);
  statsFlow_->setContentsMargins(Spacing::xl, Spacing::mdPlus, Spacing::xl, Spacing::xs);
  for (auto& chip : statChips_) {
    chip = dtLabel(statsBar_, core::theme::TextRole::labelMedium);
    chip->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::xs));
    statsFlow_->addWidget(chip);
  }
  similarity_ = dtLabel(statsBar_, core::theme::TextRole::labelLarge);
  similarity_->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::xs));
  statsFlow_->addWidget(similarity_);
  statsBar_->hide();
  body()->addWidget(statsBar_);
}

void TextDiffPage::buildTextPanel(int side) {
  Panel& p = panels_[side];
  const QString prefix = side == 0 ? QStringLiteral("text_diff_left") : QStringLiteral("text_diff_right");
  p.frame = new QFrame(this);
  p.frame->setProperty("surface", QStringLiteral("card"));
  auto* column = new QVBoxLayout(p.frame);
  column->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
  auto* header = new QHBoxLayout();
  header->addWidget(dtIconLabel(p.frame, side == 0 ? QStringLiteral("description") : QStringLiteral("difference"),
                                IconTone::primary, 18));
  p.title = dtLabel(p.frame, core::theme::TextRole::titleSmall);
  header->addWidget(p.title);
  p.fileName = dtLabel(p.frame, core::theme::TextRole::labelSmall, "secondary");
  p.fileName->setTextFormat(Qt::PlainText);
  header->addWidget(p.fileName, 1);
  p.loadingRing = new core::widgets::ProgressRing(14, false, p.frame);
  p.loadingRing->hide();
  header->addWidget(p.loadingRing);
  p.loadingText = dtLabel(p.frame, core::theme::TextRole::labelSmall, "secondary");
  p.loadingText->setObjectName(prefix + QStringLiteral("_loading"));
  p.loadingText->setTextFormat(Qt::PlainText);
  p.loadingText->hide();
  header->addWidget(p.loadingText, 1);
  p.open = new QPushButton(p.frame);
  p.open->setObjectName(prefix + QStringLiteral("_open"));
  core::theme::setVariant(p.open, "variant", "text");
  setThemedIcon(p.open, QStringLiteral("folder_open"), IconTone::primary, 16);
  connect(p.open, &QPushButton::clicked, this, [this, side] { loadFile(side); });
  header->addWidget(p.open);
  p.clear = dtIconButton(p.frame, prefix + QStringLiteral("_clear"), QStringLiteral("close"), IconTone::variant, 18);
  connect(p.clear, &QToolButton::clicked, this, [this, side] { clearPanel(side); });
  header->addWidget(p.clear);
  column->addLayout(header);
  p.stack = new QStackedWidget(p.frame);
  p.editor = new QPlainTextEdit(p.stack);
  p.editor->setObjectName(prefix + QStringLiteral("_input"));
  p.editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  p.editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Slices inserted by fillStep raise this signal just as typing does, so they count as edits too.
  // During a load kept is left alone, since loadFile drops it when the new text arrives and
  // fillStep sets it after the last slice. Otherwise a change makes it out of date, and the next
  // comparison reads the editor again.
  connect(p.editor, &QPlainTextEdit::textChanged, this, [this, side] {
    Panel& changed = panels_[side];
    ++changed.edits;
    if (!changed.loading) {
      changed.kept.reset();
    }
    scheduleUpdate();
  });
  connect(p.editor->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, side](int v) { onScroll(side, v, false); });
  p.view = new DiffLinesView(p.stack);
  p.view->setObjectName(prefix + QStringLiteral("_diff"));
  p.model = new DiffLinesModel(p.view);
  p.view->setModel(p.model);
  p.view->setItemDelegate(new DiffLineDelegate(p.view));
  p.view->setFrameShape(QFrame::NoFrame);
  // The rows paint their own tints over the panel's surface.
  p.view->setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; border: none; }"));
  connect(p.view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, side](int v) { onScroll(side, v, true); });
  // This order fixes the indexes render uses: 0 is the editor, 1 the diff list.
  p.stack->addWidget(p.editor);
  p.stack->addWidget(p.view);
  column->addWidget(p.stack, 1);
}

// When code calls this with a new value, setChecked raises toggled and comes back here once; by
// then the box matches and the second call ends. Switching it on moves neither panel until the
// next scroll.
void TextDiffPage::setSyncScroll(bool on) {
  syncScroll_ = on;
  if (sync_->isChecked() != on) {
    sync_->setChecked(on);
  }
}

// Passes a scroll position to the same kind of bar in the other panel, editor or diff list.
// Setting that bar raises its own valueChanged, and syncing_ stops the echo. Without it, a left
// panel at 500 would put a right one that ends at 320 to 320, which would then pull the left one
// back to 320.
void TextDiffPage::onScroll(int side, int value, bool diffMode) {
  if (!syncScroll_ || syncing_) {
    return;
  }
  auto* other = diffMode ? panels_[1 - side].view->verticalScrollBar() : panels_[1 - side].editor->verticalScrollBar();
  syncing_ = true;
  // Clamped to the other panel's range: the two lists can differ in length.
  other->setValue(std::clamp(value, other->minimum(), other->maximum()));
  syncing_ = false;
}

// Returns the page to its editors and makes a running comparison stale: with run_ raised, a queued
// readStep returns and a worker's result is discarded on arrival, though the worker itself is not
// stopped. The kept texts stay, because they describe the editors and not the result; callers that
// replace a text reset its copy themselves.
void TextDiffPage::dropResult() {
  result_.reset();
  ++run_;
  comparing_ = false;
  for (auto& p : panels_) {
    p.model->setBlocks({});
    p.reading.clear();
    p.readBlock = 0;
  }
}

// A loading panel may hold just part of its file, so no comparison starts until both loads have
// ended. An earlier result stays on show during the new run, and remains if that run fails.
void TextDiffPage::compare() {
  if (comparing_ || panels_[0].loading || panels_[1].loading) {
    return;
  }
  if (panels_[0].editor->document()->isEmpty() || panels_[1].editor->document()->isEmpty()) {
    if (auto* fb = feedback()) {
      fb->info(t("document_tools.enter_text_to_compare", QStringLiteral("Please enter or load two texts to compare")));
    }
    return;
  }
  comparing_ = true;
  const std::uint64_t run = ++run_;
  scheduleUpdate();
  const std::array<std::uint64_t, 2> edits{panels_[0].edits, panels_[1].edits};
  for (auto& p : panels_) {
    p.reading.clear();
    p.readBlock = 0;
  }
  // Called directly, not queued: when both panels still have their kept text there is nothing to
  // read, and the worker is started within this turn.
  readStep(run, edits);
}

// Each panel has its own allowance per call. One whose text is already kept is skipped, so after
// an edit on the left the right text need not be read again.
bool TextDiffPage::readSlice() {
  bool done = true;
  for (auto& p : panels_) {
    if (p.kept) {
      continue;
    }
    const QTextDocument* document = p.editor->document();
    if (p.readBlock == 0) {
      p.reading.reserve(document->characterCount());
    }
    // The place is remembered as a block number and looked up again each turn. The limits are
    // tested between blocks, so one very long line is read whole and may go over the character
    // limit.
    QTextBlock block = document->findBlockByNumber(p.readBlock);
    const qsizetype stop = p.reading.size() + kDiffCharsPerTurn;
    for (int n = 0; block.isValid() && n < kDiffBlocksPerTurn && p.reading.size() < stop; ++n) {
      // The line feed goes before each block but the first, which keeps empty lines and a final
      // break: blocks "a", "" and "b" give "a\n\nb", and "a" with an empty last block gives "a\n".
      if (p.readBlock > 0) {
        p.reading += u'\n';
      }
      p.reading += block.text();
      ++p.readBlock;
      block = block.next();
    }
    if (block.isValid()) {
      done = false;
    } else {
      p.kept = std::exchange(p.reading, QString());
      p.readBlock = 0;
    }
  }
  return done;
}

// The checks are repeated each turn because clearing, loading or typing can come between two
// slices. A stale run leaves comparing_ alone, as it now belongs to whatever raised run_. An
// edited text ends the run without a message, and it is not restarted.
void TextDiffPage::readStep(std::uint64_t run, std::array<std::uint64_t, 2> edits) {
  if (run_ != run || !comparing_) {
    return;
  }
  // Texts edited while they were read: what was read is of texts that are gone.
  if (panels_[0].edits != edits[0] || panels_[1].edits != edits[1]) {
    comparing_ = false;
    for (auto& p : panels_) {
      p.reading.clear();
      p.readBlock = 0;
    }
    scheduleUpdate();
    return;
  }
  if (readSlice()) {
    startComparison(run, edits);
    return;
  }
  core::async::post(this, [this, run, edits] { readStep(run, edits); });
}

// Both kept texts must be set, which a true result from readSlice ensures. The coroutine lambda
// takes parameters, not captures: parameters live in the coroutine's frame, while captures would
// go with the lambda object at the end of the statement. The worker has its own copies of the
// strings, so an edit can reset kept meanwhile.
void TextDiffPage::startComparison(std::uint64_t run, std::array<std::uint64_t, 2> edits) {
  [](TextDiffPage* self, QString left, QString right, std::uint64_t run, std::array<std::uint64_t, 2> edits) -> QCoro::Task<> {
    const auto alive = self->alive();
    std::optional<DiffResult> result;
    std::exception_ptr failure;
    try {
      auto work = [left, right] { return TextDiffService::instance().compareTexts(left, right); };
      result = co_await core::async::runOnWorker(work);
    } catch (...) {
      failure = std::current_exception();
    }
    // alive is tested first, because the page may have been destroyed during the wait and self
    // must not be read then. The failure was stored, not reported at once, so that these checks
    // cover it too.
    if (!alive || self->run_ != run) {
      co_return;
    }
    self->comparing_ = false;
    // Texts edited while the comparison ran: its result describes texts that are gone.
    if (self->panels_[0].edits != edits[0] || self->panels_[1].edits != edits[1]) {
      self->scheduleUpdate();
      co_return;
    }
    if (result) {
      self->result_ = std::move(result);
      self->panels_[0].model->setBlocks(self->result_->leftBlocks);
      self->panels_[1].model->setBlocks(self->result_->rightBlocks);
    } else if (auto* fb = self->feedback()) {
      QString reason;
      bool refused = false;
      // Rethrown to sort it by type: texts that are too large get a local message, while other
      // errors go through failureText and postFailure. result_ and the models have not been
      // touched, hence the unchanged state.
      try {
        std::rethrow_exception(failure);
      } catch (const DiffTooLargeError&) {
        reason = self->t("document_tools.diff_too_large", QStringLiteral("The texts are too large to compare"));
        refused = true;
      } catch (...) {
        reason = self->failureText(std::current_exception());
      }
      const QString message = self->t("document_tools.compare_failed", QStringLiteral("Compare failed: {error}"),
                                      {{QStringLiteral("error"), reason}});
      if (refused) {
        fb->localError(message);
      } else {
        self->postFailure(message, failure, core::feedback::AppFeedbackDataState::unchanged);
      }
    }
    self->scheduleUpdate();
  }(this, *panels_[0].kept, *panels_[1].kept, run, edits);
}

void TextDiffPage::loadFile(int side) {
  const QString title = side == 0 ? t("document_tools.select_original_file", QStringLiteral("Select Original File"))
                                  : t("document_tools.select_comparison_file", QStringLiteral("Select Comparison File"));
  const QStringList picked = dialogs()->openFiles(this, title, diffFileExtensions(), false);
  if (picked.isEmpty()) {
    return;
  }
  Panel& p = panels_[side];
  // A file still going in goes on going in should this one not be read.
  const std::uint64_t unfinished = p.loading && !p.incoming.isEmpty() ? p.load : 0;
  // Giving the panel a new number pauses a file still being filled in, since its queued fillStep
  // no longer matches. Numbers start at 1, which leaves 0 to mean no load.
  const std::uint64_t load = ++loads_;
  p.load = load;
  p.loading = true;
  p.loadingName = QFileInfo(picked.first()).fileName();
  p.editor->setReadOnly(true);
  scheduleUpdate();
  [](TextDiffPage* self, int side, QString path, std::uint64_t load, std::uint64_t unfinished) -> QCoro::Task<> {
    const auto alive = self->alive();
    try {
      auto read = [path] { return withLineFeeds(readUtf8TextFileNow(path)); };
      QString text = co_await core::async::runOnWorker(read);
      if (!alive || self->panels_[side].load != load) {
        co_return;
      }
      Panel& p = self->panels_[side];
      // Up to here the panel still has its old path, text and kept copy, so a failed read leaves
      // them as they were.
      p.path = path;
      p.incoming = std::move(text);
      p.filled = 0;
      p.kept.reset();
      self->dropResult();
      // Turning undo off clears its history and keeps the slices out of it, so undo cannot stop at
      // a half loaded text. The editor is emptied before the first slice because fillStep appends.
      p.editor->setUndoRedoEnabled(false);
      p.editor->clear();
      self->fillStep(side, load);
    } catch (...) {
      if (alive && self->panels_[side].load == load) {
        // An earlier file was half in when this pick failed: its number is put back and filling
        // goes on from filled. path was not replaced yet, so the earlier name comes from there.
        if (unfinished != 0) {
          self->panels_[side].load = unfinished;
          self->panels_[side].loadingName = QFileInfo(self->panels_[side].path.value_or(QString())).fileName();
          self->fillStep(side, unfinished);
        } else {
          self->endLoad(side);
        }
        self->postFailure(self->t("document_tools.open_file_failed", QStringLiteral("Open file failed: {error}"),
                                  {{QStringLiteral("error"), self->failureText(std::current_exception())}}),
                          std::current_exception(), core::feedback::AppFeedbackDataState::unchanged);
      }
    }
  }(this, side, picked.first(), load, unfinished);
}

// Adds one slice and queues the next. An empty file passes through once: end and size are both 0,
// and the load finishes with an empty kept text.
void TextDiffPage::fillStep(int side, std::uint64_t load) {
  Panel& p = panels_[side];
  if (p.load != load || !p.loading) {
    return;
  }
  const QString& text = p.incoming;
  qsizetype end = std::min(text.size(), p.filled + kDiffCharsPerTurn);
  // Keeps a surrogate pair in one slice. With its first half at index 131071, the first slice ends
  // at 131073 instead of 131072.
  if (end < text.size() && text.at(end - 1).isHighSurrogate()) {
    ++end;
  }
  QTextCursor cursor(p.editor->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringView(text).sliced(p.filled, end - p.filled).toString());
  p.filled = end;
  scheduleUpdate();
  if (end < text.size()) {
    core::async::post(this, [this, side, load] { fillStep(side, load); });
    return;
  }
  // Taken out before endLoad, which clears incoming, and stored after it, when a change signal on
  // the way can no longer drop it. The next comparison can then use the text without reading the
  // editor.
  QString whole = std::exchange(p.incoming, QString());
  endLoad(side);
  p.kept = std::move(whole);
}

// Used when a load finishes, fails or is cleared. With load at 0, a queued fillStep or a read
// still under way finds no match and stops.
void TextDiffPage::endLoad(int side) {
  Panel& p = panels_[side];
  p.loading = false;
  p.load = 0;
  p.incoming.clear();
  p.filled = 0;
  p.editor->setUndoRedoEnabled(true);
  p.editor->setReadOnly(false);
  scheduleUpdate();
}

// The load is ended first, or its next slice would go into the cleared editor. The other panel
// keeps its text and its kept copy.
void TextDiffPage::clearPanel(int side) {
  if (panels_[side].loading) {
    endLoad(side);
  }
  panels_[side].editor->clear();
  panels_[side].path.reset();
  panels_[side].kept.reset();
  dropResult();
  scheduleUpdate();
}

void TextDiffPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  // The layout changes when the width crosses 900, so going from 899 to 900 puts the panels in a
  // row, while 900 to 1200 changes nothing. wide_ starts as true to match the row built in the
  // constructor.
  const bool wide = event->size().width() >= 900;
  if (wide != wide_) {
    wide_ = wide;
    panelsLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    panelDivider_->setVisible(wide);
  }
}

void TextDiffPage::render() {
  appBar()->setTitle(t("document_tools.text_diff", QStringLiteral("Text Diff")), t("document_tools.back", QStringLiteral("Back")));
  const QString syncText = t("document_tools.sync_scroll", QStringLiteral("Sync Scroll"));
  sync_->setText(syncText);
  sync_->setToolTip(syncText.toHtmlEscaped());
  const QString compareText = comparing_ ? t("document_tools.comparing", QStringLiteral("Comparing..."))
                                         : t("document_tools.start_compare", QStringLiteral("Start Compare"));
  compare_->setToolTip(compareText.toHtmlEscaped());
  compare_->setAccessibleName(compareText);
  compare_->setEnabled(!comparing_ && !panels_[0].loading && !panels_[1].loading);
  compareBusy_->setVisible(comparing_);
  const char* titleKeys[] = {"document_tools.original_text", "document_tools.comparison_text"};
  const char* titleFallbacks[] = {"Original Text", "Comparison Text"};
  for (int side = 0; side < 2; ++side) {
    Panel& p = panels_[side];
    p.title->setText(t(titleKeys[side], QString::fromLatin1(titleFallbacks[side])));
    p.fileName->setVisible(p.path.has_value() && !p.loading);
    if (p.path) {
      p.fileName->setText(QFileInfo(*p.path).fileName());
    }
    p.loadingRing->setVisible(p.loading);
    p.loadingText->setVisible(p.loading);
    if (p.loading) {
      // Stays 0 while incoming is empty, which also avoids dividing by zero. Multiplying first
      // keeps the integer division useful: 131072 of 300000 units give 43.
      const int percent = p.incoming.isEmpty() ? 0 : static_cast<int>(p.filled * 100 / p.incoming.size());
      p.loadingText->setText(t("document_tools.loading_file", QStringLiteral("正在载入 {file}... {percent}%"),
                               {{QStringLiteral("file"), p.loadingName}, {QStringLiteral("percent"), QString::number(percent)}}));
    }
    p.open->setText(t("document_tools.open_file", QStringLiteral("Open File")));
    const QString clear = t("document_tools.clear", QStringLiteral("Clear"));
    p.clear->setToolTip(clear.toHtmlEscaped());
    // Joined with the title set above, so that a screen reader tells the two buttons apart.
    p.clear->setAccessibleName(clear + QLatin1Char(' ') + p.title->text());
    p.clear->setVisible(!p.editor->document()->isEmpty());
    p.editor->setPlaceholderText(t("document_tools.paste_or_open_hint",
                                   QStringLiteral("Paste text here or click the button above to open a file...")));
    p.editor->setAccessibleName(p.title->text());
    p.view->setAccessibleName(p.title->text());
    p.stack->setCurrentIndex(result_ ? 1 : 0);
  }
  statsBar_->setVisible(result_.has_value());
  if (!result_) {
    return;
  }
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  // These arrays and statChips_ share one order: index i picks the label, count and colour of chip
  // i.
  const char* keys[] = {"document_tools.same_lines", "document_tools.added_lines", "document_tools.removed_lines",
                        "document_tools.modified_lines"};
  const char* fallbacks[] = {"Same", "Added", "Removed", "Modified"};
  const qint64 counts[] = {result_->unchangedLines, result_->addedLines, result_->removedLines, result_->modifiedLines};
  const core::theme::Argb tones[] = {status.neutral, status.success, status.error, status.warning};
  for (int i = 0; i < 4; ++i) {
    statChips_[i]->setText(t(keys[i], QString::fromLatin1(fallbacks[i])) + QStringLiteral(": ") +
                           t("document_tools.line_count_display", QStringLiteral("{count} lines"),
                             {{QStringLiteral("count"), QString::number(counts[i])}}));
    QColor fill = core::theme::toQColor(tones[i]);
    fill.setAlphaF(0.14);
    statChips_[i]->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; }")
                                     .arg(core::theme::toQColor(tones[i]).name(QColor::HexArgb), fill.name(QColor::HexArgb)));
  }
  // Judged on the exact value, not the rounded one on show: 0.8996 reads 90.0% and has the warning
  // tone.
  const auto tone = similarityTone(result_->similarity);
  const QColor similarityColour = core::theme::toQColor(tone == SimilarityTone::success ? status.success
                                                        : tone == SimilarityTone::warning ? status.warning
                                                                                          : status.error);
  similarity_->setText(t("document_tools.similarity", QStringLiteral("Similarity: {value}%"),
                         {{QStringLiteral("value"), QString::number(result_->similarity * 100, 'f', 1)}}));
  similarity_->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 700; }").arg(similarityColour.name(QColor::HexArgb)));
}

}  // namespace features::document_tools
