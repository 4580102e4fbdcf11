/*
 * Runs an editor page where typed Markdown and its rendered preview stay in step, and moves
 * documents between the editor and disk without dropping unsaved edits unasked. Text enters
 * through setEditorContent, in one go or in pieces across event loop turns, and both routes end in
 * contentSet, which marks the document unmodified and starts a preview. Edits pass through
 * onTextChanged to a zero-delay timer and then to startPreview. Actions that would lose the
 * document go through whenChangesSettled first. Saving runs on a worker, and two counters, one for
 * edits and one for document replacements, decide afterwards which page state the finished write
 * may change.
 */
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"

#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_input.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/file/replace_file.h"
#include "core/file/safe_output_file.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/outside_markdown.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/tools/document/services/text_file_reader.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// The sample that a new document starts as: everything the preview renders.
const char* const kMarkdownSample =
    "# Markdown Editor\n"
    "\n"
    "Welcome to the Markdown editor. Write on the left and watch the preview on the right.\n"
    "\n"
    "## Features\n"
    "\n"
    "- **Live preview** of what you type\n"
    "- **Syntax highlighting** of code blocks\n"
    "- **Open and save** Markdown and text files\n"
    "- **Export support** through Save As\n"
    "\n"
    "## Code Example\n"
    "\n"
    "```python\n"
    "def greet(name):\n"
    "    return f\"Hello, {name}!\"\n"
    "\n"
    "print(greet(\"World\"))\n"
    "```\n"
    "\n"
    "## Table Example\n"
    "\n"
    "| Feature | Status | Notes |\n"
    "| --- | --- | --- |\n"
    "| Preview | Ready | Updates as you type |\n"
    "| Files | Ready | .md, .markdown and .txt |\n"
    "\n"
    "## Quote\n"
    "\n"
    "> Simplicity is the soul of efficiency.\n"
    "> Write first, format later.\n"
    "\n"
    "## Task List\n"
    "\n"
    "- [x] Open the editor\n"
    "- [x] Read the sample\n"
    "- [ ] Write your own document\n"
    "\n"
    "---\n"
    "\n"
    "*Start writing your own Markdown now!*\n";

}  // namespace

QString markdownSaveFolder(const std::optional<QString>& currentPath) {
  if (currentPath) {
    return QFileInfo(*currentPath).absolutePath();
  }
  // Qt returns an empty string when it can't determine the documents location, and the home folder
  // then stands in.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QDir::homePath() : documents;
}

// Only the test ignores case; the path comes back in its own spelling. "Notes.MD" stays
// "Notes.MD", while "notes.txt" becomes "notes.txt.md", since a foreign extension is kept and not
// replaced.
QString normalizeMarkdownPath(const QString& path) {
  const QString lower = path.toLower();
  if (lower.endsWith(QStringLiteral(".md")) || lower.endsWith(QStringLiteral(".markdown"))) {
    return path;
  }
  return path + QStringLiteral(".md");
}

