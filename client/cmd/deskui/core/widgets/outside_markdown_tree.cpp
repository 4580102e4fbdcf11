#include "core/widgets/outside_markdown_tree.h"

#include "core/widgets/outside_markdown.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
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

// Items of one bullet list object: Qt marks every item of a list for a new layout as each one joins
// it, so a list of 20,000 items took 12 s to build. Bullets draw the same in lists that follow one
// another; numbers count within one list, so a numbered list stays whole.
constexpr int kBulletItemsPerList = 64;

struct ListLevel {
  QTextListFormat format;
  QTextList* list = nullptr;
  int items = 0;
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
      case MarkdownNode::heading:
      case MarkdownNode::emphasis:
      case MarkdownNode::strong:
      case MarkdownNode::link:
      case MarkdownNode::strikethrough:
      case MarkdownNode::tableCell:
        formats_.pop_back();
        return;
      default:
        break;
    }
    if (type == MarkdownNode::table && table_ != nullptr) {
      // On after the table and the empty block Qt keeps behind a frame, which sets the table apart
      // from what follows, as in Qt's own reader.
      cursor_.setPosition(table_->lastPosition() + 1);
      reuseBlock_ = false;
      table_ = nullptr;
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
      const bool numbered = level.format.style() == QTextListFormat::ListDecimal;
      if (level.list == nullptr || (!numbered && level.items % kBulletItemsPerList == 0)) {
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
      // Qt 6.4's lists count from one: a list's own start is not kept, as Qt's reader keeps none.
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
    lists_.push_back({format, nullptr});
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

  void enterTable(const MarkdownEvent& node) {
    const int rows = node.rows;
    columns_ = std::max(1, node.columns);
    alignments_.assign(static_cast<size_t>(columns_), 0);
    for (int c = 0; c < columns_ && c < node.alignments.size(); ++c) alignments_[static_cast<size_t>(c)] = node.alignments[c];
    // After the block before it; the document's first block stays empty before a table that starts it.
    reuseBlock_ = false;
    table_ = cursor_.insertTable(std::max(1, rows), columns_, QTextTableFormat());
    row_ = -1;
  }

  void enterCell() {
    ++column_;
    if (table_ == nullptr || column_ >= columns_ || row_ >= table_->rows()) {
      skipCell_ = 1;
      return;
    }
    cursor_ = table_->cellAt(row_, column_).firstCursorPosition();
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
  QTextTable* table_ = nullptr;
  int columns_ = 0;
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

const QUrl& outsideImagePlaceholderName() {
  static const QUrl name(QStringLiteral("corvane-inert:image"));
  return name;
}

void buildOutsideMarkdown(QTextDocument& document, QByteArrayView tree, const core::reader::MarkdownTreeBounds& bounds,
                          const std::atomic<bool>* abandoned) {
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
