#pragma once

// Edits one Markdown document as plain text with a live preview beside or below it. New and Open
// ask first when the document has unsaved changes, and so does leaving the page; Save writes the
// document's own file in place (atomically), Save As never overwrites anything.

#include "features/document_tools/presentation/widgets/document_tool_page.h"

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QTextBrowser;
class QToolButton;
class QTimer;

namespace features::document_tools {

// ".md" appended unless the path already ends in .md or .markdown (any case).
[[nodiscard]] QString normalizeMarkdownPath(const QString& path);
// Whether a clicked link of the preview may open: http and https only.
[[nodiscard]] bool isOpenableMarkdownLink(const QUrl& url);
// The whole document rendered as GitHub Markdown without raw HTML, styled from the page's theme.
void renderMarkdownPreview(QTextBrowser* preview, const QString& markdown);

class MarkdownEditorPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit MarkdownEditorPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& currentPath() const { return currentPath_; }
  [[nodiscard]] bool isModified() const { return modified_; }
  [[nodiscard]] bool isSaving() const { return saving_; }
  [[nodiscard]] QPlainTextEdit* editor() const { return editor_; }
  [[nodiscard]] QTextBrowser* preview() const { return preview_; }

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

  std::optional<QString> currentPath_;
  bool modified_ = false;
  bool saving_ = false;
  bool suppressTracking_ = false;
  bool initialised_ = false;
  // Counts edits and document replacements, so a save that finishes late touches only the text it wrote.
  std::uint64_t editVersion_ = 0;
  std::uint64_t documentGeneration_ = 0;
  std::function<UnsavedChoice()> chooseForTesting_;

  QToolButton* new_ = nullptr;
  QToolButton* open_ = nullptr;
  QToolButton* save_ = nullptr;
  QWidget* saveBusy_ = nullptr;
  QToolButton* saveAs_ = nullptr;
  QLabel* modifiedMark_ = nullptr;
  QLabel* editorTitle_ = nullptr;
  QLabel* lineCount_ = nullptr;
  QLabel* previewTitle_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  QTextBrowser* preview_ = nullptr;
  QTimer* previewTimer_ = nullptr;
  QBoxLayout* panes_ = nullptr;
  QWidget* divider_ = nullptr;
  bool wide_ = true;
};

}  // namespace features::document_tools
