#pragma once

// MessageSanitizer::visibleContent for a text that only grows (an answer while it streams or
// while a run is replayed): each call reads only what was added since the last one, plus
// whatever is still open at the end (a tool-call block or a fence that has not closed). The
// result is always the one visibleContent gives for the whole text.

#include <QString>
#include <QStringView>

#include <utility>

namespace features::agent {

class IncrementalMessageSanitizer final {
 public:
  // text must extend the text of the previous call; a shorter one is sanitised whole (and the
  // state kept for the longer text).
  [[nodiscard]] QString visibleContent(QStringView text);
  void reset();

  // Removes each block from an opening to the next closing tag, as one pass of the batch form.
  class BlockRemover final {
   public:
    BlockRemover(QString opener, QString closer) : opener_(std::move(opener)), closer_(std::move(closer)) {}
    // Takes more text; answers the output that no later text can change.
    [[nodiscard]] QString feed(QStringView more);
    // Taken but not given out: an open block, or a possible start of one, onwards. Holds no
    // complete block, so it passes the batch form unchanged.
    [[nodiscard]] const QString& pending() const { return pending_; }
    void reset();

   private:
    QString opener_;
    QString closer_;
    QString pending_;
    qsizetype closerSearchedTo_ = 0;
  };

  // Drops fenced blocks that hold an analysis tool's result, as the batch form does.
  class FenceFilter final {
   public:
    [[nodiscard]] QString feed(QStringView more);
    [[nodiscard]] const QString& pending() const { return pending_; }
    void reset();

   private:
    QString pending_;
    qsizetype newlineAt_ = -1;
    qsizetype searchedTo_ = 0;
  };

 private:
  qsizetype fed_ = 0;
  BlockRemover dsml_{QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>"),
                     QStringLiteral("</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>")};
  BlockRemover xml_{QStringLiteral("<tool_calls>"), QStringLiteral("</tool_calls>")};
  FenceFilter fences_;
  QString kept_;
};

}  // namespace features::agent
