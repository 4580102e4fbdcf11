// The toolbar's, menu's and chat dialogs' pure rules: breakpoints, provider marks, the git line,
// speech capability summaries, the settings form's held values and checks, and the session files.

#include "features/agent/workbench/presentation/toolbar/chat_toolbar_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using D = PermissionDecision;

// The cases pin both sides of the compact boundary: 875 is compact and 876 is not. The action
// group's limit falls across the same step, from 420 to 260.
TEST(ChatToolbarRules, LayoutBreakpointsAndActionGroupLimits) {
  struct Case {
    int width;
    bool compact;
    int maxActions;
  } const cases[] = {{876, false, 420}, {875, true, 260}, {300, true, 152}, {2000, false, 520}, {500, true, 240}};
  for (const auto& c : cases) {
    EXPECT_EQ(toolbarIsCompact(c.width), c.compact) << c.width;
    EXPECT_EQ(toolbarActionGroupMaxWidth(c.width), c.maxActions) << c.width;
  }
}

TEST(ChatToolbarRules, ProviderMarksCompareThePresetExactly) {
  // Case matters: "OpenAI" ends at the same neutral mark as an empty preset, so a preset needs
  // this exact spelling to get its own icon.
  EXPECT_EQ(providerMark("openai"), (ProviderMark{"auto_awesome", ToolbarColor::primary}));
  EXPECT_EQ(providerMark("OpenAI"), (ProviderMark{"smart_toy", ToolbarColor::statusNeutral}));
  EXPECT_EQ(providerMark("ollama").color, ToolbarColor::statusWarning);
  EXPECT_EQ(providerMark("moonshot"), (ProviderMark{"nightlight_round", ToolbarColor::tertiary}));
  EXPECT_EQ(providerMark(""), (ProviderMark{"smart_toy", ToolbarColor::statusNeutral}));
}

TEST(ChatToolbarRules, GitLineByState) {
  // The branch and count slots are filled from the workspace. The dirty row has no branch, so
  // "git" takes the slot and the line reads "git · 3 changed".
  const QString dirty = "{branch} · {count} changed";
  struct Case {
    WorkspaceGitState state;
    QString branch;
    QString head;
    int changed;
    GitLine line;
  } const cases[] = {
      {WorkspaceGitState::ready, "main", "", 0, {"main", ToolbarColor::primary}},
      {WorkspaceGitState::ready, "main", "abc1234", 0, {"main · abc1234", ToolbarColor::primary}},
      {WorkspaceGitState::ready, "main", QString(40, 'f'), 0, {"main · fffffff", ToolbarColor::primary}},
      {WorkspaceGitState::dirty, "", "", 3, {"git · 3 changed", ToolbarColor::statusWarning}},
      {WorkspaceGitState::error, "main", "", 0, {"broken", ToolbarColor::error}},
      {WorkspaceGitState::unknown, "", "", 0, {"git", ToolbarColor::onSurfaceVariant}},
      {WorkspaceGitState::disabled, "dev", "abc", 0, {"dev", ToolbarColor::onSurfaceVariant}},
  };
  // A head of forty characters is cut to seven, an error shows the passed text in place of the
  // branch, and a disabled workspace shows its branch without the head.
  for (const auto& c : cases) {
    WorkspaceInfo ws{.currentBranch = c.branch, .headCommit = c.head, .changedFiles = c.changed};
    ws.gitState = c.state;
    EXPECT_EQ(workspaceGitLine(ws, dirty, "broken"), c.line) << c.line.text.toStdString();
  }
}

TEST(ChatToolbarRules, ProviderSelectionFallsBackToThePlaceholder) {
  QList<ProviderDetail> providers(2);
  providers[0].providerId = "a";
  providers[0].name = "Local";
  providers[1].providerId = "b";
  providers[1].name = "Cloud";
  providers[1].modelName = "m1";
  EXPECT_EQ(providerSelection(providers, "b").selectedIndex, 1);
  EXPECT_FALSE(providerSelection(providers, "b").placeholder);
  EXPECT_TRUE(providerSelection(providers, "gone").placeholder);
  EXPECT_TRUE(providerSelection(providers, "").placeholder);
  EXPECT_EQ(providerEntryLabel(providers[0]), "Local");
  EXPECT_EQ(providerEntryLabel(providers[1]), "Cloud (m1)");
}

