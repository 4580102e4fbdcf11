#pragma once

// Outside text of unbounded length (a translated document, a log, a transcript, an error's
// detail) is never laid out whole on the Qt thread: a QLabel, a tooltip and ElidedText lay out
// all they are given, at once and again on every resize. Such text goes through one of these:
//
// - OutsideTextView: all of it, read-only, selectable and copyable; the document takes it a
//   piece per turn of the event loop and lays out only the blocks that show.
// - OutsideTextLabel: a plain label with the start of it and, when that is not all, "显示全部",
//   which opens the whole text in an OutsideTextView.
// - textStart: the start alone, for a short field that is fine cut (a status, a name, a reason).
//
// Text shown by either is plain: nothing in it is read as markup or a mnemonic.

#include <QPlainTextEdit>
#include <QTimer>

#include <vector>

class QLabel;
class QPushButton;

namespace core::widgets {

class ResponsiveDialog;

// What a tooltip shows of a longer text (plainToolTip).
inline constexpr int kToolTipChars = 1000;
inline constexpr int kToolTipLines = 20;

// What a label shows of outside text before it offers the rest.
inline constexpr int kTextStartChars = 2000;
inline constexpr int kTextStartLines = 24;

struct TextStart final {
  QString text;      // the start, with "…" after it when cut
  bool cut = false;  // the start is not all of the text
};

// The start of text: at most maxChars characters and maxLines lines, never cut inside a
// character (a surrogate pair, a base and its marks). A line ends at any line separator ("\n", "\r",
// "\r\n", "\v", "\f", U+0085, U+2028, U+2029). Reads no further than it keeps.
[[nodiscard]] TextStart textStart(const QString& text, int maxChars = kTextStartChars, int maxLines = kTextStartLines);

// A dialog with all of text in an OutsideTextView, a copy of all of it and a close (beside the
// other ready-made dialogs, app_dialog.cpp).
ResponsiveDialog* openFullText(QWidget* context, const QString& title, const QString& text);

class OutsideTextView final : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(bool complete READ isComplete NOTIFY completed)

 public:
  // Characters handed to the document in one turn, and the longest block it is given: a line
  // longer than that is shown as several blocks, so that no block's layout costs more than one.
  static constexpr int kPieceChars = 32 * 1024;
  static constexpr int kBlockChars = 4096;

  explicit OutsideTextView(QWidget* parent = nullptr);

  // Shows text from its start; the rest follows in the next turns. The same text again changes
  // nothing (the selection and the scroll stay).
  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  // All of the text is in the document.
  [[nodiscard]] bool isComplete() const { return fed_ >= text_.size(); }

  // The text between two positions of the document, as it was given: a line shown as several
  // blocks reads as one, and line ends read as they came ("\r\n" stays).
  [[nodiscard]] QString textBetween(int from, int to) const;
  [[nodiscard]] QString selectedText() const;

  // The height it asks for: the text's lines, estimated without laying them out (wrapped unless
  // the wrap mode, set before the text, says not), at most lines (0: the plain text edit's own).
  void setPreferredLines(int lines);
  [[nodiscard]] QSize sizeHint() const override;

 signals:
  void completed();

 protected:
  [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

 private:
  void estimateLines();
  void feedPiece();
  [[nodiscard]] qsizetype sourceOffset(int position) const;

  QString text_;
  qsizetype fed_ = 0;
  // Where each block of the document starts in text_.
  std::vector<qsizetype> blockStarts_;
  QTimer feed_;
  int preferredLines_ = 0;
  int estimatedLines_ = 1;
};

// A plain label for outside text that may be long. Its look is set on label().
class OutsideTextLabel final : public QWidget {
  Q_OBJECT

 public:
  explicit OutsideTextLabel(QWidget* parent = nullptr);

  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] bool isCut() const { return cut_; }
  // How much of the text the label shows before it offers the rest.
  void setLimits(int maxChars, int maxLines);
  // The title of the dialog that shows all of it.
  void setTitle(const QString& title);

  [[nodiscard]] QLabel* label() const { return label_; }
  [[nodiscard]] QPushButton* showAllButton() const { return showAll_; }

 private:
  void showStart();
  void openAll();

  QString text_;
  QString title_;
  bool cut_ = false;
  int maxChars_ = kTextStartChars;
  int maxLines_ = kTextStartLines;
  QLabel* label_ = nullptr;
  QPushButton* showAll_ = nullptr;
};

}  // namespace core::widgets
