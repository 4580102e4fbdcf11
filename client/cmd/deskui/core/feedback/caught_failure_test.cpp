#include "core/feedback/caught_failure.h"

#include "core/feedback/app_feedback_listener.h"
#include "core/file/local_failure.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace core::feedback {
namespace {

using core::services::CommonPublicFailure;
using core::services::CommonPublicFailureKind;
using core::services::GrpcPublicFailure;
using core::services::GrpcPublicFailureKind;

// How often a snackbar names a diagnostic id and a data line, in its message and beside it.
struct Shown {
  int ids = 0;
  int dataLines = 0;
  bool operator==(const Shown&) const = default;
};

Shown shownOf(const AppFeedbackEvent& event) {
  const FeedbackSnack snack = snackForEvent(event, std::nullopt);
  Shown out;
  out.ids = static_cast<int>(snack.message.count(QStringLiteral("VT-"))) + (snack.diagnosticId ? 1 : 0);
  out.dataLines = static_cast<int>(snack.message.count(QStringLiteral("数据状态：")));
  for (const QString& line : snack.guidanceLines) out.dataLines += line.count(QStringLiteral("数据状态：")) ? 1 : 0;
  return out;
}

// Whatever failed, and whether its text is posted alone or inside a caller's fixed text, the
// snackbar names a service's diagnostic id once, a local failure's none, and one data line each.
TEST(CaughtFailure, EachSnackbarNamesItsIdAndGuidanceOnce) {
  const struct {
    const char* name;
    std::exception_ptr error;
    AppFeedbackFailureOrigin origin;
    int ids;
    // In its public failure text: a local file failure reads as an internal one there.
    int publicIds = 1;
  } cases[] = {
      {"grpc public failure", std::make_exception_ptr(GrpcPublicFailure(14, GrpcPublicFailureKind::connection, true, false)),
       AppFeedbackFailureOrigin::service, 1},
      {"common public failure",
       std::make_exception_ptr(CommonPublicFailure(1402, CommonPublicFailureKind::plugin, false)),
       AppFeedbackFailureOrigin::service, 1},
      {"grpc status", std::make_exception_ptr(core::services::GrpcStatusError(5, "gone")), AppFeedbackFailureOrigin::service, 1},
      {"state error", std::make_exception_ptr(core::services::StateError(QStringLiteral("数据状态：VT-9999"))),
       AppFeedbackFailureOrigin::service, 1},
      {"unknown", std::make_exception_ptr(std::runtime_error("VT-1234")), AppFeedbackFailureOrigin::service, 1},
      {"local file", std::make_exception_ptr(core::file::LocalFileError(core::file::LocalFailureCause::fileNotFound,
                                                                         QStringLiteral("/d/shot.png"), "x")),
       AppFeedbackFailureOrigin::local, 0},
      {"listing stopped",
       std::make_exception_ptr(core::paging::PagingFailure(core::paging::PagingFailureCause::repeatedToken, "list", 7)),
       AppFeedbackFailureOrigin::local, 0, 0},
  };
  core::state::ProviderContainer container;
  auto& feedback = container.read(appFeedbackProvider.notifier());
  for (const auto& c : cases) {
    const CaughtFailure failure = caughtFailure(std::optional<core::i18n::I18nService>(), c.error);
    EXPECT_EQ(failure.origin, c.origin) << c.name;
    // The caller's own words around it add no id and no guidance line.
    const CaughtFailure told = failure.told(QStringLiteral("保存失败：") + failure.text);
    // The same text built by the caller from the public failure text names the same.
    const CaughtFailure publicText =
        publicFailureTold(c.error, QStringLiteral("保存失败：") + core::services::publicErrorMessage(c.error));
    for (const CaughtFailure* posted : {&failure, &told, &publicText}) {
      postFailure(feedback, *posted);
      const auto event = *container.read(appFeedbackProvider);
      EXPECT_EQ(event.severity, AppFeedbackSeverity::error) << c.name;
      EXPECT_EQ(shownOf(event), (Shown{posted == &publicText ? c.publicIds : c.ids, 1}))
          << c.name << " " << posted->text.toStdString();
    }
  }
}

// A listing the pager stopped kept what it had loaded; a local file failure changed nothing.
TEST(CaughtFailure, LocalFailuresSayWhatTheyLeftBehind) {
  const auto listing =
      caughtFailure(std::optional<core::i18n::I18nService>(),
                    std::make_exception_ptr(core::paging::PagingFailure(core::paging::PagingFailureCause::tooManyPages, "l", 7)));
  EXPECT_EQ(listing.localDataState, AppFeedbackDataState::existingResultsPreserved);
  EXPECT_TRUE(listing.text.contains(QStringLiteral("7")));
  const auto file = caughtFailure(std::optional<core::i18n::I18nService>(),
                                  std::make_exception_ptr(core::file::LocalFileError(
                                      core::file::LocalFailureCause::diskFull, QStringLiteral("/d/out.png"), "x")));
  EXPECT_EQ(file.localDataState, AppFeedbackDataState::unchanged);
  EXPECT_TRUE(file.text.contains(QStringLiteral("out.png")));
}

// A stream given up, or one that goes on trying past its row, names every figure its text has.
TEST(CaughtFailure, AReopenEndFillsItsCountAndItsWait) {
  using core::paging::ReopenCause;
  using core::paging::ReopenFailure;
  const struct {
    ReopenFailure failure;
    QString text;
  } cases[] = {
      {ReopenFailure(ReopenCause::failed, QStringLiteral("watch"), 10),
       QStringLiteral("与本地服务的连接接连 10 次中断，已停止重新连接，已显示的内容保留。")},
      {ReopenFailure(ReopenCause::failed, QStringLiteral("watch"), 10, std::chrono::seconds(30)),
       QStringLiteral("与本地服务的实时更新接连 10 次中断，之后每 30 秒再试一次，已显示的内容保留。")},
  };
  for (const auto& c : cases) {
    const auto shown = caughtFailure(std::optional<core::i18n::I18nService>(), std::make_exception_ptr(c.failure));
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.origin, AppFeedbackFailureOrigin::local);
  }
}