TEST(ChatToolbarRules, PermissionProfileKeys) {
  // An empty reference means the standard profile, whose wire number is 2. In the last case the
  // configured id wins and the restricted value beside it leaves no trace in the key.
  EXPECT_EQ(permissionProfileRefKey({}), "built_in:2");
  EXPECT_EQ(permissionProfileRefKey({BuiltInPermissionProfile::autonomous, {}}), "built_in:3");
  EXPECT_EQ(permissionProfileRefKey({BuiltInPermissionProfile::restricted, "team"}), "configured:team");
}

TEST(ChatToolbarRules, SpeechDecisions) {
  using A = SpeechAccess;
  EXPECT_EQ(speechDecisionsOfBuiltIn(BuiltInPermissionProfile::autonomous), (SpeechDecisions{D::ask, D::allow}));
  EXPECT_EQ(speechDecisionsOfBuiltIn(BuiltInPermissionProfile::standard), (SpeechDecisions{D::ask, D::ask}));
  EXPECT_EQ(speechDecisionsOfBuiltIn(BuiltInPermissionProfile::restricted), (SpeechDecisions{D::deny, D::ask}));
  struct Case {
    const char* name;
    QList<PermissionRule> rules;
    SpeechDecisions expected;
  } const cases[] = {
      {"no rules", {}, {D::deny, D::deny}},
      {"microphone and plugin allowed",
       {{A::microphoneCapture, D::allow}, {A::pluginInvoke, D::allow}, {A::cloudSpeech, D::deny}},
       {D::allow, D::allow}},
      {"cloud allowed, microphone denied", {{A::cloudSpeech, D::allow}, {A::microphoneCapture, D::deny}}, {D::deny, D::allow}},
      {"the later rule decides", {{A::microphoneCapture, D::deny}, {A::microphoneCapture, D::allow}, {A::remoteInference, D::ask}},
       {D::ask, D::ask}},
      {"other accesses are passed over", {{A::other, D::allow}}, {D::deny, D::deny}},
  };
  // In the second row the plugin's allow outweighs the cloud's deny. In the fourth the last
  // microphone rule allows, yet the first decision is ask: remote inference is the one rule that
  // asks, and it holds the microphone back.
  for (const auto& c : cases) EXPECT_EQ(speechDecisionsFromRules(c.rules), c.expected) << c.name;
  // An unspecified decision counts for neither side.
  EXPECT_EQ(mostRestrictiveDecision({D::unspecified, D::allow}), D::allow);
  // With nothing specified the result is the neutral end of each comparison: allow for the most
  // restrictive, deny for the least. A specified decision can then replace it.
  EXPECT_EQ(mostRestrictiveDecision({D::unspecified}), D::allow);
  EXPECT_EQ(leastRestrictiveDecision({D::unspecified, D::deny}), D::deny);
  EXPECT_EQ(leastRestrictiveDecision({D::unspecified}), D::deny);
}

TEST(ChatToolbarRules, ConfiguredProfilesAreDistinctByIdInPlace) {
  const QList<ToolbarPermissionProfile> listed = {
      {"a", "First", 1, {}}, {"b", "Second", 1, {}}, {"a", "First again", 2, {}}};
  // The second "a" replaces the contents of the first but takes its place in the list. Three
  // entries become two, with revision 2 at index 0 and "b" still after it.
  const auto distinct = distinctConfiguredProfiles(listed);
  ASSERT_EQ(distinct.size(), 2);
  EXPECT_EQ(distinct[0].displayName, "First again");
  EXPECT_EQ(distinct[0].revision, 2);
  EXPECT_EQ(distinct[1].profileId, "b");
}

