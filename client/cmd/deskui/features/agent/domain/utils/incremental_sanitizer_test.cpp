/*
 * Compares the incremental sanitiser with the batch one, which serves as the reference. Growing
 * prefixes of a text go to a single incremental instance, and after each the result must equal
 * that of a fresh batch call. Hand-picked answers are fed one character at a time, random ones in
 * pieces of up to nine characters. A last test covers a text that gets shorter between calls.
 */
#include "features/agent/domain/utils/incremental_sanitizer.h"

#include "features/agent/domain/utils/message_sanitizer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

namespace features::agent {
namespace {

// Every prefix of a growing answer, fed piece by piece, reads as the whole prefix does.
void expectSameAsBatch(const QString& text, const std::vector<qsizetype>& cuts) {
  // One instance lives through all cuts, so they must ascend; a fresh one per cut would never test
  // the kept state.
  IncrementalMessageSanitizer incremental;
  for (const qsizetype cut : cuts) {
    const QStringView prefix = QStringView(text).left(cut);
    ASSERT_EQ(incremental.visibleContent(prefix), MessageSanitizer::visibleContent(prefix.toString()))
        << "after " << cut << " of " << text.size() << " characters of: " << text.toStdString();
  }
}

std::vector<qsizetype> everyCharacter(const QString& text) {
  std::vector<qsizetype> cuts;
  // Includes 0 and the full length, so the empty text and the complete answer are compared too.
  for (qsizetype i = 0; i <= text.size(); ++i) cuts.push_back(i);
  return cuts;
}

TEST(IncrementalMessageSanitizer, GrowingAnswersReadAsTheirWholeText) {
  const QString dsmlOpen = QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>");
  const QString dsmlClose = QStringLiteral("</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>");
  const QStringList answers = {
      "Plain prose that only grows.\nSecond line.",
      "Before <tool_calls>[{\"name\":\"x\"}]</tool_calls> after <tool_calls>open to the end",
      dsmlOpen + "a <tool_calls> inside " + dsmlClose + " then </tool_calls> stray",
      // A tag split by a removed block joins only in the batch order: both forms agree.
      "<tool_" + dsmlOpen + "x" + dsmlClose + "calls>gone</tool_calls>kept",
      "Result:\n```json\n{\"entities\": [], \"relations\": []}\n```\nDone.\n```\nopen fence",
      "````\nfour ticks```and `` two ` one\n```\n```",
      "```{\"entities\":1,\"relations\":2}``` one-line\n```py\n<tool_calls>x</tool_calls>\n```",
      "{\"tool\": \"graph_neighbors\", \"x\": 1}",
      "  [ {\"tokens\": 1, \"terms\": 2} ]  \n",
  };
  for (const QString& answer : answers) expectSameAsBatch(answer, everyCharacter(answer));
}

TEST(IncrementalMessageSanitizer, RandomAnswersInRandomPieces) {
  // Holds whole tags as well as halves such as "<tool_" and "calls>", so that random joins build
  // split, nested and unclosed blocks.
  const QStringList tokens = {"word ", "\n", "\n\n", "`", "```", "```json\n", "<tool_calls>", "</tool_calls>",
                              "<tool_", "calls>", QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>"),
                              QStringLiteral("</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>"), "{\"entities\": [],",
                              " \"relations\": []}", "[", "]", "{", "}", " ", "\u3000"};
  // The fixed seed gives the same texts and cuts on every run, so a failure can be repeated.
  std::mt19937 random(42);
  for (int round = 0; round < 300; ++round) {
    QString text;
    const int length = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += tokens[static_cast<int>(random() % tokens.size())];
    std::vector<qsizetype> cuts;
    // Steps of 1 to 9 stop before the end; the full length is then added once.
    for (qsizetype at = 0; at < text.size(); at += 1 + static_cast<qsizetype>(random() % 9)) cuts.push_back(at);
    cuts.push_back(text.size());
    expectSameAsBatch(text, cuts);
  }
}

TEST(IncrementalMessageSanitizer, AShorterTextIsReadWholeAndTheStateKept) {
  IncrementalMessageSanitizer incremental;
  const QString text = "Answer <tool_calls>x</tool_calls> continues";
  // The spaces on both sides of the removed block stay, hence two in a row.
  EXPECT_EQ(incremental.visibleContent(text), "Answer  continues");
  EXPECT_EQ(incremental.visibleContent(QStringView(text).left(6)), "Answer");
  // Continues from the full text and not from the six characters read in between: only " on" is
  // new to the stages.
  EXPECT_EQ(incremental.visibleContent(text + " on"), "Answer  continues on");
  incremental.reset();
  EXPECT_EQ(incremental.visibleContent(u"Other"), "Other");
}

}  // namespace
}  // namespace features::agent
