#include "core/widgets/outside_markdown_tree.h"

#include "core/widgets/outside_markdown.h"
#include "core/widgets/outside_markdown_pieces.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace core::widgets {

namespace {

using core::reader::MarkdownEvent;
using core::reader::MarkdownNode;

// Qt's own Markdown reader indents a quote level by this much, on both sides.
constexpr int kQuoteIndent = 40;
// Events between two looks at the abandon flag: a look costs an atomic load.
constexpr int kEventsPerCheck = 4096;

QString textOf(QByteArrayView utf8) { return QString::fromUtf8(utf8); }

// Items of one list object: Qt marks every item of a list for a new layout as each one joins it, so
// a list of 20,000 items took 12 s to build. Bullets draw the same in lists that follow one another,
// and each numbered item carries its own number (outsideListNumber), so that a list cut anywhere
// counts on.
constexpr int kItemsPerList = 64;

struct ListLevel {
  QTextListFormat format;
  QTextList* list = nullptr;
  int items = 0;
  // The number of a numbered list's first item.
  qint64 start = 1;
};

// The document built from the tree, one event of the walk at a time, without recursion: a tree
// nested as deep as its text is long costs no stack.
class Builder final {
 public:
  Builder(QTextDocument& document, const std::atomic<bool>* abandoned)
      : document_(document), cursor_(&document), abandoned_(abandoned) {
    cursor_.movePosition(QTextCursor::End);
    reuseBlock_ = document.isEmpty();
    const int points = document.defaultFont().pointSize();
    paragraphMargin_ = points > 0 ? points * 2 / 3 : 6;
    mono_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    link_ = QPalette().link();
    formats_.emplace_back();
  }