TEST(ChatToolbarRules, TokenLabels) {
  // Units are powers of 1024 and thousands are cut, not rounded: 100000 / 1024 is 97.66 and reads
  // "97K", and 1048575 stays at "1023K". Millions keep a fraction: 1572864 / 1048576 gives "1.5M".
  const std::pair<qint64, const char*> cases[] = {{512, "512"},       {1024, "1K"},        {4096, "4K"},
                                                  {204800, "200K"},   {1048575, "1023K"},  {1048576, "1M"},
                                                  {1572864, "1.5M"},  {100000, "97K"},     {7, "7"}};
  for (const auto& [n, label] : cases) EXPECT_EQ(tokenChoiceLabel(n), QString::fromLatin1(label)) << n;
}

TEST(ChatToolbarRules, SettingsOpenWithClampedValues) {
  ChatProject project;
  // Opening moves these values into range: a temperature of 2.5 becomes 2.0, 1000 tokens become
  // 4096 and a retention of 0 days becomes 1, so the range check below finds nothing.
  project.settings = {.temperature = 2.5, .maxTokens = 1000, .topP = 0.9, .frequencyPenalty = -1.0, .candidateMemoryTtlDays = 0};
  project.agentConfig.maxSteps = 30;
  // The mode decides whether the id counts. While disabled, the held id is empty although one is
  // stored; with loopbackOllama further down it is filled.
  project.approvalReviewer = {ApprovalReviewerMode::disabled, "kept-off"};
  auto held = initialChatSettings(project);
  EXPECT_DOUBLE_EQ(held.temperature, 2.0);
  EXPECT_EQ(held.maxTokens, 4096);
  EXPECT_EQ(held.candidateMemoryTtlDays, 1);
  EXPECT_DOUBLE_EQ(held.frequencyPenalty, -1.0);
  EXPECT_EQ(held.agentMaxSteps, 30);
  EXPECT_TRUE(held.approvalReviewerProviderId.isEmpty());
  EXPECT_TRUE(chatSettingsRangeErrors(held).isEmpty());

  project.settings.candidateMemoryTtlDays = 400;
  project.settings.maxTokens = 100000;
  project.approvalReviewer = {ApprovalReviewerMode::loopbackOllama, "local"};
  held = initialChatSettings(project);
  EXPECT_EQ(held.candidateMemoryTtlDays, 365);
  EXPECT_EQ(held.maxTokens, 100000);
  EXPECT_EQ(held.approvalReviewerProviderId, "local");
}

TEST(ChatToolbarRules, RangeChecksListEveryViolationInOrder) {
  ChatSettingsValues v;
  EXPECT_TRUE(chatSettingsRangeErrors(v).isEmpty());
  // The steps are broken first and Top-P second, but the errors list Top-P first: their order is
  // that of the checks, not of the edits.
  v.agentMaxSteps = 60;
  v.topP = 1.5;
  EXPECT_EQ(chatSettingsRangeErrors(v),
            QStringList({"llm.settings.error.top_p_range", "llm.settings.error.max_steps_range"}));
  // The bounds are inclusive, so each of these extremes passes. One day more, 366, or no tokens at
  // all is an error.
  ChatSettingsValues edges;
  edges.temperature = 2.0;
  edges.maxTokens = 1048576;
  edges.frequencyPenalty = -2.0;
  edges.candidateMemoryTtlDays = 365;
  edges.agentMaxSteps = 50;
  EXPECT_TRUE(chatSettingsRangeErrors(edges).isEmpty());
  edges.maxTokens = 0;
  edges.candidateMemoryTtlDays = 366;
  EXPECT_EQ(chatSettingsRangeErrors(edges).size(), 2);
}

