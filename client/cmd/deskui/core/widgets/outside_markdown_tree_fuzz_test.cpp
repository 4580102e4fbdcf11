// App's side of the Markdown reader's answer under a bounded fuzz run in every test pass: a reader
// whose parse was subverted can send any bytes as its tree, and App checks them, builds the
// document, cuts it into the pieces and pages the views take, and lays out and paints those as the
// views do. A crash, a sanitizer's report or a failure other than the malformed tree's ends it.

#include "core/reader/markdown_read.h"
#include "core/reader/markdown_tree.h"
#include "core/widgets/outside_markdown.h"
#include "core/widgets/outside_markdown_pieces.h"
#include "core/widgets/outside_markdown_tree.h"
#include "testing/fuzz_harness.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::widgets {
namespace {

using core::reader::MarkdownNode;
using corvane_testing::FuzzOptions;
using corvane_testing::FuzzRandom;

const std::filesystem::path kCorpus(CORVANE_FUZZ_CORPUS_DIR);

// Far under App's own bounds, so that a tree of a few kilobytes that states a table of thousands
// of cells is refused or built within a moment; the checks are the same for every bound.
constexpr core::reader::MarkdownTreeBounds kBounds{4000, 600};

// Where each event of a tree ends, read as leniently as a mutation needs: a tag and the fields
// its kind has, without any check of order or counts. Stops at the first event that does not read.
std::vector<size_t> eventEnds(const std::string& tree) {
  std::vector<size_t> ends;
  size_t at = 0;
  const auto varint = [&]() -> bool {
    for (int shift = 0; at < tree.size() && shift < 64; shift += 7) {
      if ((static_cast<unsigned char>(tree[at++]) & 0x80) == 0) return true;
    }
    return false;
  };
  const auto bytes = [&]() -> bool {
    const size_t start = at;
    quint64 length = 0;
    for (int shift = 0; at < tree.size() && shift < 64; shift += 7) {
      const auto byte = static_cast<unsigned char>(tree[at++]);
      length |= quint64(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) {
        if (length > tree.size() - at) return false;
        at += length;
        return true;
      }
    }
    at = start;
    return false;
  };
  while (at < tree.size()) {
    const auto tag = static_cast<MarkdownNode>(static_cast<unsigned char>(tree[at++]));
    bool whole = true;
    switch (tag) {
      case MarkdownNode::list:
        at += 2;
        break;
      case MarkdownNode::item:
      case MarkdownNode::heading:
      case MarkdownNode::tableRow:
        at += 1;
        break;
      case MarkdownNode::table:
        whole = varint() && varint() && bytes();
        break;
      case MarkdownNode::codeBlock:
        whole = bytes() && ++at && bytes();
        break;
      case MarkdownNode::link:
      case MarkdownNode::htmlBlock:
      case MarkdownNode::text:
      case MarkdownNode::code:
      case MarkdownNode::htmlInline:
        whole = bytes();
        break;
      default:
        break;
    }
    if (!whole || at > tree.size()) break;
    ends.push_back(at);
  }
  return ends;
}

// Moves, copies, drops or closes whole events, or states another count for a table: the shapes a
// hostile reader could send (a cell before its row, a row past its table, a table of no rows).
std::string mutateTree(const std::string& input, FuzzRandom& random) {
  const std::vector<size_t> ends = eventEnds(input);
  if (ends.empty()) return input;
  std::vector<std::string> events;
  for (size_t i = 0, from = 0; i < ends.size(); from = ends[i++]) events.push_back(input.substr(from, ends[i] - from));
  const std::string rest = input.substr(ends.back());
  const size_t a = random.below(events.size());
  const size_t b = random.below(events.size());
  switch (random.below(6)) {
    case 0:
      std::swap(events[a], events[b]);
      break;
    case 1:
      events.insert(events.begin() + static_cast<std::ptrdiff_t>(b), events[a]);
      break;
    case 2:
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(a));
      break;
    case 3:
      events.insert(events.begin() + static_cast<std::ptrdiff_t>(a), std::string(1, '\0'));
      break;
    case 4: {
      // A table stating rows and columns at their edges (none, one, many), with none, one or two
      // rows of its own, closed.
      static const unsigned char counts[] = {0, 1, 2, 40, 41, 0x7f};
      std::string table(1, static_cast<char>(MarkdownNode::table));
      const auto columns = counts[random.below(std::size(counts))];
      table += static_cast<char>(columns);
      table += static_cast<char>(counts[random.below(std::size(counts))]);
      table += static_cast<char>(columns);
      table += std::string(columns, 'l');
      for (size_t rows = random.below(3); rows > 0; --rows) table += std::string{static_cast<char>(MarkdownNode::tableRow), 0, 0};
      events.insert(events.begin() + static_cast<std::ptrdiff_t>(a), table + std::string(1, '\0'));
      break;
    }
    default: {
      // A row or a cell, closed, where it may not stand.
      const char row[] = {static_cast<char>(MarkdownNode::tableRow), 0, 0};
      const char cell[] = {static_cast<char>(MarkdownNode::tableCell), 0};
      events.insert(events.begin() + static_cast<std::ptrdiff_t>(a),
                    random.oneIn(2) ? std::string(row, 3) : std::string(cell, 2));
      break;
    }
  }
  std::string out;
  for (const std::string& event : events) out += event;
  return out + rest;
}