  void enter(const MarkdownEvent& node) {
    const MarkdownNode type = node.node;
    if (image_ > 0) {
      // Inside an image only its alt text counts.
      if (type == MarkdownNode::image) ++image_;
      if (type == MarkdownNode::text || type == MarkdownNode::code || type == MarkdownNode::htmlInline) alt_ += textOf(node.literal);
      if (type == MarkdownNode::softBreak || type == MarkdownNode::lineBreak) alt_ += QLatin1Char(' ');
      return;
    }
    if (skipCell_ > 0) {
      if (type == MarkdownNode::tableCell) ++skipCell_;
      return;
    }
    switch (type) {
      case MarkdownNode::blockQuote:
        ++quoteLevel_;
        return;
      case MarkdownNode::list:
        enterList(node);
        return;
      case MarkdownNode::item:
        itemPending_ = true;
        itemChecked_.reset();
        if (node.task != MarkdownEvent::Task::none) itemChecked_ = node.task == MarkdownEvent::Task::ticked;
        return;
      case MarkdownNode::paragraph:
        startBlock(paragraphFormat(), {});
        return;
      case MarkdownNode::heading: {
        const int level = std::clamp(node.level, 1, 6);
        QTextBlockFormat block = quoted(QTextBlockFormat());
        block.setHeadingLevel(level);
        QTextCharFormat heading;
        heading.setProperty(QTextFormat::FontSizeAdjustment, 4 - level);
        heading.setFontWeight(QFont::Bold);
        startBlock(block, heading);
        formats_.push_back(heading);
        return;
      }
      case MarkdownNode::codeBlock:
        codeBlock(node);
        return;
      case MarkdownNode::htmlBlock: {
        // As the text it is, its lines joined as a paragraph's are.
        QString text = textOf(node.literal);
        while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        startBlock(paragraphFormat(), {});
        cursor_.insertText(text, formats_.back());
        return;
      }
      case MarkdownNode::thematicBreak: {
        QTextBlockFormat rule = quoted(QTextBlockFormat());
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, 1);
        startBlock(rule, {});
        return;
      }
      case MarkdownNode::text:
      case MarkdownNode::htmlInline:
        cursor_.insertText(textOf(node.literal), formats_.back());
        return;
      case MarkdownNode::softBreak:
        cursor_.insertText(QStringLiteral(" "), formats_.back());
        return;
      case MarkdownNode::lineBreak:
        cursor_.insertText(QString(QChar::LineSeparator), formats_.back());
        return;
      case MarkdownNode::code: {
        // The whole fixed font, as Qt's reader sets it: code is set apart from emphasis around it.
        QTextCharFormat code = formats_.back();
        code.setFont(mono_);
        code.setFontFixedPitch(true);
        cursor_.insertText(textOf(node.literal), code);
        return;
      }
      case MarkdownNode::emphasis:
        pushFormat([](QTextCharFormat& f) { f.setFontItalic(true); });
        return;
      case MarkdownNode::strong:
        pushFormat([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
        return;
      case MarkdownNode::link: {
        const QString href = textOf(node.literal);
        pushFormat([&](QTextCharFormat& f) {
          f.setAnchor(true);
          f.setAnchorHref(href);
          f.setForeground(link_);
        });
        return;
      }
      case MarkdownNode::image:
        image_ = 1;
        alt_.clear();
        return;
      case MarkdownNode::strikethrough:
        pushFormat([](QTextCharFormat& f) { f.setFontStrikeOut(true); });
        return;
      case MarkdownNode::table:
        enterTable(node);
        return;
      case MarkdownNode::tableRow:
        ++row_;
        column_ = -1;
        headerRow_ = node.header;
        return;
      case MarkdownNode::tableCell:
        enterCell();
        return;
    }
  }

  void exit(MarkdownNode type) {
    if (image_ > 0) {
      if (type == MarkdownNode::image && --image_ == 0) insertImage();
      return;
    }
    if (skipCell_ > 0) {
      if (type == MarkdownNode::tableCell) --skipCell_;
      return;
    }
    switch (type) {
      case MarkdownNode::blockQuote:
        --quoteLevel_;
        return;
      case MarkdownNode::list:
        lists_.pop_back();
        return;
      case MarkdownNode::item:
        // An item without a block of its own (an empty "-") is an empty item.
        if (itemPending_) startBlock(paragraphFormat(), {});
        itemPending_ = false;
        return;
      case MarkdownNode::tableCell: {
        qreal& longest = longest_[static_cast<size_t>(column_)];
        longest = std::max<qreal>(longest, std::min(cursor_.position() - cellStart_, 40));
        formats_.pop_back();
        return;
      }
      case MarkdownNode::heading:
      case MarkdownNode::emphasis:
      case MarkdownNode::strong:
      case MarkdownNode::link:
      case MarkdownNode::strikethrough:
        formats_.pop_back();
        return;
      default:
        break;
    }
    if (type == MarkdownNode::table && table_ != nullptr) {
      leaveTable();
      // On after the table and the empty block Qt keeps behind a frame, which sets the table apart
      // from what follows, as in Qt's own reader.
      cursor_.setPosition(table_->lastPosition() + 1);
      reuseBlock_ = false;
      table_ = nullptr;
      groups_.clear();
    }
  }

 private:
  QTextBlockFormat quoted(QTextBlockFormat block) const {
    if (quoteLevel_ > 0) {
      block.setProperty(QTextFormat::BlockQuoteLevel, quoteLevel_);
      block.setLeftMargin(kQuoteIndent * quoteLevel_);
      block.setRightMargin(kQuoteIndent);
    }
    return block;
  }

  QTextBlockFormat paragraphFormat() const {
    QTextBlockFormat block;
    block.setTopMargin(paragraphMargin_);
    block.setBottomMargin(paragraphMargin_);
    return quoted(block);
  }

  template <class F>
  void pushFormat(F change) {
    QTextCharFormat next = formats_.back();
    change(next);
    formats_.push_back(next);
  }

  // A new block for the next piece of text: the first of a list item joins the item's list; a later
  // one of an item is indented as far as its text.
  void startBlock(QTextBlockFormat block, const QTextCharFormat& blockChars) {
    if (!lists_.empty()) {
      if (itemPending_) {
        block.setIndent(0);
        if (itemChecked_) block.setMarker(*itemChecked_ ? QTextBlockFormat::MarkerType::Checked : QTextBlockFormat::MarkerType::Unchecked);
      } else {
        block.setIndent(static_cast<int>(lists_.size()));
      }
    }
    if (reuseBlock_) {
      cursor_.setBlockFormat(block);
      cursor_.setBlockCharFormat(blockChars);
      reuseBlock_ = false;
    } else {
      cursor_.insertBlock(block, blockChars);
    }
    if (!lists_.empty() && itemPending_) {
      ListLevel& level = lists_.back();
      if (level.format.style() == QTextListFormat::ListDecimal && !itemChecked_) {
        // Its number its own, Qt's drawing none: Qt counts the items of one list object only.
        QTextBlockFormat numbered = cursor_.blockFormat();
        numbered.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListStyleUndefined));
        numbered.setProperty(kOutsideListNumberProperty, QString::number(level.start + level.items) + level.format.numberSuffix());
        cursor_.setBlockFormat(numbered);
      }
      if (level.list == nullptr || level.items % kItemsPerList == 0) {
        level.list = cursor_.createList(level.format);
      } else {
        // Each item costs the items before it: a read given up stops within one.
        check();
        level.list->add(cursor_.block());
      }
      ++level.items;
      itemPending_ = false;
    }
  }