TEST(ChatToolbarRules, SaveSendsTheHeldReviewerUntrimmedOrDisabled) {
  ChatSettingsValues v;
  // The spaces must survive: the id is sent exactly as held. A set id turns the mode to
  // loopbackOllama, and an empty one gives the default configuration.
  v.approvalReviewerProviderId = " local ";
  v.summaryStyle = "concise";
  auto update = chatSettingsUpdate(v);
  EXPECT_EQ(update.approvalReviewer, (ApprovalReviewerConfig{ApprovalReviewerMode::loopbackOllama, " local "}));
  EXPECT_TRUE(update.agentConfig.planningProviderId.isEmpty());
  EXPECT_EQ(update.agentConfig.summaryStyle, "concise");
  v.approvalReviewerProviderId.clear();
  EXPECT_EQ(chatSettingsUpdate(v).approvalReviewer, ApprovalReviewerConfig{});

  ChatProject project;
  project.id = "p1";
  project.threadId = "t1";
  project.title = "Kept";
  const auto saved = withChatSettings(project, update);
  EXPECT_EQ(saved.title, "Kept");
  EXPECT_EQ(saved.threadId, "t1");
  EXPECT_EQ(saved.agentConfig.summaryStyle, "concise");
}

TEST(ChatToolbarRules, ReviewerCandidatesAndLabels) {
  ProviderDetail p;
  // The capitalised preset qualifies here, unlike in providerMark, which compares the preset
  // exactly.
  p.presetId = "Ollama";
  p.isActive = true;
  p.validationReport.status = ProviderValidationStatus::passed;
  p.processingBoundary = DataProcessingBoundary::localDevice;
  p.name = "Local";
  p.modelName = "m1";
  EXPECT_TRUE(isApprovalReviewerCandidate(p));
  EXPECT_EQ(approvalReviewerLabel(p), "Local · m1");
  // An alias is preferred to the name. A blank one is passed over, as is a blank name, and then
  // the model stands alone without the separator: "m1", not " · m1".
  p.alias = "Desk";
  EXPECT_EQ(approvalReviewerLabel(p), "Desk · m1");
  p.alias = "  ";
  p.name = " ";
  EXPECT_EQ(approvalReviewerLabel(p), "m1");
  auto keyed = p;
  keyed.hasApiKey = true;
  auto cloud = p;
  cloud.processingBoundary = DataProcessingBoundary::cloud;
  auto blankModel = p;
  blankModel.modelName = "  ";
  for (const auto& rejected : {keyed, cloud, blankModel}) EXPECT_FALSE(isApprovalReviewerCandidate(rejected));
}

ArtifactInfo artifact(const QString& absPath, const QString& title = {}, qint64 size = 0) {
  ArtifactInfo a;
  a.artifactId = "id-" + absPath;
  a.absPath = absPath;
  a.title = title;
  a.sizeBytes = size;
  a.exists = true;
  return a;
}

TEST(ChatToolbarRules, SessionFilesOnePerPathSortedByName) {
  ChatMessage first;
  // Five artifacts give three files. The empty one has no path and is dropped, and the later
  // message's "/w/A.md" replaces the earlier, with title "new" and 20 bytes.
  first.artifacts = {artifact("/w/b.txt"), artifact("/w/A.md", "old", 10), ArtifactInfo{}};
  ChatMessage second;
  second.artifacts = {artifact("/w/a.pdf"), artifact("/w/A.md", "new", 20)};
  const auto files = collectSessionFiles({first, second});
  ASSERT_EQ(files.size(), 3);
  EXPECT_EQ(files[0].absPath, "/w/A.md");
  EXPECT_EQ(files[0].title, "new");
  EXPECT_EQ(files[0].sizeBytes, 20);
  EXPECT_EQ(files[1].absPath, "/w/a.pdf");
  EXPECT_EQ(files[2].absPath, "/w/b.txt");
}

