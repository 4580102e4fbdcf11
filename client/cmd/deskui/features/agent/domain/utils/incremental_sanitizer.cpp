/*
 * Sanitises a growing text by passing the added part through three stages in a row: DSML blocks,
 * XML tool-call blocks, then fences. Each stage gives out what later text cannot change and holds
 * the rest in pending_. Settled output collects in kept_, while the held remainder is worked out
 * afresh on each call. The stage order must match MessageSanitizer::visibleContent, or the two
 * results differ.
 */
#include "features/agent/domain/utils/incremental_sanitizer.h"

#include "core/utils/text_rules.h"
#include "features/agent/domain/utils/message_sanitizer.h"

#include <algorithm>

namespace features::agent {
namespace {

const QString& fenceMark() {
  static const QString mark = QStringLiteral("```");
  return mark;
}

// The longest end of text that begins token without being all of it.
qsizetype heldStartOf(const QString& text, const QString& token) {
  // Starts one short of the token, since a whole token is found by indexOf. With "<tool_calls>", a
  // text ending in "ab<tool" gives 5.
  for (qsizetype h = std::min(token.size() - 1, text.size()); h > 0; --h) {
    if (QStringView(text).right(h) == QStringView(token).left(h)) return h;
  }
  return 0;
}

}  // namespace

QString IncrementalMessageSanitizer::BlockRemover::feed(QStringView more) {
  pending_ += more;
  QString out;
  for (;;) {
    if (pending_.startsWith(opener_)) {
      // Only the new text can hold the closing tag (or its tail).
      const qsizetype from = std::max(opener_.size(), closerSearchedTo_ - closer_.size() + 1);
      const qsizetype close = pending_.indexOf(closer_, from);
      if (close < 0) {
        closerSearchedTo_ = pending_.size();
        return out;
      }
      // The search position was an offset into the text just removed, so it starts again from
      // zero.
      pending_.remove(0, close + closer_.size());
      closerSearchedTo_ = 0;
      continue;
    }
    const qsizetype open = pending_.indexOf(opener_);
    // Without an opener, all but a possible start of one is given out. With one, the text before
    // it goes and the next round looks for its closing tag.
    const qsizetype give = open >= 0 ? open : pending_.size() - heldStartOf(pending_, opener_);
    out += QStringView(pending_).left(give);
    pending_.remove(0, give);
    closerSearchedTo_ = 0;
    if (open < 0) return out;
  }
}

// The tags stay, so the remover can be used again at once.
void IncrementalMessageSanitizer::BlockRemover::reset() {
  pending_.clear();
  closerSearchedTo_ = 0;
}

QString IncrementalMessageSanitizer::FenceFilter::feed(QStringView more) {
  pending_ += more;
  QString out;
  for (;;) {
    if (pending_.startsWith(fenceMark())) {
      // As the batch pattern: the opening line runs to the first line break, the block to the
      // next three backticks after it.
      if (newlineAt_ < 0) {
        // Starts behind the three opening backticks, or where the last search ended, so a long
        // opening line is not read again.
        newlineAt_ = pending_.indexOf(QLatin1Char('\n'), std::max<qsizetype>(3, searchedTo_));
        if (newlineAt_ < 0) {
          searchedTo_ = pending_.size();
          return out;
        }
        searchedTo_ = newlineAt_ + 1;
      }
      // Steps back two characters because closing backticks may arrive split over two calls. The
      // lower bound keeps backticks on the opening line from closing the block.
      const qsizetype close = pending_.indexOf(fenceMark(), std::max(newlineAt_ + 1, searchedTo_ - 2));
      if (close < 0) {
        searchedTo_ = pending_.size();
        return out;
      }
      const QString block = pending_.left(close + 3);
      if (!MessageSanitizer::isAnalysisFence(block)) out += block;
      pending_.remove(0, close + 3);
      newlineAt_ = -1;
      searchedTo_ = 0;
      continue;
    }
    const qsizetype open = pending_.indexOf(fenceMark());
    qsizetype give = open;
    if (open < 0) {
      // One or two backticks at the end may become a fence with the next piece. Three cannot occur
      // here, as indexOf would have found them.
      qsizetype ticks = 0;
      while (ticks < 2 && ticks < pending_.size() && pending_.at(pending_.size() - 1 - ticks) == QLatin1Char('`')) {
        ++ticks;
      }
      give = pending_.size() - ticks;
    }
    out += QStringView(pending_).left(give);
    pending_.remove(0, give);
    newlineAt_ = -1;
    searchedTo_ = 0;
    if (open < 0) return out;
  }
}

void IncrementalMessageSanitizer::FenceFilter::reset() {
  pending_.clear();
  newlineAt_ = -1;
  searchedTo_ = 0;
}

void IncrementalMessageSanitizer::reset() {
  fed_ = 0;
  dsml_.reset();
  xml_.reset();
  fences_.reset();
  kept_.clear();
}

QString IncrementalMessageSanitizer::visibleContent(QStringView text) {
  if (text.size() < fed_) return MessageSanitizer::visibleContent(text.toString());
  if (text.size() > fed_) {
    // DSML goes first: removing its block can join the halves of an XML tag, which the next stage
    // must then see whole.
    const QString fromTags = dsml_.feed(text.mid(fed_));
    kept_ += fences_.feed(xml_.feed(fromTags));
    fed_ = text.size();
  }
  // What is still open goes through copies of the stages, so that later text continues from the
  // committed state.
  QString tail;
  if (dsml_.pending().isEmpty() && xml_.pending().isEmpty()) {
    tail = fences_.pending();
  } else {
    BlockRemover xml = xml_;
    FenceFilter fences = fences_;
    // No more text is assumed here: what a stage still holds is passed on as ordinary text, as the
    // batch patterns leave unclosed blocks in place.
    const QString rest = xml.feed(dsml_.pending()) + xml.pending();
    tail = fences.feed(rest) + fences.pending();
  }
  // Judged again on each call, since one more character can complete a JSON payload or stop the
  // text from being one.
  const QString trimmed = core::utils::trimmed(kept_ + tail);
  if (trimmed.isEmpty() || MessageSanitizer::looksLikeAnalysisPayload(trimmed)) return {};
  return trimmed;
}

}  // namespace features::agent