  void enterList(const MarkdownEvent& node) {
    QTextListFormat format;
    format.setIndent(static_cast<int>(lists_.size()) + 1);
    if (node.ordered) {
      format.setStyle(QTextListFormat::ListDecimal);
      format.setNumberSuffix(node.marker == ')' ? QStringLiteral(")") : QStringLiteral("."));
    } else {
      // Qt's reader draws "*" as a circle, "+" as a square and "-" as a disc.
      switch (node.marker) {
        case '*':
          format.setStyle(QTextListFormat::ListCircle);
          break;
        case '+':
          format.setStyle(QTextListFormat::ListSquare);
          break;
        default:
          format.setStyle(QTextListFormat::ListDisc);
          break;
      }
    }
    lists_.push_back({format, nullptr, 0, node.start});
  }

  void codeBlock(const MarkdownEvent& node) {
    QTextBlockFormat block = quoted(QTextBlockFormat());
    block.setNonBreakableLines(true);
    block.setProperty(QTextFormat::BlockCodeLanguage, textOf(node.info));
    if (node.fence != 0) block.setProperty(QTextFormat::BlockCodeFence, QString(QLatin1Char(node.fence)));
    QTextCharFormat code;
    code.setFont(mono_);
    QString text = textOf(node.literal);
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // A block per line, as Qt's reader makes them.
    qsizetype from = 0;
    for (;;) {
      const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
      startBlock(block, code);
      cursor_.insertText(text.mid(from, end < 0 ? -1 : end - from), code);
      if (end < 0) break;
      from = end + 1;
      if (++lines_ % kEventsPerCheck == 0) check();
    }
  }

  // A table is built in pieces Qt lays out at once each: its columns in groups of at most
  // kOutsideTableColumnsAtOnce, one group under the other with all the rows (a row of 9,900 cells
  // held the window for half a second), and each group's rows in tables of as many as a block's
  // worth of cells make, one after the other without a gap (an 800-row table held it for 200 ms).
  // Cutting a built table took 0.7 s for 40,000 cells; these are made so from the start.
  void enterTable(const MarkdownEvent& node) {
    const int rows = node.rows;
    columns_ = std::max(1, node.columns);
    alignments_.assign(static_cast<size_t>(columns_), 0);
    for (int c = 0; c < columns_ && c < node.alignments.size(); ++c) alignments_[static_cast<size_t>(c)] = node.alignments[c];
    longest_.assign(static_cast<size_t>(columns_), 3);
    // After the block before it; the document's first block stays empty before a table that starts it.
    reuseBlock_ = false;
    groups_.clear();
    const int widest = std::min(kOutsideTableColumnsAtOnce, columns_);
    // A row of empty cells costs its cells and their separators (outside_markdown_read.cpp counts it
    // so): text in them may make a piece cut again.
    rowsPerPiece_ = std::clamp(kBlockCharsAtOnce / ((kCellChars + 1) * widest + kRunChars), 1, kOutsideTableRowsAtOnce);
    int made = 0;
    for (int first = 0; first < columns_; first += kOutsideTableColumnsAtOnce) {
      std::vector<QTextTable*>& pieces = groups_.emplace_back();
      for (int top = 0; top < rows; top += rowsPerPiece_) {
        if (made > 0) cursor_.setPosition(table_->lastPosition() + 1);
        QTextTableFormat format;
        if (top == 0) format.setProperty(kOutsideTableHeadsGroupProperty, true);
        table_ = cursor_.insertTable(std::min(rowsPerPiece_, rows - top), std::min(kOutsideTableColumnsAtOnce, columns_ - first), format);
        pieces.push_back(table_);
        if (++made % kEventsPerCheck == 0) check();
      }
    }
    row_ = -1;
  }

