#include "core/widgets/outside_markdown_tree.h"

#include "core/widgets/outside_markdown.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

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
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace core::widgets {

namespace {

// Qt's own Markdown reader indents a quote level by this much, on both sides.
constexpr int kQuoteIndent = 40;
// Events between two looks at the abandon flag: a look costs an atomic load.
constexpr int kEventsPerCheck = 4096;

struct ParserDeleter {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterDeleter {
  void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

// CommonMark without raw HTML rendering (no CMARK_OPT_UNSAFE: raw HTML stays nodes of its literal
// text here), with GitHub's extensions. Source positions tell a bullet list's marker.
std::unique_ptr<cmark_node, NodeDeleter> parse(const QByteArray& utf8) {
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_SOURCEPOS));
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
  }
  cmark_parser_feed(parser.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
  return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

QString literalOf(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal == nullptr ? QString() : QString::fromUtf8(literal);
}

bool isType(cmark_node* node, const char* name) { return std::strcmp(cmark_node_get_type_string(node), name) == 0; }

// Where each line of the source starts, for the marker a list item begins with: lines end at
// "\n", "\r\n" or "\r", as CommonMark's do.
std::vector<qsizetype> lineStartsOf(const QByteArray& utf8) {
  std::vector<qsizetype> starts{0};
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    if (utf8[i] == '\n' || utf8[i] == '\r') starts.push_back(i + 1);
  }
  return starts;
}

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
  Builder(QTextDocument& document, const QByteArray& utf8, const std::atomic<bool>* abandoned)
      : document_(document), cursor_(&document), utf8_(utf8), abandoned_(abandoned) {
    cursor_.movePosition(QTextCursor::End);
    reuseBlock_ = document.isEmpty();
    const int points = document.defaultFont().pointSize();
    paragraphMargin_ = points > 0 ? points * 2 / 3 : 6;
    mono_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    link_ = QPalette().link();
    formats_.emplace_back();
  }

  void enter(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    if (image_ > 0) {
      // Inside an image only its alt text counts.
      if (type == CMARK_NODE_IMAGE) ++image_;
      if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE) alt_ += literalOf(node);
      if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) alt_ += QLatin1Char(' ');
      return;
    }
    if (skipCell_ > 0) {
      if (isType(node, "table_cell")) ++skipCell_;
      return;
    }
    switch (type) {
      case CMARK_NODE_BLOCK_QUOTE:
        ++quoteLevel_;
        return;
      case CMARK_NODE_LIST:
        enterList(node);
        return;
      case CMARK_NODE_ITEM:
        itemPending_ = true;
        itemChecked_.reset();
        if (isType(node, "tasklist")) itemChecked_ = cmark_gfm_extensions_get_tasklist_item_checked(node);
        return;
      case CMARK_NODE_PARAGRAPH:
        startBlock(paragraphFormat(), {});
        return;
      case CMARK_NODE_HEADING: {
        const int level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
        QTextBlockFormat block = quoted(QTextBlockFormat());
        block.setHeadingLevel(level);
        QTextCharFormat heading;
        heading.setProperty(QTextFormat::FontSizeAdjustment, 4 - level);
        heading.setFontWeight(QFont::Bold);
        startBlock(block, heading);
        formats_.push_back(heading);
        return;
      }
      case CMARK_NODE_CODE_BLOCK:
        codeBlock(node);
        return;
      case CMARK_NODE_HTML_BLOCK: {
        // As the text it is, its lines joined as a paragraph's are.
        QString text = literalOf(node);
        while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        startBlock(paragraphFormat(), {});
        cursor_.insertText(text, formats_.back());
        return;
      }
      case CMARK_NODE_THEMATIC_BREAK: {
        QTextBlockFormat rule = quoted(QTextBlockFormat());
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, 1);
        startBlock(rule, {});
        return;
      }
      case CMARK_NODE_TEXT:
      case CMARK_NODE_HTML_INLINE:
        cursor_.insertText(literalOf(node), formats_.back());
        return;
      case CMARK_NODE_SOFTBREAK:
        cursor_.insertText(QStringLiteral(" "), formats_.back());
        return;
      case CMARK_NODE_LINEBREAK:
        cursor_.insertText(QString(QChar::LineSeparator), formats_.back());
        return;
      case CMARK_NODE_CODE: {
        // The whole fixed font, as Qt's reader sets it: code is set apart from emphasis around it.
        QTextCharFormat code = formats_.back();
        code.setFont(mono_);
        code.setFontFixedPitch(true);
        cursor_.insertText(literalOf(node), code);
        return;
      }
      case CMARK_NODE_EMPH:
        pushFormat([](QTextCharFormat& f) { f.setFontItalic(true); });
        return;
      case CMARK_NODE_STRONG:
        pushFormat([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
        return;
      case CMARK_NODE_LINK: {
        const QString href = QString::fromUtf8(cmark_node_get_url(node));
        pushFormat([&](QTextCharFormat& f) {
          f.setAnchor(true);
          f.setAnchorHref(href);
          f.setForeground(link_);
        });
        return;
      }
      case CMARK_NODE_IMAGE:
        image_ = 1;
        alt_.clear();
        return;
      default:
        break;
    }
    // The extensions' nodes, known by name: their types are numbers the extensions pick at run time.
    if (isType(node, "strikethrough")) {
      pushFormat([](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    } else if (isType(node, "table")) {
      enterTable(node);
    } else if (isType(node, "table_row") || isType(node, "table_header")) {
      ++row_;
      column_ = -1;
      headerRow_ = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
    } else if (isType(node, "table_cell")) {
      enterCell();
    }
  }

  void exit(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    if (image_ > 0) {
      if (type == CMARK_NODE_IMAGE && --image_ == 0) insertImage();
      return;
    }
    if (skipCell_ > 0) {
      if (isType(node, "table_cell")) --skipCell_;
      return;
    }
    switch (type) {
      case CMARK_NODE_BLOCK_QUOTE:
        --quoteLevel_;
        return;
      case CMARK_NODE_LIST:
        lists_.pop_back();
        return;
      case CMARK_NODE_ITEM:
        // An item without a block of its own (an empty "-") is an empty item.
        if (itemPending_) startBlock(paragraphFormat(), {});
        itemPending_ = false;
        return;
      case CMARK_NODE_HEADING:
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG:
      case CMARK_NODE_LINK:
        formats_.pop_back();
        return;
      default:
        break;
    }
    if (isType(node, "strikethrough") || isType(node, "table_cell")) {
      formats_.pop_back();
    } else if (isType(node, "table") && table_ != nullptr) {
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

  void enterList(cmark_node* node) {
    QTextListFormat format;
    format.setIndent(static_cast<int>(lists_.size()) + 1);
    if (cmark_node_get_list_type(node) == CMARK_ORDERED_LIST) {
      format.setStyle(QTextListFormat::ListDecimal);
      // Qt 6.4's lists count from one: a list's own start is not kept, as Qt's reader keeps none.
      format.setNumberSuffix(cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? QStringLiteral(")") : QStringLiteral("."));
    } else {
      // Qt's reader draws "*" as a circle, "+" as a square and "-" as a disc.
      switch (markerOf(node)) {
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

  char markerOf(cmark_node* node) {
    if (lineStarts_.empty()) lineStarts_ = lineStartsOf(utf8_);
    const int line = cmark_node_get_start_line(node);
    const int column = cmark_node_get_start_column(node);
    if (line < 1 || column < 1 || static_cast<size_t>(line) > lineStarts_.size()) return '-';
    const qsizetype at = lineStarts_[static_cast<size_t>(line) - 1] + column - 1;
    return at < utf8_.size() ? utf8_[at] : '-';
  }

  void codeBlock(cmark_node* node) {
    QTextBlockFormat block = quoted(QTextBlockFormat());
    block.setNonBreakableLines(true);
    const char* info = cmark_node_get_fence_info(node);
    block.setProperty(QTextFormat::BlockCodeLanguage, info == nullptr ? QString() : QString::fromUtf8(info));
    int length = 0;
    int offset = 0;
    char fence = 0;
    if (cmark_node_get_fenced(node, &length, &offset, &fence) != 0 && fence != 0) {
      block.setProperty(QTextFormat::BlockCodeFence, QString(QLatin1Char(fence)));
    }
    QTextCharFormat code;
    code.setFont(mono_);
    QString text = literalOf(node);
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

  void enterTable(cmark_node* node) {
    int rows = 0;
    for (cmark_node* row = cmark_node_first_child(node); row != nullptr; row = cmark_node_next(row)) ++rows;
    columns_ = std::max<int>(1, cmark_gfm_extensions_get_table_columns(node));
    alignments_.assign(static_cast<size_t>(columns_), 0);
    if (const uint8_t* aligned = cmark_gfm_extensions_get_table_alignments(node)) {
      for (int c = 0; c < columns_; ++c) alignments_[static_cast<size_t>(c)] = static_cast<char>(aligned[c]);
    }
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
  const QByteArray& utf8_;
  const std::atomic<bool>* abandoned_;
  std::vector<qsizetype> lineStarts_;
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

void buildOutsideMarkdown(QTextDocument& document, QStringView markdown, const std::atomic<bool>* abandoned) {
  const QByteArray utf8 = markdown.toUtf8();
  const auto root = parse(utf8);
  Builder builder(document, utf8, abandoned);
  builder.check();
  // One edit for the whole build: outside an edit each insertion places its cursor in a laid-out
  // line, which costs the block's length.
  QTextCursor edit(&document);
  edit.beginEditBlock();
  const std::unique_ptr<QTextCursor, void (*)(QTextCursor*)> ended(&edit, [](QTextCursor* c) { c->endEditBlock(); });
  std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root.get()));
  int events = 0;
  for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    if (event == CMARK_EVENT_ENTER) {
      builder.enter(node);
    } else {
      builder.exit(node);
    }
    if (++events % kEventsPerCheck == 0) builder.check();
  }
}

}  // namespace core::widgets