MarkdownEditorPage::MarkdownEditorPage(QWidget* parent) : DocumentToolPage(QStringLiteral("markdown_editor"), parent) {
  // The title row: a note icon before the file name, the unsaved mark after it.
  appBar()->row()->insertWidget(1, dtIconLabel(appBar(), QStringLiteral("description"), IconTone::primary, 22));
  modifiedMark_ = dtLabel(appBar(), core::theme::TextRole::titleLarge);
  modifiedMark_->setObjectName(QStringLiteral("markdown_editor_modified"));
  modifiedMark_->setText(QStringLiteral("*"));
  appBar()->row()->insertWidget(3, modifiedMark_);
  // The icon inserted at 1 moved the title to index 2. Without a stretch of its own the title
  // takes no spare width, so the mark at 3 sits right beside it and the stretch at 4 takes up the
  // free space.
  appBar()->row()->setStretch(2, 0);
  appBar()->row()->insertStretch(4, 1);
  new_ = dtIconButton(appBar(), QStringLiteral("markdown_editor_new"), QStringLiteral("note_add"));
  open_ = dtIconButton(appBar(), QStringLiteral("markdown_editor_open"), QStringLiteral("folder_open"));
  save_ = dtIconButton(appBar(), QStringLiteral("markdown_editor_save"), QStringLiteral("save"));
  saveBusy_ = new core::widgets::ProgressRing(18, false, appBar());
  saveBusy_->hide();
  saveAs_ = dtIconButton(appBar(), QStringLiteral("markdown_editor_save_as"), QStringLiteral("save_as"));
  // The casts give every element the type QWidget*, as saveBusy_ already has; a braced list of
  // mixed pointer types has no common type for the loop to deduce.
  for (QWidget* w : {static_cast<QWidget*>(new_), static_cast<QWidget*>(open_), static_cast<QWidget*>(save_), saveBusy_,
                     static_cast<QWidget*>(saveAs_)}) {
    appBar()->addAction(w);
  }
  connect(new_, &QToolButton::clicked, this, [this] { newFile(); });
  connect(open_, &QToolButton::clicked, this, [this] { openFile(); });
  connect(save_, &QToolButton::clicked, this, [this] { (void)saveFile(); });
  connect(saveAs_, &QToolButton::clicked, this, [this] { (void)saveAs(); });

  auto* area = new QWidget(this);
  panes_ = new QBoxLayout(QBoxLayout::LeftToRight, area);
  panes_->setContentsMargins(Insets::none);
  panes_->setSpacing(Spacing::none);
  auto* editorPane = new QWidget(area);
  auto* previewPane = new QWidget(area);
  // editor_ and preview_ are still null up to here, so the connects to them further down have to
  // stay after both panes are built.
  buildEditorPane(editorPane);
  buildPreviewPane(previewPane);
  divider_ = dtDivider(area, true);
  panes_->addWidget(editorPane, 1);
  panes_->addWidget(divider_);
  panes_->addWidget(previewPane, 1);
  body()->addWidget(area, 1);

  // A single shot with no delay: starting it again while it is pending only restarts it, so
  // several changes within one turn of the event loop lead to one preview.
  previewTimer_ = new QTimer(this);
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(0);
  connect(previewTimer_, &QTimer::timeout, this, [this] { startPreview(); });
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
  connect(editor_, &MarkdownEditorInput::linesCounted, this, [this] { scheduleUpdate(); });
  // Not a single shot: it fires once for each pass of the event loop until the last piece stops
  // it, which lets input and painting run between pieces.
  loadTimer_ = new QTimer(this);
  loadTimer_->setInterval(0);
  connect(loadTimer_, &QTimer::timeout, this, [this] { addLoadingPiece(); });
  connect(preview_, &core::widgets::OutsideMarkdownBrowser::markdownShown, this,
          [this] { showPreviewState(preview_->refusal()); });
}

// characterCount() includes the paragraph separator that even an empty document ends with, hence
// the 1 taken off. A text of exactly kOutsideMarkdownMaxChars is therefore still accepted, and one
// character more is refused here before the preview is asked to read anything.
void MarkdownEditorPage::startPreview() {
  // The length without reading the text out: a text far too large costs nothing here.
  if (editor_->document()->characterCount() - 1 > core::widgets::kOutsideMarkdownMaxChars) {
    (void)preview_->setDocument(nullptr);  // an empty document of its own, and no read still to show
    showPreviewState(core::widgets::OutsideMarkdownRefusal::tooLarge);
    return;
  }
  // The style is read from the widget now and copied into the callback, so the callback needs no
  // access to the widget when it runs. It has to be set before showMarkdown for this text to be
  // styled with it.
  preview_->setDocumentStyle(
      [style = markdownPreviewStyleOf(preview_)](QTextDocument& document) { styleMarkdownPreview(document, style); });
  preview_->showMarkdown(editor_->text());
  scheduleUpdate();
}

bool MarkdownEditorPage::isPreviewBuilding() const { return preview_->isReading(); }

QString MarkdownEditorPage::text() const { return editor_->text(); }

// Page 1 of the stack goes with a refusal and page 0 with a shown preview, so the pages must be
// added in that order. The notice's wording is not set here: the scheduled render picks it from
// previewRefusal_.
void MarkdownEditorPage::showPreviewState(std::optional<core::widgets::OutsideMarkdownRefusal> refusal) {
  previewRefusal_ = refusal;
  previewStack_->setCurrentIndex(previewRefusal_ ? 1 : 0);
  scheduleUpdate();
}

namespace {

// A piece a turn; a long line in it goes in as blocks of a bounded length (MarkdownEditorInput), so
// that a piece may end anywhere in a line.
qsizetype editorPieceEnd(const QString& text, qsizetype from) {
  // The result is a position in the text, not a length; callers subtract the start from it to get
  // the size of the piece.
  return core::widgets::plainPieceEnd(text, from, core::widgets::OutsideMarkdownBrowser::kPlainAddedAtOnce,
                                      core::widgets::OutsideMarkdownBrowser::kPlainLinesAddedAtOnce);
}

}  // namespace