// The next-step line of a local failure follows its cause; none sends the person to refresh a
// state or to support over a full disk or a folder that cannot be written.
TEST(CaughtFailure, ALocalFailuresNextStepFollowsItsCause) {
  using core::file::LocalFailureCause;
  const QString refresh = QStringLiteral("下一步：先刷新状态，再决定是否重试或联系支持。");
  const QString anotherFile = QStringLiteral("下一步：确认文件完整且可以读取，或选择其他文件。");
  const struct {
    LocalFailureCause cause;
    QString next;
  } cases[] = {
      {LocalFailureCause::diskFull, QStringLiteral("下一步：释放磁盘空间，或选择其他磁盘上的文件夹后重试。")},
      {LocalFailureCause::folderNotWritable, QStringLiteral("下一步：选择一个可以写入的文件夹后重试。")},
      {LocalFailureCause::writeFailed, QStringLiteral("下一步：选择一个可以写入的文件夹后重试。")},
      {LocalFailureCause::folderNotReadable, QStringLiteral("下一步：确认文件夹存在且可以读取，或选择其他文件夹。")},
      {LocalFailureCause::nameTooLong, QStringLiteral("下一步：缩短文件名，或选择路径更短的文件夹后重试。")},
      {LocalFailureCause::fileNotReadable, anotherFile},
      {LocalFailureCause::fileNotFound, anotherFile},
      {LocalFailureCause::tooLarge, anotherFile},
      {LocalFailureCause::notAnExpectedFile, anotherFile},
      {LocalFailureCause::pictureIncomplete, anotherFile},
      {LocalFailureCause::readFailed, anotherFile},
  };
  core::state::ProviderContainer container;
  auto& feedback = container.read(appFeedbackProvider.notifier());
  const auto guidanceOf = [&container] {
    return snackForEvent(*container.read(appFeedbackProvider), std::nullopt).guidanceLines;
  };
  for (const auto& c : cases) {
    const core::file::LocalFileError error(c.cause, QStringLiteral("/d/out.png"), "x");
    // Caught, held as a value, or told inside a caller's fixed text: the same step.
    for (const CaughtFailure& failure :
         {caughtFailure(std::nullopt, std::make_exception_ptr(error)), localFailure(std::nullopt, error),
          localFailure(std::nullopt, error).told(QStringLiteral("导出失败"))}) {
      postFailure(feedback, failure);
      const QStringList lines = guidanceOf();
      ASSERT_EQ(lines.size(), 3) << static_cast<int>(c.cause);
      EXPECT_EQ(lines[0], QStringLiteral("数据状态：本次操作未修改原有数据。"));
      EXPECT_EQ(lines[2], c.next) << static_cast<int>(c.cause);
    }
  }

  // The writers' own check of a place that is no folder (a file stands where it must be made).
  QTemporaryDir dir;
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const auto problem = core::file::localOutputProblem(dir.filePath(QStringLiteral("plain/out.png")));
  ASSERT_TRUE(problem);
  postFailure(feedback, localFailure(std::nullopt, *problem));
  EXPECT_EQ(guidanceOf()[2], QStringLiteral("下一步：选择一个可以写入的文件夹后重试。"));

  // A refusal names its own step; a local failure of no known cause gets the plain local one.
  postFailure(feedback, localRefusal(QStringLiteral("录制操作正在进行中"), LocalNextStep::waitForCurrent));
  EXPECT_EQ(guidanceOf()[2], QStringLiteral("下一步：等当前操作结束后再试。"));
  feedback.localError(QStringLiteral("批量压缩失败：2 个文件未处理"));
  EXPECT_EQ(guidanceOf()[2], QStringLiteral("下一步：按提示处理后再试一次。"));

  // A listing that was stopped is loaded again; a service's failure keeps the service's step.
  postFailure(feedback, caughtFailure(std::nullopt, std::make_exception_ptr(core::paging::PagingFailure(
                                                        core::paging::PagingFailureCause::repeatedToken, "l", 7))));
  EXPECT_EQ(guidanceOf()[2], refresh);
  feedback.error(QStringLiteral("保存失败"));
  EXPECT_EQ(guidanceOf()[2], refresh);

  // The step in the reader's language.
  const i18n::I18nService en({{"common.error_guidance.next.free_space", "Next step: free up disk space"}},
                             core::i18n::LANGUAGE_EN_US);
  postFailure(feedback, localFailure(en, core::file::LocalFileError(LocalFailureCause::diskFull, "/d", "x")));
  EXPECT_EQ(snackForEvent(*container.read(appFeedbackProvider), en).guidanceLines[2], "Next step: free up disk space");
}

}  // namespace
}  // namespace core::feedback