TEST(ChatToolbarRules, SessionFileNamesSizesAndMeta) {
  EXPECT_EQ(sessionFileBasename("C:\\out\\plan.md"), "plan.md");
  EXPECT_EQ(sessionFileBasename("plain"), "plain");
  // The last dot decides and the result is lower-cased. A leading dot counts, so ".env" is all
  // extension, while the dot in "dir.d/file" belongs to the folder.
  const std::pair<const char*, const char*> extensions[] = {
      {"Report.PDF", ".pdf"}, {"a.tar.gz", ".gz"}, {".env", ".env"}, {"Makefile", ""}, {"dir.d/file", ""}};
  for (const auto& [path, ext] : extensions) EXPECT_EQ(sessionFileExtension(path), QString::fromLatin1(ext)) << path;
  // 1048575 bytes are still below one MB, so they are rounded within KB to "1024.0 KB". MB is the
  // largest unit here: 5368709120 / 1048576 reads "5120.0 MB".
  const std::pair<qint64, const char*> sizes[] = {{512, "512 B"},        {1536, "1.5 KB"},   {1048575, "1024.0 KB"},
                                                  {2097152, "2.0 MB"},    {5368709120, "5120.0 MB"}};
  for (const auto& [size, text] : sizes) EXPECT_EQ(formatSessionFileBytes(size), QString::fromLatin1(text)) << size;
  auto pdf = artifact("/w/r.pdf", {}, 1536);
  EXPECT_EQ(sessionFileMetaText(pdf, "unconfirmed"), "PDF · 1.5 KB");
  auto bare = artifact("/w/Makefile");
  bare.exists = false;
  EXPECT_EQ(sessionFileMetaText(bare, "unconfirmed"), "unconfirmed");
  // Parts with nothing to say are left out: no extension, a size of 0 and an existing file give an
  // empty text.
  EXPECT_EQ(sessionFileMetaText(artifact("/w/Makefile"), "unconfirmed"), "");
  EXPECT_EQ(sessionFileKindMark(sessionFileExtension("C:\\out\\plan.md")).color, FileKindColor::teal);
  EXPECT_EQ(sessionFileKindMark("").color, FileKindColor::blueGrey);
  EXPECT_EQ(sessionFileKindMark(".yml").color, FileKindColor::cyan);
}

TEST(ChatToolbarRules, ProgramsAndLaunchersAreTold) {
  for (const char* path : {"setup.EXE", "run.sh", "C:\\x\\start.bat", "app.desktop", "tool.AppImage", "go.command"}) {
    EXPECT_TRUE(sessionFileRunsWhenOpened(QString::fromLatin1(path))) << path;
  }
  for (const char* path : {"report.pdf", "notes.md", "data.csv", "image.png"}) {
    EXPECT_FALSE(sessionFileRunsWhenOpened(QString::fromLatin1(path))) << path;
  }
  // A file marked executable counts whatever its name.
  QTemporaryDir dir;
  const QString script = dir.filePath("build-output");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n");
  file.close();
  EXPECT_FALSE(sessionFileRunsWhenOpened(script));
  // The bit is added to the present permissions; setting ExeOwner alone would take away the
  // owner's right to read and write the file.
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  EXPECT_TRUE(sessionFileRunsWhenOpened(script));
}

}  // namespace
}  // namespace features::agent

namespace features::agent {
namespace {

TEST(ChatToolbarRules, MemoryBundlesAreSizedBeforeTheyAreRead) {
  QTemporaryDir dir;
  const auto write = [&dir](const QString& name, qint64 size) {
    QFile file(dir.filePath(name));
    // EXPECT is used rather than ASSERT because ASSERT returns without a value, which a lambda
    // returning a path does not allow.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
    return dir.filePath(name);
  };
  EXPECT_THROW((void)readMemoryBundleFile(write("empty.vtmemory", 0)), std::invalid_argument);
  // One byte over the limit is refused and exactly the limit is read. Bad sizes raise
  // invalid_argument, while a path that does not exist, or a folder, raises runtime_error.
  EXPECT_THROW((void)readMemoryBundleFile(write("big.vtmemory", kMemoryBundleMaxBytes + 1)), std::invalid_argument);
  EXPECT_EQ(readMemoryBundleFile(write("edge.pb", kMemoryBundleMaxBytes)).size(), kMemoryBundleMaxBytes);
  EXPECT_THROW((void)readMemoryBundleFile(dir.filePath("missing.pb")), std::runtime_error);
  EXPECT_THROW((void)readMemoryBundleFile(dir.path()), std::runtime_error);
}

}  // namespace
}  // namespace features::agent