// Lays out and paints every document as a view does, at a narrow width.
void layOutAndPaint(QTextDocument& document, QImage& frame) {
  document.setTextWidth(280);
  const QSizeF size = document.size();
  EXPECT_GE(size.height(), 0);
  QPainter painter(&frame);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(0, 0, frame.width(), frame.height());
  document.documentLayout()->draw(&painter, context);
  drawOutsideListNumbers(painter, document, context.clip, context.palette);
}

TEST(OutsideMarkdownTreeFuzz, AppTakesAnyTreeAReaderSends) {
  QImage frame(300, 200, QImage::Format_ARGB32_Premultiplied);
  corvane_testing::runFuzz(
      FuzzOptions{.name = "markdown_tree",
                  .corpus = kCorpus / "markdown_tree",
                  // A leave, each node's tag, a table's counts, a heading's levels, a task box.
                  .dictionary = {std::string(1, '\0'), "\x01", "\x02", "\x03", "\x04", "\x05\x01", "\x05\x07", "\x06",
                                 "\x07", "\x08\x01x", "\x09", "\x0a", "\x0b\x02\x01\x02lr", "\x0b\x01\x00\x01c",
                                 "\x0c\x01", "\x0c\x00", "\x0d", "\x0e\x00`\x02a\n", "\x0f\x01<", "\x10",
                                 "\x11\x01a", "\x12", "\x13", "\x14\x01c", "\x15\x01<", "\x03\x02", "\x80\x80\x01"},
                  .maxSize = 4096,
                  .structure = mutateTree},
      [&](std::string_view input) {
        const QByteArrayView tree(input.data(), static_cast<qsizetype>(input.size()));
        InertTextDocument document;
        try {
          buildOutsideMarkdown(document, tree, kBounds);
        } catch (const core::reader::MalformedMarkdownTree& malformed) {
          // Refused before anything is built.
          EXPECT_TRUE(document.isEmpty()) << malformed.what();
          corvane_testing::fuzzFeature(malformed.what());
          return;
        }
        corvane_testing::fuzzFeature("built", static_cast<std::uint64_t>(document.blockCount()));
        // The browser's path: the pieces put into a shown document a few at a time.
        auto read = std::unique_ptr<InertTextDocument>(document.clone());
        auto pieces = cutOutsideMarkdown(*read);
        const QString cut = read->toPlainText();
        corvane_testing::fuzzFeature("pieces", pieces.size());
        InertTextDocument shown;
        std::vector<ShownPiece> shownPieces;
        OutsideMarkdownAssembly assembly;
        (void)assembly.start(shown, shownPieces, std::move(read), std::move(pieces));
        while (assembly.running()) (void)assembly.step(OutsideMarkdownBrowser::kCharsPerStep);
        EXPECT_EQ(shown.toPlainText(), cut);
        layOutAndPaint(shown, frame);
        // The chat's path: the document in pages, each laid out on its own.
        auto pages = outsideMarkdownPages(std::unique_ptr<InertTextDocument>(document.clone()), kBlockCharsAtOnce);
        corvane_testing::fuzzFeature("pages", pages.size());
        for (OutsideMarkdownPage& page : pages) layOutAndPaint(*page.document, frame);
      });
}

}  // namespace
}  // namespace core::widgets
