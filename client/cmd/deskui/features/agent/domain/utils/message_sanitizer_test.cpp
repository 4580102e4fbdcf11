/*
 * Covers two kinds of text cleaning: what MessageSanitizer shows of an answer, and what the
 * diagnostic export redacts. The first two tests are tables of input and expected text. The third
 * builds a small conversation under a fixed clock and compares the report's header and sections,
 * with the same redaction seen through the whole export.
 */
#include "features/agent/domain/utils/message_sanitizer.h"

#include "core/async/fake_clock.h"
#include "features/agent/domain/services/diagnostic_export.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

TEST(MessageSanitizer, VisibleContent) {
  struct Case {
    const char* name;
    QString text;
    QString visible;
  };
  const QString dsml = QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>x</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>");
  // Only the ends of the result are trimmed. Inside, a removed block leaves its surroundings
  // untouched: two spaces in "Before  after", an empty line where a fence stood.
  const std::vector<Case> cases = {
      {"empty", QString(), QString()},
      {"prose then a tool-call block", "  The answer.\n<tool_calls>\n[{\"name\": \"x\"}]\n</tool_calls>\n", "The answer."},
      {"DSML markup", QStringLiteral("Before ") + dsml + QStringLiteral(" after"), "Before  after"},
      {"a fence of two analysis keys is removed", "Result:\n```json\n{\"entities\": [], \"relations\": []}\n```\nDone.",
       "Result:\n\nDone."},
      {"one analysis key is not enough", "```json\n{\"entities\": []}\n```", "```json\n{\"entities\": []}\n```"},
      {"unless one of its values is a payload",
       "```json\n{\"entities\": {\"tool\": \"GRAPH_NEIGHBORS\"}}\n```\nok", "ok"},
      {"a reply that is a list of analysis maps",
       "[{\"tool_name\": \"extract_relations\"}, {\"tokens\": 1, \"terms\": 2}]", ""},
      {"an empty list is no payload", "[]", "[]"},
      {"a one-line fence stays", "```{\"entities\":1,\"relations\":2}```", "```{\"entities\":1,\"relations\":2}```"},
      // Naming a tool in ordinary prose does not hide the answer.
      {"prose that names an analysis tool", "Use graph_neighbors to walk the graph.",
       "Use graph_neighbors to walk the graph."},
      {"JSON that only names a tool in a string", "{\"note\": \"graph_neighbors\"}", "{\"note\": \"graph_neighbors\"}"},
      {"white space only", " \n\t", ""},
  };
  for (const auto& c : cases) {
    // The case name is printed on failure, as several texts look much alike.
    EXPECT_EQ(MessageSanitizer::visibleContent(c.text), c.visible) << c.name;
  }
}