  // A group cut in pieces takes columns as wide as their longest text (bounded, so that one long cell
  // does not squeeze the rest) in each piece, so that they line up.
  void leaveTable() {
    for (size_t g = 0; g < groups_.size(); ++g) {
      const std::vector<QTextTable*>& pieces = groups_[g];
      if (pieces.size() < 2) continue;
      const int first = static_cast<int>(g) * kOutsideTableColumnsAtOnce;
      const int columns = pieces.front()->columns();
      qreal total = 0;
      for (int c = 0; c < columns; ++c) total += longest_[static_cast<size_t>(first + c)];
      QList<QTextLength> shares;
      for (int c = 0; c < columns; ++c) {
        shares.append(QTextLength(QTextLength::PercentageLength, 100 * longest_[static_cast<size_t>(first + c)] / total));
      }
      for (size_t p = 0; p < pieces.size(); ++p) {
        QTextTableFormat format = pieces[p]->format();
        format.setColumnWidthConstraints(shares);
        if (p > 0) format.setTopMargin(0);
        if (p + 1 < pieces.size()) format.setBottomMargin(0);
        pieces[p]->setFormat(format);
      }
    }
  }

  void enterCell() {
    ++column_;
    const auto piece = static_cast<size_t>(row_ / rowsPerPiece_);
    if (groups_.empty() || column_ >= columns_ || row_ < 0 || piece >= groups_.front().size()) {
      skipCell_ = 1;
      return;
    }
    QTextTable* table = groups_[static_cast<size_t>(column_ / kOutsideTableColumnsAtOnce)][piece];
    cursor_ = table->cellAt(row_ % rowsPerPiece_, column_ % kOutsideTableColumnsAtOnce).firstCursorPosition();
    cellStart_ = cursor_.position();
    QTextBlockFormat block;
    switch (alignments_[static_cast<size_t>(column_)]) {
      case 'l':
        block.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
      case 'r':
        block.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
      case 'c':
        block.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
      default:
        break;
    }
    QTextCharFormat cell;
    if (headerRow_) cell.setFontWeight(QFont::Bold);
    cursor_.setBlockFormat(block);
    // Merged: the cell's own format (its place in the table) stays.
    cursor_.mergeBlockCharFormat(cell);
    formats_.push_back(cell);
  }

  void insertImage() {
    const QString alt = alt_.trimmed();
    if (!alt.isEmpty()) {
      cursor_.insertText(alt, formats_.back());
      return;
    }
    if (!placeholderAdded_) {
      document_.addResource(QTextDocument::ImageResource, outsideImagePlaceholderName(), outsideImagePlaceholder());
      placeholderAdded_ = true;
    }
    QTextImageFormat placeholder;
    placeholder.merge(formats_.back());
    placeholder.setName(outsideImagePlaceholderName().toString());
    cursor_.insertImage(placeholder);
  }

 public:
  void check() const { throwIfOutsideMarkdownAbandoned(abandoned_); }

