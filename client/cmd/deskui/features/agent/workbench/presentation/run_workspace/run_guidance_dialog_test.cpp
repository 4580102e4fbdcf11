// Run guidance: when there is something to send, local references on the same machine, uploads
// in list order on another, folders refused remotely, and the attachment panel's keep and discard.

#include "features/agent/workbench/presentation/composer/chat_attachment_panel.h"
#include "features/agent/workbench/presentation/run_workspace/run_guidance_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_dialogs_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// The last two positional flags mark an image and a directory, so kFile, which stops after the
// MIME type, is neither.
const PendingChatAttachment kFile{"notes.txt", "/data/notes.txt", 120, "text/plain"};
const PendingChatAttachment kImage{"shot.png", "/data/shot.png", 4000, "image/png", true};
const PendingChatAttachment kFolder{"reports", "/data/reports", 0, "", false, true};

TEST(RunGuidance, WhatCountsAsSomethingToSend) {
  struct Case {
    const char* name;
    RunGuidanceDraft draft;
    bool sends;
  } const cases[] = {
      {"blank text, next boundary", {" \n\t", RunGuidanceRuntimeMode::nextSafeBoundary, {}}, false},
      {"blank text, queue", {"", RunGuidanceRuntimeMode::queueNextRun, {}}, false},
      {"stop without text", {"", RunGuidanceRuntimeMode::stopAfterStep, {}}, true},
      {"attachment only", {"", RunGuidanceRuntimeMode::afterCurrentStep, {kFile}}, true},
      {"text", {"focus on the tests", RunGuidanceRuntimeMode::nextSafeBoundary, {}}, true},
  };
  // A fresh harness for each case keeps the guidance list and the last feedback from carrying
  // over, so a count of 1 belongs to this draft alone.
  for (const auto& c : cases) {
    testing::DialogHarness h;
    h.openProject();
    auto flow = sendRunGuidance(&h.host, "run-1", c.draft, true);
    h.settle();
    EXPECT_EQ(h.guidance.size(), c.sends ? 1 : 0) << c.name;
    // A draft with nothing to send ends silently: neither a request nor a feedback message, not
    // even a warning.
    EXPECT_EQ(h.lastFeedback().has_value(), c.sends) << c.name;
    if (c.sends) {
      EXPECT_EQ(h.guidance[0].runId, "run-1");
      EXPECT_EQ(h.guidance[0].content, c.draft.text) << "sent as typed; the gateway trims";
      EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::info);
    }
  }
}

// Four blocks with separate harnesses: local references, uploads, a folder refused remotely, and a
// missing project. The last argument of sendRunGuidance says whether the node agent shares this
// machine.
TEST(RunGuidance, AttachmentsTravelByMachine) {
  {
    testing::DialogHarness h;
    h.openProject();
    auto flow = sendRunGuidance(&h.host, "run-1", {"see files", RunGuidanceRuntimeMode::nextSafeBoundary,
                                                   {kFile, kFolder}}, true);
    h.settle();
    ASSERT_EQ(h.guidance.size(), 1);
    ASSERT_TRUE(h.guidance[0].attachments);
    // Index 1 is kFolder, which shows that list order is kept and that a folder may travel as a
    // local path.
    EXPECT_EQ(h.guidance[0].attachments->at(1).encoded, "local:/data/reports");
    EXPECT_TRUE(h.composer.uploaded.isEmpty());
  }
  {
    testing::DialogHarness h;
    h.openProject();
    // kImage is const, so the test changes a copy.
    auto both = kImage;
    both.isDirectory = true;  // an image flagged as a folder too goes as an image
    auto flow = sendRunGuidance(&h.host, "run-1", {"", RunGuidanceRuntimeMode::nextSafeBoundary, {both, kFile}}, false);
    h.settle();
    ASSERT_EQ(h.composer.uploaded.size(), 2);
    EXPECT_EQ(h.composer.uploaded[0].name, "shot.png");
    EXPECT_EQ(h.composer.uploaded[1].name, "notes.txt");
    ASSERT_EQ(h.guidance.size(), 1);
    EXPECT_EQ(h.guidance[0].attachments->at(0).encoded, "uploaded:shot.png");
  }
  {
    testing::DialogHarness h;
    h.openProject();
    // kFile stands before kFolder on purpose: if folders were only checked while uploading,
    // notes.txt would already be in the uploaded list when the refusal came.
    auto flow = sendRunGuidance(&h.host, "run-1", {"x", RunGuidanceRuntimeMode::nextSafeBoundary, {kFile, kFolder}},
                                false);
    h.settle();
    EXPECT_TRUE(h.guidance.isEmpty());
    EXPECT_TRUE(h.composer.uploaded.isEmpty()) << "refused before anything is uploaded";
    ASSERT_TRUE(h.lastFeedback());
    EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  }
  {
    testing::DialogHarness h;  // no current project: nothing can be uploaded
    // The draft has text and no attachments, so the error comes from the missing project and not
    // from a failed upload.
    auto flow = sendRunGuidance(&h.host, "run-1", {"x", RunGuidanceRuntimeMode::nextSafeBoundary, {}}, false);
    h.settle();
    EXPECT_TRUE(h.guidance.isEmpty());
    EXPECT_EQ(h.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  }
}

TEST(RunGuidanceDialog, ThePanelKeepsOrDiscardsAndOffersFoldersOnlyLocally) {
  testing::DialogHarness h;
  h.openProject();
  // Set before the dialog opens, because showing it is what looks up the machine and decides
  // whether folders are offered.
  h.composer.sameMachine = false;
  auto flow = showRunGuidanceDialog(&h.host, "run-1");
  h.settle();
  auto* dialog = h.dialog<RunGuidanceDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->folderOffered());
  dialog->addAttachmentButton()->click();
  EXPECT_TRUE(dialog->attachmentPanel()->isVisibleTo(dialog));
  dialog->appendAttachments({kFile, kImage});
  // Removing index 0 drops kFile and moves kImage to the front; the single upload of shot.png
  // checked below depends on it.
  dialog->removeAttachment(0);
  // Toggling only hides the panel. The image stays in the draft and is sent, unlike with
  // cancelAttachments further down.
  dialog->toggleAttachmentPanel();
  EXPECT_FALSE(dialog->attachmentPanel()->isVisibleTo(dialog));
  dialog->setMode(RunGuidanceRuntimeMode::queueNextRun);
  dialog->textField()->setPlainText("Use the image");
  dialog->submit();
  h.settle();
  ASSERT_EQ(h.guidance.size(), 1);
  EXPECT_EQ(h.guidance[0].mode, RunGuidanceRuntimeMode::queueNextRun);
  ASSERT_TRUE(h.guidance[0].attachments);
  ASSERT_EQ(h.guidance[0].attachments->size(), 1);
  EXPECT_EQ(h.guidance[0].attachments->at(0).encoded, "uploaded:shot.png");

  // The same harness goes on, so its guidance list still holds the entry of the first dialog. A
  // final size of 1 therefore means that the second one added nothing.
  h.composer.sameMachine = true;
  auto second = showRunGuidanceDialog(&h.host, "run-1");
  h.settle();
  dialog = h.dialog<RunGuidanceDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->folderOffered());
  dialog->appendAttachments({kFile});
  dialog->cancelAttachments();
  dialog->submit();
  h.settle();
  EXPECT_EQ(h.guidance.size(), 1) << "discarded attachments and no text leave nothing to send";
}

}  // namespace
}  // namespace features::agent