TEST(DiagnosticText, RedactionRules) {
  struct Case {
    QString text;
    QString redacted;
  };
  // Near misses stand beside the hits: "ask-..." and "mytoken" show that a match must start at a
  // word, "sk-short" that a key needs some length. A value ends at ";" or ",", and " : " or ":" is
  // rewritten as "=". Paths keep their last part, while "/file", with a single part, is no path to
  // shorten.
  const std::vector<Case> cases = {
      {"Authorization: Bearer abc.DEF-123/=", "Authorization: Bearer <redacted>"},
      {"bearer\u3000xyz rest", "Bearer <redacted> rest"},
      {"key sk-abcdEFGH1234 end", "key <redacted-secret> end"},
      {"ask-abcdefgh12 stays", "ask-abcdefgh12 stays"},
      {"sk-short", "sk-short"},
      {"token : abc123; rest", "token=<redacted>; rest"},
      {"API_KEY=xyz,next", "API_KEY=<redacted>,next"},
      {"Password:hunter2", "Password=<redacted>"},
      {"mytoken=abc", "mytoken=abc"},
      {"see /home/user/work/report.pdf now", "see <path>/report.pdf now"},
      {"C:\\Users\\me\\run.txt", "<path>/run.txt"},
      {"/file alone", "/file alone"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(diagnosticText(c.text), c.redacted) << c.text.toStdString();
  }
}

TEST(DiagnosticExport, SectionsFollowTheOptions) {
  // Set as local time and converted to UTC, so the report's local export time is the same in any
  // time zone.
  core::async::FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 10), Qt::LocalTime).toUTC());
  // Must be declared after the clock: it is destroyed first, so the override never refers to a
  // dead clock.
  core::async::ScopedClockOverride useClock(clock);
  ChatMessage user = ChatMessage::userTurn(QStringLiteral("u1"), QStringLiteral("hi /tmp/a/b.txt"), clock.now());
  ChatMessage answer = ChatMessage::assistantPlaceholder(QStringLiteral("a1"), clock.now());
  // The phase is cleared explicitly, which the report shows as "unknown".
  answer = answer.copyWith({.content = QStringLiteral("done"), .currentPhase = std::nullopt, .promptTokens = 12,
                            .status = MessageStatus::completed, .thinkingContent = QStringLiteral("token=x")});
  // The path in the arguments checks that tool calls are redacted like the message text.
  ToolCallInfo call;
  call.name = QStringLiteral("read_file");
  call.arguments = QStringLiteral("path=/home/u/x.md");
  answer.toolCalls.append(call);

  // With no options set, the report is its header alone, and that still states that redaction is
  // on.
  const QString headerOnly = buildDiagnosticExport(std::nullopt, std::nullopt, {}, {}, QStringLiteral("p1"),
                                                   QStringLiteral("Plan"), std::nullopt);
  EXPECT_EQ(headerOnly, QStringLiteral("# AI 工作台诊断报告\n\n- 项目：Plan\n- 项目 ID：p1\n- 导出时间：2024-03-05T07:08:09.010\n"
                                       "- 敏感信息脱敏：已启用（不可关闭）\n"));

  // Default metrics and a default cost summary carry nothing to report, so asking for the
  // execution state must not leave an empty section behind.
  RunRuntimeMetricsSummary idle;
  const QString noSections = buildDiagnosticExport(RunCostSummary{}, std::nullopt, {}, {.executionState = true},
                                                   QStringLiteral("p1"), QStringLiteral("Plan"), idle);
  EXPECT_EQ(noSections, headerOnly);

  // A timing is enough to open the health section, even without metrics; the restart decision then
  // reads "unspecified".
  const QString full = buildDiagnosticExport(std::nullopt, RunExecutionTiming{.totalDurationMs = 1500}, {user, answer},
                                             {true, true, true}, QStringLiteral("p1"), QStringLiteral("Plan"),
                                             std::nullopt);
  EXPECT_TRUE(full.contains(QStringLiteral("## Run 运行时健康（宿主强类型计数）\n\n- 总耗时：1500 ms\n")));
  EXPECT_TRUE(full.contains(QStringLiteral("- 重启恢复决议：unspecified\n")));
  // Redaction reaches each part: the path in the user's text here, the token in the thinking text
  // and the path in the tool arguments below.
  EXPECT_TRUE(full.contains(QStringLiteral("\n## user · u1\n\nhi <path>/b.txt\n\n- 状态：completed\n- 阶段：unknown\n")));
  EXPECT_TRUE(full.contains(QStringLiteral("## assistant · a1\n\ndone\n\n- 状态：completed\n- 阶段：unknown\n- Provider：\n"
                                           "- Token：12\n\n### Thinking\ntoken=<redacted>\n\n### Tool · read_file\n"
                                           "- 参数：path=<path>/x.md\n- 结果：\n")));
  // The sections must join cleanly: the report ends in a line break and never has two empty lines
  // in a row.
  EXPECT_TRUE(full.endsWith(QLatin1Char('\n')));
  EXPECT_FALSE(full.contains(QStringLiteral("\n\n\n")));
}

}  // namespace
}  // namespace features::agent