 private:
  QTextDocument& document_;
  QTextCursor cursor_;
  const std::atomic<bool>* abandoned_;
  // The document's block at the cursor is empty and takes the next block's format.
  bool reuseBlock_ = true;
  int paragraphMargin_ = 6;
  QFont mono_;
  QBrush link_;
  std::vector<QTextCharFormat> formats_;
  std::vector<ListLevel> lists_;
  int quoteLevel_ = 0;
  bool itemPending_ = false;
  std::optional<bool> itemChecked_;
  int image_ = 0;
  QString alt_;
  bool placeholderAdded_ = false;
  // The tables a table is built as, per group of its columns, and the last of them.
  std::vector<std::vector<QTextTable*>> groups_;
  QTextTable* table_ = nullptr;
  int rowsPerPiece_ = 1;
  int columns_ = 0;
  // The longest text of each column so far (bounded), and where the cell being read starts.
  std::vector<qreal> longest_;
  int cellStart_ = 0;
  std::vector<char> alignments_;
  int row_ = -1;
  int column_ = -1;
  bool headerRow_ = false;
  int skipCell_ = 0;
  int lines_ = 0;
};

}  // namespace

void throwIfOutsideMarkdownAbandoned(const std::atomic<bool>* abandoned) {
  if (abandoned != nullptr && abandoned->load(std::memory_order_relaxed)) throw OutsideMarkdownAbandoned();
}

QString outsideListNumber(const QTextBlock& block) { return block.blockFormat().stringProperty(kOutsideListNumberProperty); }

void drawOutsideListNumbers(QPainter& painter, const QTextDocument& document, const QRectF& clip, const QPalette& palette) {
  const QAbstractTextDocumentLayout* layout = document.documentLayout();
  const int from = layout->hitTest(clip.topLeft(), Qt::FuzzyHit);
  if (from < 0) return;
  for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (!block.isVisible() || lines == nullptr || lines->lineCount() == 0) continue;
    const QRectF bounds = layout->blockBoundingRect(block);
    if (bounds.top() > clip.bottom()) break;
    const QString number = outsideListNumber(block);
    if (number.isEmpty() || bounds.bottom() < clip.top()) continue;
    // As Qt places a list's number (QTextDocumentLayout's list items).
    const QTextCharFormat chars = block.charFormat();
    const QFont font(chars.font(), painter.device());
    const QFontMetrics metrics(font);
    const Qt::LayoutDirection direction = block.textDirection();
    const QRectF first = lines->lineAt(0).naturalTextRect();
    // The block's rectangle starts where its layout is placed.
    QPointF at = bounds.topLeft().toPoint() + first.topLeft().toPoint();
    if (direction == Qt::RightToLeft) at.rx() += first.width();
    const qreal space = metrics.horizontalAdvance(u' ');
    const qreal x = direction == Qt::RightToLeft ? at.x() + space : at.x() - space - metrics.horizontalAdvance(number);
    QTextLayout shown(number, font, painter.device());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    shown.setTextOption(option);
    shown.beginLayout();
    if (QTextLine line = shown.createLine(); line.isValid()) line.setLeadingIncluded(true);
    shown.endLayout();
    painter.save();
    const QBrush foreground = chars.foreground();
    painter.setPen(QPen(foreground.style() == Qt::NoBrush ? palette.text() : foreground, 0));
    shown.draw(&painter, QPointF(x, at.y()));
    painter.restore();
  }
}

const QUrl& outsideImagePlaceholderName() {
  static const QUrl name(QStringLiteral("corvane-inert:image"));
  return name;
}

void buildOutsideMarkdown(QTextDocument& document, QByteArrayView tree, const core::reader::MarkdownTreeBounds& bounds,
                          const std::atomic<bool>* abandoned) {
  // Checked whole before anything is built: what a reader sends is outside data.
  core::reader::checkMarkdownTree(tree, bounds);
  Builder builder(document, abandoned);
  builder.check();
  // One edit for the whole build: outside an edit each insertion places its cursor in a laid-out
  // line, which costs the block's length.
  QTextCursor edit(&document);
  edit.beginEditBlock();
  const std::unique_ptr<QTextCursor, void (*)(QTextCursor*)> ended(&edit, [](QTextCursor* c) { c->endEditBlock(); });
  core::reader::MarkdownTreeReader walk(tree, bounds);
  int events = 0;
  for (MarkdownEvent event; walk.next(event);) {
    if (event.enter) {
      builder.enter(event);
    } else {
      builder.exit(event.node);
    }
    if (++events % kEventsPerCheck == 0) builder.check();
  }
}

}  // namespace core::widgets
