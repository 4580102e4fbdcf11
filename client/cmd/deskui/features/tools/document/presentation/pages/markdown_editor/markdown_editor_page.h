#pragma once

// Edits one Markdown document as plain text with a live preview beside or below it. New and Open
// ask first when the document has unsaved changes, and so does leaving the page; Save writes the
// document's own file in place (atomically), Save As never overwrites anything.

#include "core/widgets/outside_markdown_limits.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_input.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QStackedWidget;
class QTextDocument;
class QToolButton;
class QTimer;

namespace core::widgets {
class OutsideMarkdownBrowser;
}

namespace features::document_tools {

// Where the save dialogs start: beside the document's file, else in the documents folder.
[[nodiscard]] QString markdownSaveFolder(const std::optional<QString>& currentPath);
// ".md" appended unless the path already ends in .md or .markdown (any case).
[[nodiscard]] QString normalizeMarkdownPath(const QString& path);
// The theme's colours and fonts of a preview, read on the Qt thread for a build elsewhere.
struct MarkdownPreviewStyle final {
  QColor onSurface;
  QColor primary;
  QColor codeFill;
  QColor quoteFill;
  QColor outline;
  QFont font;
  QFont mono;
  int basePixels = 14;
};
[[nodiscard]] MarkdownPreviewStyle markdownPreviewStyleOf(const QWidget* preview);
// Styles a document read from the editor's text (headings, code, quotes, tables); on any thread.
void styleMarkdownPreview(QTextDocument& document, const MarkdownPreviewStyle& style);

class MarkdownEditorPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit MarkdownEditorPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& currentPath() const { return currentPath_; }
  [[nodiscard]] bool isModified() const { return modified_; }
  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] MarkdownEditorInput* editor() const { return editor_; }
  // The document's text as it is saved (the editor holds a long line in blocks of its own).
  [[nodiscard]] QString text() const;
  [[nodiscard]] core::widgets::OutsideMarkdownBrowser* preview() const { return preview_; }
  // A preview is being read off the Qt thread; the editor stays usable meanwhile.
  [[nodiscard]] bool isPreviewBuilding() const;
  // While an opened text still goes into the editor: read-only, and nothing saves a part of it.
  [[nodiscard]] bool isLoading() const { return !loading_.isEmpty(); }
  // The text is past the limits of outside Markdown: the pane says why instead.
  [[nodiscard]] const std::optional<core::widgets::OutsideMarkdownRefusal>& previewRefusal() const { return previewRefusal_; }

  void newFile();
  void openFile();
  QCoro::Task<bool> saveFile();
  QCoro::Task<bool> saveAs();
  // The dialog's choice, in tests: none shows the dialog.
  enum class UnsavedChoice { cancel, discard, save };
  void setUnsavedChoiceForTesting(std::function<UnsavedChoice()> choose) { chooseForTesting_ = std::move(choose); }

 protected:
  void render() override;
  void requestBack() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildEditorPane(QWidget* pane);
  void buildPreviewPane(QWidget* pane);
  QWidget* buildPaneHeader(QWidget* parent, const QString& icon, QLabel** title, QLabel** trailing);
  void setEditorContent(const QString& text);
  QString defaultContent() const;
  void onTextChanged();
  // Runs action when the document has no unsaved changes, or after the user discarded them or
  // saved them.
  void whenChangesSettled(std::function<void()> action);
  UnsavedChoice askAboutUnsavedChanges();
  QCoro::Task<bool> writeTo(QString path, bool inPlace);
  // Has the preview read the current text off the Qt thread; an edit meanwhile drops that read for
  // one of the newest text.
  void startPreview();
  void showPreviewState(std::optional<core::widgets::OutsideMarkdownRefusal> refusal);
  void addLoadingPiece();
  void contentSet();

  std::optional<QString> currentPath_;
  bool modified_ = false;
  bool saving_ = false;
  bool suppressTracking_ = false;
  bool initialised_ = false;
  // Counts edits and document replacements, so a save that finishes late touches only the text it wrote.
  std::uint64_t editVersion_ = 0;
  std::uint64_t documentGeneration_ = 0;
  std::function<UnsavedChoice()> chooseForTesting_;
  // A long text being put into the editor a piece a turn, and how much of it is in.
  QString loading_;
  qsizetype loaded_ = 0;
  QTimer* loadTimer_ = nullptr;

  QToolButton* new_ = nullptr;
  QToolButton* open_ = nullptr;
  QToolButton* save_ = nullptr;
  QWidget* saveBusy_ = nullptr;
  QToolButton* saveAs_ = nullptr;
  QLabel* modifiedMark_ = nullptr;
  QLabel* editorTitle_ = nullptr;
  QLabel* lineCount_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  MarkdownEditorInput* editor_ = nullptr;
  core::widgets::OutsideMarkdownBrowser* preview_ = nullptr;
  QStackedWidget* previewStack_ = nullptr;
  QLabel* previewNotice_ = nullptr;
  std::optional<core::widgets::OutsideMarkdownRefusal> previewRefusal_;
  QTimer* previewTimer_ = nullptr;
  QBoxLayout* panes_ = nullptr;
  QWidget* divider_ = nullptr;
  bool wide_ = true;
};

}  // namespace features::document_tools
