/*
 * Builds a fixed conversation of five questions and five replies, each reply in a different state:
 * researched with sources, carrying file changes, failed, cancelled and still streaming. The
 * language flag switches the prose only; ids, paths, diffs and numbers are the same in both
 * languages. Messages are created without a timestamp, so the result does not depend on the clock.
 * The small helpers make plain turns, and demoThread() then fills in the fields that set each
 * reply apart.
 */
#include "features/agent/workbench/presentation/conversation/testing/demo_thread.h"

namespace features::agent::conversation::testing {
namespace {

ChatMessage user(const QString& id, const QString& content) { return ChatMessage::userTurn(id, content, QDateTime()); }

// Starts from the placeholder of an unfinished reply and marks it as finished. The failed,
// cancelled and streaming turns below call copyWith() again on the result to replace that status.
ChatMessage reply(const QString& id, const QString& content) {
  return ChatMessage::assistantPlaceholder(id, QDateTime())
      .copyWith({.content = content, .isStreaming = false, .status = MessageStatus::completed});
}

// Repeats one character over 32 bytes, so different letters give different ids that stay the same
// from run to run.
P2PRouteId route(char fill) { return P2PRouteId{1, 1, QByteArray(32, fill)}; }

}  // namespace

QList<ChatMessage> demoThread(bool english) {
  // Both variants go through fromUtf8() because the English text also has non-ASCII characters,
  // such as the arrow in the measured times.
  const auto pick = [english](const char* en, const char* zh) { return QString::fromUtf8(english ? en : zh); };
  QList<ChatMessage> thread;
  thread.append(user(QStringLiteral("u1"), pick("How do we cut the cold start of the indexer?", "如何缩短索引服务的冷启动时间？")));

  // One text covers a heading, bold, inline code, a numbered list, a fenced code block, a quote
  // and a link. Keep both languages structurally alike, so that a layout can be compared between
  // them.
  ChatMessage researched = reply(
      QStringLiteral("a1"),
      pick("## Findings\n\nThe indexer spends **most of its start** loading the `vocab` table. Two options:\n\n"
           "1. Load the table lazily on the first query.\n2. Ship a memory-mapped snapshot.\n\n"
           "```cpp\nauto table = Vocab::mapped(path);\n```\n\n> Measured on the reference machine: 2.4 s → 0.6 s.\n\n"
           "See [the design note](https://example.com/design) for details.",
           "## 结论\n\n索引服务启动时**大部分时间**用于加载 `vocab` 表。两种做法：\n\n"
           "1. 首次查询时再延迟加载。\n2. 随包提供内存映射快照。\n\n"
           "```cpp\nauto table = Vocab::mapped(path);\n```\n\n> 在参考机器上测得：2.4 秒 → 0.6 秒。\n\n"
           "详见[设计说明](https://example.com/design)。"));
  // Has no file member, unlike the next chunk, so the pair covers a reference with an attached
  // file and one without.
  ReferenceChunk local{.title = pick("Indexer start-up profile", "索引服务启动剖析"),
                       .content = pick("Vocabulary load dominates start-up; the mmap prototype cut it to a quarter.",
                                       "词表加载占据了启动时间的大部分；内存映射原型将其缩短到四分之一。"),
                       .score = 0.856,
                       .source = QStringLiteral("perf/startup.md")};
  // The ReferenceFile is what a RAGReferenceFileAction needs to be built, so this is the chunk
  // that can lead to a download row. The two route ids use different letters to stay distinct.
  ReferenceChunk remote{.title = pick("Snapshot format v2", "快照格式 v2"),
                        .content = pick("Layout of the memory-mapped vocabulary snapshot.", "内存映射词表快照的布局。"),
                        .score = 0.71,
                        .source = QStringLiteral("peer: studio-mac"),
                        .file = ReferenceFile{.spaceId = QStringLiteral("space-1"),
                                              .knowledgeBaseRouteId = route('k'),
                                              .fileContentRouteId = route('f'),
                                              .fileName = QStringLiteral("snapshot-v2.pdf"),
                                              .providerPeerIds = {QStringLiteral("peer-7")}}};
  researched.ragResult = RAGResultInfo{{local, remote}};
  // The second hit has an address but null strings for its other two texts, so a view showing it
  // must cope with a result that has no title.
  researched.webSearchResult =
      WebSearchResult{.results = {{pick("Memory-mapped files in practice", "内存映射文件实践"), QStringLiteral("https://example.com/mmap"),
                                   pick("When mapping beats reading, with numbers.", "何时映射优于读取，附数据。")},
                                  {QString(), QStringLiteral("https://example.org/lazy-init"), QString()}},
                      .provider = QStringLiteral("WEB_SEARCH_PROVIDER_BRAVE"),
                      .tookMs = 412};
  // The total is the sum of the other two, 1840 + 412 = 2252; change them together.
  researched.usage = UsageInfo{.promptTokens = 1840, .completionTokens = 412, .totalTokens = 2252};
  researched.rating = 1;
  thread.append(researched);

  thread.append(user(QStringLiteral("u2"), pick("Go with the snapshot and write the loader.", "采用快照方案，并编写加载器。")));
  ChatMessage edited = reply(QStringLiteral("a2"), pick("I added the loader and a test; the changes wait for your review.",
                                                        "已添加加载器和测试，变更等待你审核。"));
  // The three texts describe one edit and have to agree: the old content has one line, the new one
  // two, and the hunk header "-1 +1,2" says the same, with one context line and one added line.
  FileChangeItem loader{.path = QStringLiteral("src/index/vocab_loader.cpp"),
                        .action = FileChangeAction::write,
                        .oldContent = QStringLiteral("Vocab load(path);\n"),
                        .newContent = QStringLiteral("Vocab load(path);\nVocab mapped(path);\n"),
                        .unifiedDiff = QStringLiteral("--- a/src/index/vocab_loader.cpp\n+++ b/src/index/vocab_loader.cpp\n"
                                                      "@@ -1 +1,2 @@\n Vocab load(path);\n+Vocab mapped(path);\n")};
  // Also a write, but without old content or a diff, as for a newly created file; the action value
  // alone does not distinguish it from the edit above.
  FileChangeItem test{.path = QStringLiteral("tests/vocab_loader_test.cpp"), .action = FileChangeAction::write,
                      .newContent = QStringLiteral("TEST(Vocab, Maps) {}\n")};
  // The reverse case: only old content. The enumerator ends in an underscore because delete is a
  // C++ keyword.
  FileChangeItem old{.path = QStringLiteral("src/index/legacy_cache.cpp"), .action = FileChangeAction::delete_,
                     .oldContent = QStringLiteral("// old cache\n")};
  // A move carries just the two paths and no content at all.
  FileChangeItem moved{.path = QStringLiteral("docs/notes.md"), .action = FileChangeAction::move,
                       .destination = QStringLiteral("docs/index/notes.md")};
  // totalFiles is written by hand and must match the length of changes. The diff at this level is
  // the loader's own, since the other three items have none.
  edited.fileChangeset = FileChangeset{.projectId = QStringLiteral("p1"),
                                       .changes = {loader, test, old, moved},
                                       .totalFiles = 4,
                                       .unifiedDiff = loader.unifiedDiff,
                                       .gitLog = QStringLiteral("a1b2c3d Add mapped vocabulary loader\ne4f5a6b Remove legacy cache")};
  edited.artifacts = {ArtifactInfo{.artifactId = QStringLiteral("art-1"), .title = pick("Start-up report", "启动报告"),
                                   .mimeType = QStringLiteral("text/markdown"),
                                   .absPath = QStringLiteral("/workspace/reports/startup.md")}};
  // These counts sit directly on the message, whereas the first reply carries its counts in a
  // UsageInfo, so the thread covers both places.
  edited.promptTokens = 2410;
  edited.completionTokens = 388;
  thread.append(edited);

  thread.append(user(QStringLiteral("u3"), pick("Benchmark it on the build machine.", "在构建机上跑一下基准。")));
  // The content is empty, so the failure details are all this turn has to show. The second
  // copyWith() replaces the completed status that reply() set.
  ChatMessage failed = reply(QStringLiteral("a3"), QString())
                           .copyWith({.failure = AgentFailureInfo{.code = 4001,
                                                                  .origin = AgentFailureOrigin::network,
                                                                  .recoveryAction = AgentRecoveryAction::retryRun,
                                                                  .retryable = true},
                                      .status = MessageStatus::error});
  thread.append(failed);

  thread.append(user(QStringLiteral("u4"), pick("Summarise the open risks.", "总结一下尚存的风险。")));
  // The text breaks off in mid-sentence, as a reply does when the user stops it partway.
  thread.append(reply(QStringLiteral("a4"), pick("The snapshot must match", "快照必须与"))
                    .copyWith({.cancellation = RunCancellation{RunCancellationReason::userRequested},
                               .status = MessageStatus::cancelled}));
  thread.append(user(QStringLiteral("u5"), pick("Then list them as a table.", "那就用表格列出来。")));
  // A finished table is followed by a sentence that is still being written. isStreaming has to be
  // set to true again here because reply() cleared it, and the status must change with it. This
  // turn comes last, so nothing follows the reply in progress.
  thread.append(reply(QStringLiteral("a5"), pick("| Risk | Mitigation |\n|---|---|\n| Stale snapshot | Version check |\n"
                                                 "| Disk space | Prune old snapshots |\n\nChecking the",
                                                 "| 风险 | 缓解措施 |\n|---|---|\n| 快照过期 | 版本校验 |\n| 磁盘空间 | 清理旧快照 |\n\n正在核对"))
                    .copyWith({.currentPhase = StreamPhase::llmDelta, .isStreaming = true,
                               .status = MessageStatus::streaming}));
  return thread;
}

}  // namespace features::agent::conversation::testing
