/*
 * Runs a reveal on a page whose scope holds a fake file manager, once succeeding and once failing.
 * The result, the path asked for and the feedback left in the container are then compared.
 */
#include "core/feedback/reveal_in_folder.h"

#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace core::feedback {
namespace {

// A reveal that did not work is said, with the folder the user would have looked in.
TEST(RevealInFolder, SaysSoWhenTheFolderCouldNotBeShown) {
  for (const bool works : {true, false}) {
    SCOPED_TRACE(works);
    QStringList asked;
    // The fake takes its state as arguments bound by bindFrame. Lambda captures live in the lambda
    // object, not in the coroutine frame, so they could be gone when the coroutine resumes.
    state::ProviderContainer container{
        {revealInFileManagerProvider.overrideWithValue(RevealInFileManager(core::async::bindFrame(
            [](auto* asked, auto works, QString path) -> QCoro::Task<bool> {
              *asked << path;
              co_return works;
            },
            &asked, works)))}};
    // Declared after the container, so the page is destroyed before the scope it is attached to.
    QWidget page;
    state::attachScope(page, container);
    EXPECT_EQ(async::blockingWait(revealInFolder(&page, QStringLiteral("/out/季度报告/1.txt"))), works);
    EXPECT_EQ(asked, QStringList{QStringLiteral("/out/季度报告/1.txt")});
    const auto shown = container.read(appFeedbackProvider);
    if (works) {
      EXPECT_FALSE(shown);
    } else {
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->severity, AppFeedbackSeverity::warning);
      // The warning names the folder, while the reveal itself was asked for the full file path.
      EXPECT_EQ(shown->message, QStringLiteral("无法打开文件夹：/out/季度报告"));
    }
  }
}

}  // namespace
}  // namespace core::feedback