// Replaces the whole text. For example, if the text has 250 characters and a piece ends after 100,
// then 100 go in now, loading_ keeps the full text and loaded_ is 100; the timer adds 100 to 200
// and then 200 to 250, and only then does contentSet run. A text that fits in the first piece
// skips the timer.
void MarkdownEditorPage::setEditorContent(const QString& text) {
  // An earlier long load may still be running; its timer would go on adding pieces to the new
  // text.
  loadTimer_->stop();
  suppressTracking_ = true;
  // Before the text, so that it is laid out once, the way it wraps.
  editor_->setWordWrapMode(core::widgets::plainWrapModeFor(text));
  // A long text goes in a piece a turn (each line is a block to lay out), so that opening one
  // holds the Qt thread no longer than a piece; the load is no edit to undo.
  const qsizetype first = editorPieceEnd(text, 0);
  // isLoading() is simply whether loading_ holds text, so this has to come before setReadOnly and
  // setText: the first takes its value from it, and the change signal of the second is ignored
  // because of it.
  loading_ = first < text.size() ? text : QString();
  loaded_ = first;
  // Turning undo off also clears the undo stack, so that undo can't bring back the text of the
  // previous document.
  editor_->document()->setUndoRedoEnabled(false);
  editor_->setReadOnly(isLoading());
  editor_->setText(QStringView(text).left(first));
  if (isLoading()) {
    loadTimer_->start();
    scheduleUpdate();
    return;
  }
  contentSet();
}

// The append happens while loading_ is still set, so onTextChanged ignores each piece, the last
// one included. After the last piece loading_ is cleared first, since contentSet stands for a
// document that is complete and may be edited and saved.
void MarkdownEditorPage::addLoadingPiece() {
  const qsizetype end = editorPieceEnd(loading_, loaded_);
  editor_->appendText(QStringView(loading_).sliced(loaded_, end - loaded_));
  loaded_ = end;
  if (loaded_ < loading_.size()) {
    return;
  }
  loadTimer_->stop();
  loading_.clear();
  editor_->setReadOnly(false);
  contentSet();
}

// The common end of a load. It counts as a new version, so that a save begun on earlier text no
// longer matches and can't clear modified_ for this one. It starts the preview itself because the
// changes made by a load in pieces were ignored.
void MarkdownEditorPage::contentSet() {
  editor_->document()->setUndoRedoEnabled(true);
  suppressTracking_ = false;
  modified_ = false;
  ++editVersion_;
  previewTimer_->start();
  scheduleUpdate();
}

QString MarkdownEditorPage::defaultContent() const {
  return t("document_tools.markdown_default_content", QString::fromUtf8(kMarkdownSample));
}

void MarkdownEditorPage::onTextChanged() {
  if (isLoading()) {
    return;  // the preview reads the whole text once it is in
  }
  // Counted even while tracking is suppressed: the version says that the text changed, modified_
  // says that the user changed it.
  ++editVersion_;
  previewTimer_->start();
  if (!suppressTracking_) {
    modified_ = true;
  }
  scheduleUpdate();
}

