/*
 * Drives runImport against a fake gateway and an in-memory first-task store, both put into a
 * provider container by override. The tests script the consent answers, block until the import has
 * ended, and then compare the returned run with what the fake recorded. The fixture is built anew
 * for each test, so recorded state carries over only between imports inside one test.
 */
#include "features/knowledge/bases/domain/import_flow.h"

#include "core/async/frame.h"
#include "core/async/wait.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/testing/fake_kb_ingest_gateway.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::FakeKBIngestGateway;
using S = ImportDataProcessingConsentState;

// The first-task progress in memory.
class MemoryFirstTask final : public first_task::FirstTaskPreferences {
 public:
  first_task::FirstTaskProgress progress;
  QCoro::Task<first_task::FirstTaskProgress> load() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markImportSubmitted() override {
    progress.importSubmitted = true;
    co_return progress;
  }
  QCoro::Task<first_task::FirstTaskProgress> markSearchSucceeded() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markAiAnswerSucceeded() override { co_return progress; }
  QCoro::Task<first_task::FirstTaskProgress> markResultSaved() override { co_return progress; }
};

class ImportFlow : public ::testing::Test {
 protected:
  std::shared_ptr<FakeKBIngestGateway> gateway = std::make_shared<FakeKBIngestGateway>();
  std::shared_ptr<MemoryFirstTask> firstTask = std::make_shared<MemoryFirstTask>();
  // Declared after gateway and firstTask because its initialiser reads both, and members are
  // initialised in declaration order.
  core::state::ProviderContainer container{
      {kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<KBIngestGateway>(gateway)),
       first_task::firstTaskPreferencesProvider.overrideWithValue(
           std::static_pointer_cast<first_task::FirstTaskPreferences>(firstTask))}};
  int asked = 0;

  // Imports two listed files of which only a.pdf is selected. With no userAnswer the asker replies
  // false, though cases using that expect zero asks. The asker's lambda captures nothing: this and
  // userAnswer come in as parameters, which a coroutine keeps in its own frame, while captures
  // would live in the lambda object.
  ImportRun import(std::optional<bool> userAnswer) {
    ImportRequest request{"kb", {{"/d/a.pdf", "a.pdf", 1, "pdf", true}, {"/d/b.pdf", "b.pdf", 1, "pdf", false}}, {}};
    auto ask = core::async::bindFrame(
        [](auto* self, auto userAnswer, QList<ImportDataProcessingTarget>) -> QCoro::Task<bool> {
          ++self->asked;
          co_return userAnswer.value_or(false);
        },
        this, userAnswer);
    return core::async::blockingWait(runImport(container, request, ask));
  }
};

// Walks the consent states through to their outcome. For example, pending followed by approved
// with a user's no gives refused, one ask and the decision list {false}, with no submission.
TEST_F(ImportFlow, NoPathLeavesBeforeTheConsentHolds) {
  struct Case {
    QList<ImportDataProcessingRequirement> answers;  // prepare, then decide
    std::optional<bool> user;
    ImportConsentOutcome outcome;
    int asks;
    QList<bool> decisions;
  };
  const Case cases[] = {
      {{{S::notRequired, {}}}, std::nullopt, ImportConsentOutcome::authorised, 0, {}},
      {{{S::approved, {}}}, std::nullopt, ImportConsentOutcome::authorised, 0, {}},
      {{{S::invalidated, {}}}, std::nullopt, ImportConsentOutcome::refused, 0, {}},
      {{{S::unspecified, {}}}, std::nullopt, ImportConsentOutcome::refused, 0, {}},
      {{{S::pending, {}}, {S::approved, {}}}, true, ImportConsentOutcome::authorised, 1, {true}},
      // The user's refusal is told to the node agent, whatever it answers.
      {{{S::pending, {}}, {S::approved, {}}}, false, ImportConsentOutcome::refused, 1, {false}},
      // Approved by the user but not recorded: nothing goes.
      {{{S::pending, {}}, {S::pending, {}}}, true, ImportConsentOutcome::refused, 1, {true}},
  };
  for (const auto& c : cases) {
    // The rows share one fixture, so the recordings and the counter are reset; otherwise the
    // submission of the first row would be counted in the next.
    gateway->consentAnswers = c.answers;
    gateway->decisions.clear();
    gateway->submissions.clear();
    asked = 0;
    const auto run = import(c.user);
    EXPECT_EQ(run.consent, c.outcome);
    EXPECT_EQ(asked, c.asks);
    EXPECT_EQ(gateway->decisions, c.decisions);
    const bool authorised = c.outcome == ImportConsentOutcome::authorised;
    EXPECT_EQ(gateway->submissions.size(), authorised ? 1 : 0);
    // A result exists exactly when the submission ran, so an empty one marks a refusal.
    EXPECT_EQ(run.result.has_value(), authorised);
  }
}

TEST_F(ImportFlow, AFailedConsentCallImportsNothing) {
  // The user would approve here, yet asked stays 0: the prepare call already throws, before the
  // question is reached.
  gateway->failConsent = std::make_exception_ptr(std::runtime_error("unavailable"));
  const auto run = import(true);
  EXPECT_EQ(run.consent, ImportConsentOutcome::failed);
  EXPECT_TRUE(gateway->submissions.isEmpty());
  EXPECT_EQ(asked, 0);
}

TEST_F(ImportFlow, SubmitsTheSelectedFilesAndFollowsTheBatch) {
  gateway->consentAnswers = {{S::notRequired, {}}};
  const auto run = import(std::nullopt);
  // ASSERT, not EXPECT, because the lines below index into this list.
  ASSERT_EQ(gateway->submissions.size(), 1);
  ASSERT_EQ(gateway->submissions[0].entries.size(), 1);  // only the selected file
  EXPECT_EQ(gateway->submissions[0].entries[0].filePath, "/d/a.pdf");
  EXPECT_EQ(run.result->batchTaskId, QString("batch-1"));
  EXPECT_EQ(container.read(activeIngestBatchIdProvider("kb")), QString("batch-1"));
  // The first-task card passes "import files".
  EXPECT_TRUE(firstTask->progress.importSubmitted);
  // Each import gets its own operation id.
  gateway->consentAnswers = {{S::notRequired, {}}};
  (void)import(std::nullopt);
  // The first submission is still recorded, as nothing was cleared between the two imports, so
  // indexes 0 and 1 are the two runs.
  EXPECT_NE(gateway->submissions[0].operationId, gateway->submissions[1].operationId);
}

}  // namespace
}  // namespace features::knowledge_base
