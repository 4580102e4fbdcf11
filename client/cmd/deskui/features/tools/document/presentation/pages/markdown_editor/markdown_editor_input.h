#pragma once

// The Markdown editor's text field: a plain text edit that holds a long line in blocks of at most
// kBlockCharsAtOnce characters, as the outside views cut theirs (Qt lays a block out whole: a file
// of one 60-MB line held the window for 14 s and added 2.5 GB). The break between two blocks of one
// line is soft: it is no character of the text. text() is the text as typed, opened and saved, each
// soft break left out; typing, deleting, pasting, copying, dragging, undo and redo keep the soft
// breaks where they are and never turn one into a line break of the user's or back. (Text put in
// through QPlainTextEdit's own insertPlainText or appendPlainText at a soft break is not cut and may
// take the soft mark with its new lines: the page puts text in through appendText alone.)

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>

class QTextBlock;
class QTextCursor;

namespace features::document_tools {

class MarkdownEditorInput final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit MarkdownEditorInput(QWidget* parent = nullptr);

  // The text, without its soft breaks.
  [[nodiscard]] QString text() const;
  // Replaces the text with text, cut as appendText cuts it, and forgets the undo history.
  void setText(QStringView text);
  // The text's lines (blocks less the soft breaks between them), as last counted: a text with soft
  // breaks is counted a slice of blocks a turn after each change, then linesCounted() is emitted.
  [[nodiscard]] int lineCount() const;
  // Appends text at the end: its line breaks as blocks of their own, each line past the block's
  // characters cut by soft breaks (after a space near the cut where there is one, never inside a
  // character). One edit: undoable only when the document records undo.
  void appendText(QStringView text);
  // Whether the break before block is soft: the block goes on the line of the one before.
  [[nodiscard]] static bool continuesLine(const QTextBlock& block);

 signals:
  void linesCounted();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

 private:
  // Inserts text at the cursor as appendText does, the line it joins counted from the block's start;
  // the soft breaks it made.
  int insertCut(QTextCursor& cursor, QStringView text);
  // The text between two positions, soft breaks left out.
  [[nodiscard]] QString textBetween(int from, int to) const;
  // A delete of one character across a soft break: the soft breaks there go, and the character
  // beyond them with them. False when the cursor is at no soft break on that side.
  bool deleteAcrossSoftBreak(bool forward);
  void contentChanged();
  void countSlice();

  // Once a soft break was made in this text (undo can bring one back), text() and the line count
  // look for them; a text without any is read and counted as Qt holds it.
  bool hasSoftBreaks_ = false;
  int softBreaks_ = 0;
  // An append counts its own soft breaks; any other change counts them again.
  bool appending_ = false;
  // A count in slices: the next block to look at and the soft breaks before it.
  bool counting_ = false;
  int countedBlocks_ = 0;
  int countedSoft_ = 0;
};

}  // namespace features::document_tools