// Blocks in a nested event loop until the dialog closes, and returns the user's choice. A test's
// function, when set, answers instead and no dialog is built.
MarkdownEditorPage::UnsavedChoice MarkdownEditorPage::askAboutUnsavedChanges() {
  if (chooseForTesting_) {
    return chooseForTesting_();
  }
  auto* content = dtPlainLabel(nullptr, core::theme::TextRole::bodyMedium);
  content->setText(t("document_tools.unsaved_changes_prompt",
                     QStringLiteral("The current document has unsaved changes. Do you want to discard them?")));
  auto* cancel = new QPushButton(t("document_tools.cancel", QStringLiteral("Cancel")));
  cancel->setObjectName(QStringLiteral("markdown_editor_unsaved_cancel"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* discard = new QPushButton(t("document_tools.discard_changes", QStringLiteral("Discard Changes")));
  discard->setObjectName(QStringLiteral("markdown_editor_unsaved_discard"));
  discard->setProperty("variant", QStringLiteral("text"));
  auto* save = new QPushButton(t("document_tools.save", QStringLiteral("Save")));
  save->setObjectName(QStringLiteral("markdown_editor_unsaved_save"));
  save->setProperty("variant", QStringLiteral("filled"));
  // Buttons in a dialog are auto-default unless told otherwise, and then the focused one takes
  // over the Enter key; switching that off keeps Cancel as the default.
  for (auto* b : {cancel, discard, save}) {
    b->setAutoDefault(false);
  }
  // Cancel keeps the document: it is the default, never the discard.
  cancel->setDefault(true);
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("warning_amber"),
                                                t("document_tools.unsaved_changes", QStringLiteral("Unsaved Changes")));
  options.content = content;
  options.actions = {cancel, discard, save};
  options.scrollable = false;
  options.barrierDismissible = true;
  core::widgets::ResponsiveDialog dialog(this, options);
  dialog.setObjectName(QStringLiteral("markdown_editor_unsaved_dialog"));
  core::widgets::shareScope(&dialog, this);
  // Starts as cancel, and just the discard and save handlers change it, so closing the dialog by
  // Escape or by a click outside keeps the document.
  auto choice = std::make_shared<UnsavedChoice>(UnsavedChoice::cancel);
  connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(QDialog::Rejected); });
  connect(discard, &QPushButton::clicked, &dialog, [&dialog, choice] {
    *choice = UnsavedChoice::discard;
    dialog.done(QDialog::Accepted);
  });
  connect(save, &QPushButton::clicked, &dialog, [&dialog, choice] {
    *choice = UnsavedChoice::save;
    dialog.done(QDialog::Accepted);
  });
  cancel->setFocus();
  dialog.exec();
  return *choice;
}

// The action runs at once or, after a save, at some later time; on cancel or a failed save it
// doesn't run at all. Callers must therefore put all that depends on the outcome inside the action
// and not after the call.
void MarkdownEditorPage::whenChangesSettled(std::function<void()> action) {
  if (!modified_) {
    action();
    return;
  }
  switch (askAboutUnsavedChanges()) {
    case UnsavedChoice::cancel:
      return;
    case UnsavedChoice::discard:
      action();
      return;
    case UnsavedChoice::save:
      // The lambda captures nothing and takes the page and the action as parameters. A coroutine
      // keeps its parameters in its own frame, whereas captures would live in this temporary
      // lambda and be gone after the first suspension.
      [](MarkdownEditorPage* self, std::function<void()> action) -> QCoro::Task<> {
        const auto alive = self->alive();
        const bool saved = co_await self->saveFile();
        // The page may have been destroyed during the save, so alive is tested before self is
        // touched. modified_ is checked again because typing stays possible while the file is
        // written: such an edit is not in the file, and the action would discard it.
        if (alive && saved && !self->modified_) {
          action();
        }
      }(this, std::move(action));
      return;
  }
}

void MarkdownEditorPage::newFile() {
  whenChangesSettled([this] {
    // Makes a save that is still running belong to the old document, so that its end can't give
    // the new one the old path.
    ++documentGeneration_;
    setEditorContent(defaultContent());
    currentPath_.reset();
    scheduleUpdate();
  });
}

// The page only signals the wish to leave, once the changes are settled; on cancel nothing is
// emitted and the page stays.
void MarkdownEditorPage::requestBack() {
  whenChangesSettled([this] { emit backRequested(); });
}

void MarkdownEditorPage::openFile() {
  whenChangesSettled([this] {
    const QStringList picked = dialogs()->openFiles(this, t("document_tools.open_file", QStringLiteral("Open File")),
                                                    {QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("txt")}, false);
    if (picked.isEmpty()) {
      return;
    }
    [](MarkdownEditorPage* self, QString path) -> QCoro::Task<> {
      const auto alive = self->alive();
      try {
        // The current document stays untouched until the read has succeeded. If it throws, text,
        // path and modified state are all as before, which is what the failure message reports as
        // unchanged.
        const QString text = co_await readUtf8TextFile(path);
        if (!alive) {
          co_return;
        }
        ++self->documentGeneration_;
        self->setEditorContent(text);
        // Set only together with the new text, so that a later Save can't write one document's
        // text into another's file.
        self->currentPath_ = path;
        self->scheduleUpdate();
      } catch (...) {
        if (alive) {
          self->postFailure(self->t("document_tools.open_file_failed", QStringLiteral("Open file failed: {error}"),
                                    {{QStringLiteral("error"), self->failureText(std::current_exception())}}),
                            std::current_exception(), core::feedback::AppFeedbackDataState::unchanged);
        }
      }
    }(this, picked.first());
  });
}

// Writes a snapshot and returns whether the file was written. Failures are reported to the user
// here and come back as false instead of an exception, so callers can simply reset their busy
// state afterwards.
QCoro::Task<bool> MarkdownEditorPage::writeTo(QString path, bool inPlace) {
  const auto alive = this->alive();
  // Text and both counters are taken together before the first suspension, so they describe the
  // same moment; the user may type or switch documents while the worker runs.
  const QString text = editor_->text();
  const std::uint64_t version = editVersion_;
  const std::uint64_t generation = documentGeneration_;
  bool ok = false;
  try {
    // Everything is captured by value, since this runs on a worker thread and must not touch the
    // page or its widgets.
    auto write = [path, text, inPlace] {
      if (!inPlace) {
        return core::file::SafeOutputFile::writeString(path, text);
      }
      // In place, but never half-written: the old file stays until the new one is complete.
      core::file::replaceUserFile(path, text.toUtf8());
      return path;
    };
    const QString written = co_await core::async::runOnWorker(write);
    // The file is written, so the answer is true, but the page is gone and none of its members may
    // be used.
    if (!alive) {
      co_return true;
    }
    ok = true;
    // A document replaced meanwhile keeps its own path and state.
    if (generation == documentGeneration_) {
      // Both kinds of write return the path they wrote, and the document goes on from there: after
      // Save As, the next Save writes to the new file.
      currentPath_ = written;
      // If the save began at version 7 and the user typed one letter meanwhile, the version is 8:
      // the path is still taken over, but modified_ stays true because that letter isn't in the
      // file.
      if (version == editVersion_) {
        modified_ = false;
      }
    }
    if (auto* fb = feedback()) {
      fb->success(t("document_tools.saved_to", QStringLiteral("Saved to: {path}"),
                    {{QStringLiteral("path"), QFileInfo(written).fileName()}}));
    }
  } catch (...) {
    if (!alive) {
      co_return false;
    }
    const QString message = failureText(std::current_exception());
    postFailure(t("document_tools.save_failed", QStringLiteral("Save failed: {error}"), {{QStringLiteral("error"), message}}),
                std::current_exception(), core::feedback::AppFeedbackDataState::unchanged);
  }
  co_return ok;
}

QCoro::Task<bool> MarkdownEditorPage::saveFile() {
  // One save at a time, and none during a load, when the editor holds just the first part of the
  // text and writing it would cut the file short.
  if (saving_ || isLoading()) {
    co_return false;
  }
  const auto alive = this->alive();
  // Set before the dialog opens, so that a second save can't start while the user is still
  // choosing a file.
  saving_ = true;
  scheduleUpdate();
  std::optional<QString> path = currentPath_;
  if (!path) {
    path = dialogs()->saveFile(this, t("document_tools.save_markdown_file", QStringLiteral("Save Markdown File")),
                               QStringLiteral("untitled.md"), {QStringLiteral("md")}, markdownSaveFolder(std::nullopt), true);
  }
  bool ok = false;
  // An empty path means that no file was chosen; the result is then false, so an action waiting
  // for this save doesn't run. alive is tested as well because the page may have gone while the
  // dialog was open.
  if (path && alive) {
    ok = co_await writeTo(*path, true);
  }
  if (alive) {
    saving_ = false;
    scheduleUpdate();
  }
  co_return ok;
}

// Asks for a file even when the document has one, suggesting its present name and folder. It
// shares saving_ with saveFile, so the two can't overlap.
QCoro::Task<bool> MarkdownEditorPage::saveAs() {
  if (saving_ || isLoading()) {
    co_return false;
  }
  const auto alive = this->alive();
  saving_ = true;
  scheduleUpdate();
  const QString suggested = currentPath_ ? QFileInfo(*currentPath_).fileName() : QStringLiteral("untitled.md");
  const auto chosen =
      dialogs()->saveFile(this, t("document_tools.save_as", QStringLiteral("Save As")), suggested, {QStringLiteral("md")},
                          markdownSaveFolder(currentPath_));
  bool ok = false;
  if (chosen && alive) {
    // The ending is added to the chosen path: a document opened as "notes.txt" and kept under that
    // name is written as "notes.txt.md".
    ok = co_await writeTo(normalizeMarkdownPath(*chosen), false);
  }
  if (alive) {
    saving_ = false;
    scheduleUpdate();
  }
  co_return ok;
}

void MarkdownEditorPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  // Side by side from a width of 900, so 899 already stacks the panes. wide_ starts as true to
  // match the direction the constructor sets up, and the layout is touched only when this limit is
  // crossed.
  const bool wide = event->size().width() >= 900;
  if (wide != wide_) {
    wide_ = wide;
    panes_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A fixed size sets the minimum and the maximum alike, so the divider would demand the largest
    // possible length. The calls below lower the minimum along its length to 0 again, which leaves
    // a line one pixel thick that stretches with the panes.
    static_cast<QFrame*>(divider_)->setFixedSize(wide ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    if (wide) {
      divider_->setMinimumSize(1, 0);
    } else {
      divider_->setMinimumSize(0, 1);
    }
  }
}

void MarkdownEditorPage::render() {
  if (!initialised_) {
    // Set before the content goes in, because setEditorContent schedules another update; a later
    // render must not put the default text over the user's document.
    initialised_ = true;
    setEditorContent(defaultContent());
  }
  const QString name = currentPath_ ? QFileInfo(*currentPath_).fileName()
                                    : t("document_tools.new_document", QStringLiteral("New Document"));
  appBar()->setTitle(name, t("document_tools.back", QStringLiteral("Back")));
  modifiedMark_->setVisible(modified_);
  // The colour is looked up at each render, so the mark follows a change of theme.
  modifiedMark_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(iconToneColor(this, IconTone::error).name()));
  const auto tip = [](QWidget* w, const QString& text) {
    w->setToolTip(core::widgets::plainToolTip(text));
    w->setAccessibleName(text);
  };
  tip(new_, t("document_tools.new_file", QStringLiteral("New")));
  tip(open_, t("document_tools.open_file", QStringLiteral("Open File")));
  tip(save_, t("document_tools.save", QStringLiteral("Save")));
  tip(saveAs_, t("document_tools.save_as", QStringLiteral("Save As")));
  setThemedIcon(save_, QStringLiteral("save"), modified_ ? IconTone::primary : IconTone::variant);
  // The ring takes the button's place while a save runs; exactly one of the two is visible.
  save_->setVisible(!saving_);
  saveBusy_->setVisible(saving_);
  save_->setEnabled(!saving_ && !isLoading());
  saveAs_->setEnabled(!saving_ && !isLoading());
  editorTitle_->setText(t("document_tools.editor", QStringLiteral("Editor")));
  // Counted without a copy of a long text on every keystroke.
  const qsizetype lines = editor_->lineCount();
  lineCount_->setText(t("document_tools.line_count_display", QStringLiteral("{count} lines"),
                        {{QStringLiteral("count"), QString::number(lines)}}));
  previewTitle_->setText(t("document_tools.preview", QStringLiteral("Preview")));
  editor_->setPlaceholderText(t("document_tools.markdown_hint", QStringLiteral("Enter Markdown content here...")));
  editor_->setAccessibleName(t("document_tools.editor", QStringLiteral("Editor")));
  preview_->setAccessibleName(t("document_tools.preview", QStringLiteral("Preview")));
  // The last text serves tooLarge and also the case of no refusal, where it does no harm because
  // the stack then shows the preview and not the notice.
  core::widgets::setPlainText(previewNotice_, previewRefusal_ == core::widgets::OutsideMarkdownRefusal::tooDeep
                              ? t("document_tools.preview_too_deep",
                                  QStringLiteral("This document nests quotes or lists more than {depth} levels deep, too deep to "
                                                 "preview. Editing is not affected."),
                                  {{QStringLiteral("depth"), QString::number(core::widgets::kOutsideMarkdownMaxDepth)}})
                              : previewRefusal_ == core::widgets::OutsideMarkdownRefusal::unreadable
                              ? t("document_tools.preview_unreadable",
                                  QStringLiteral("This document could not be read for its preview. Editing is not affected."))
                              : previewRefusal_ == core::widgets::OutsideMarkdownRefusal::busy
                              ? t("document_tools.preview_readers_busy",
                                  QStringLiteral("Too many texts are waiting to be read; this preview was not made. Editing is not affected."))
                              : t("document_tools.preview_too_large",
                                  QStringLiteral("This document is too large to preview in time. Editing is not affected.")));
}

}  // namespace features::document_tools
