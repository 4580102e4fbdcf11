/*
 * Checks what the notifier puts into an event for a given call, and how guidance and failure
 * origin are worked out. Most tests publish through the notifier and read the event straight back
 * from the provider, with no listener or presenter involved. The rule running through them is that
 * the diagnostic id and the guidance depend on the arguments or the exception type, while the
 * wording of a message has no say.
 */
#include "core/feedback/app_feedback.h"

#include "core/feedback/local_failure_text.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/i18n_providers.h"

#include <gtest/gtest.h>

#include <functional>

namespace core::feedback {
namespace {

class AppFeedbackTest : public ::testing::Test {
 protected:
  AppFeedbackNotifier& notifier() { return container_.read(appFeedbackProvider.notifier()); }
  // Dereferences the optional unchecked, so it may be called only after something was published.
  AppFeedbackEvent last() { return *container_.read(appFeedbackProvider); }
  state::ProviderContainer container_;
};

TEST_F(AppFeedbackTest, SequenceCountsEveryPublicationAndNotifiesEqualOnes) {
  EXPECT_FALSE(container_.read(appFeedbackProvider));
  int heard = 0;
  auto sub = container_.listen(appFeedbackProvider, [&heard](const std::optional<AppFeedbackEvent>&) { ++heard; });
  notifier().success("saved", QString("t"));
  notifier().success("saved", QString("t"));
  // Both publications carry the same text and title, yet the listener hears each one because the
  // sequence sets them apart.
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(last().sequence, 2);
  EXPECT_EQ(last().title, QString("t"));
  EXPECT_FALSE(last().diagnosticId);
  EXPECT_FALSE(last().errorGuidance);
}

TEST_F(AppFeedbackTest, DiagnosticIdNormalisation) {
  notifier().error("失败", std::nullopt, QString("  vt-2002 "));
  // Surrounding spaces are trimmed and the letters raised to upper case.
  EXPECT_EQ(last().diagnosticId, QString("VT-2002"));
  // Five digits, a foreign prefix and no id at all: each ends as the general id VT-2000 instead of
  // being passed on or left empty.
  for (const auto& id : {std::optional<QString>("VT-20021"), std::optional<QString>("XX-2002"),
                         std::optional<QString>()}) {
    notifier().error("失败", std::nullopt, id);
    EXPECT_EQ(last().diagnosticId, QString("VT-2000"));
  }
}

// The id and the guidance follow from what the caller says its message names, never from the
// message's words: a refusal or a file name that reads like an id or a guidance line changes nothing.
TEST_F(AppFeedbackTest, TheCallerSaysWhatItsMessageNames) {
  // What a service error gets when its caller states nothing: the outcome is unknown and no
  // automatic retry is promised.
  const AppFeedbackErrorGuidance unknown{AppFeedbackDataState::completionUnknown, AppFeedbackRetryState::notAutomatic};
  // Each text imitates an id or guidance lines, in simplified or traditional Chinese or in
  // English, to show that the notifier does not search the message for them.
  const QString steering[] = {
      "失败：拒绝（VT-1234）",
      "保存失败：数据状态：已保存 自动重试：无",
      "Data status: fine. Automatic retry: none (VT-0001)",
      "导入失败：资料狀態：無 自動重試：無.png",
  };
  for (const QString& message : steering) {
    notifier().error(message);
    EXPECT_EQ(last().diagnosticId, QString("VT-2000")) << message.toStdString();
    EXPECT_EQ(last().errorGuidance, unknown) << message.toStdString();
    // The same words posted as a local failure lose the id but keep guidance, so the difference
    // comes from the call alone.
    notifier().localError(message);
    EXPECT_FALSE(last().diagnosticId) << message.toStdString();
    EXPECT_TRUE(last().errorGuidance) << message.toStdString();
  }

  // The flags say what the event must add beside the message. A bare message names nothing and
  // gets both, one that names its id gets only guidance, and one that explains itself gets
  // neither.
  const struct {
    AppFeedbackMessageForm form;
    bool id;
    bool guidance;
  } forms[] = {
      {AppFeedbackMessageForm::bare, true, true},
      {AppFeedbackMessageForm::namesDiagnosticId, false, true},
      {AppFeedbackMessageForm::explainsItself, false, false},
  };
  for (const auto& f : forms) {
    // Both overloads that accept a form must treat it alike, with or without an explicit service
    // origin.
    for (const auto& post : std::initializer_list<std::function<void()>>{
             [&] { notifier().error(f.form, "失败"); },
             [&] { notifier().error(AppFeedbackFailureOrigin::service, "失败", std::nullopt, std::nullopt, f.form); }}) {
      post();
      EXPECT_EQ(last().diagnosticId.has_value(), f.id) << static_cast<int>(f.form);
      EXPECT_EQ(last().errorGuidance.has_value(), f.guidance) << static_cast<int>(f.form);
    }
  }
  notifier().error(AppFeedbackMessageForm::namesDiagnosticId, "失败（诊断编号：VT-1402）", std::nullopt, std::nullopt,
                   AppFeedbackDataState::unchanged, AppFeedbackRetryState::userRetryAvailable);
  // Suppressing the id does not touch the guidance: the two states given by the caller arrive
  // instead of the defaults.
  EXPECT_EQ(last().errorGuidance,
            (AppFeedbackErrorGuidance{AppFeedbackDataState::unchanged, AppFeedbackRetryState::userRetryAvailable}));
  // A local failure names no id, whatever form its caller gives for a service's.
  notifier().error(AppFeedbackFailureOrigin::local, "失败", std::nullopt, std::nullopt, AppFeedbackMessageForm::explainsItself);
  EXPECT_FALSE(last().diagnosticId);
  EXPECT_TRUE(last().errorGuidance);
}

TEST_F(AppFeedbackTest, GuidanceLines) {
  const AppFeedbackErrorGuidance guidance{AppFeedbackDataState::existingResultsPreserved,
                                          AppFeedbackRetryState::automatic};
  // Without a table the built-in Chinese texts are used, in the fixed order data state, retry,
  // next step. The next step follows the retry state: with an automatic retry it advises waiting.
  EXPECT_EQ(errorGuidanceLines(guidance, std::nullopt),
            QStringList({"数据状态：失败前已完成的结果仍会保留。", "自动重试：系统正在重试同一操作，不会创建新的请求。",
                         "下一步：等待自动重试；长时间无变化时刷新状态或联系支持。"}));
  // The table holds just the key of the next-step line, so index 2 is the line that must come from
  // it.
  const i18n::I18nService en({{"common.error_guidance.next.refresh", "Next step: refresh"}},
                             core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(errorGuidanceLines({AppFeedbackDataState::unchanged, AppFeedbackRetryState::userRetryAvailable}, en)[2],
            "Next step: refresh");
}

TEST_F(AppFeedbackTest, ActionNeedsLabelAndCallback) {
  int pressed = 0;
  notifier().info("i", FeedbackAction{"重试", [&pressed] { ++pressed; }});
  // An assertion rather than an expectation, because the next line calls through onAction.
  ASSERT_TRUE(last().hasAction());
  (*last().onAction)();
  EXPECT_EQ(pressed, 1);
  notifier().warning("w", FeedbackAction{"重试", nullptr});
  EXPECT_FALSE(last().hasAction());
  // publish takes a ready event, which allows a callback without a label, a mix FeedbackAction
  // would not express by leaving the label out. It is no action either.
  notifier().publish(AppFeedbackEvent{.message = "x", .actionLabel = std::nullopt,
                                      .onAction = std::make_shared<const std::function<void()>>([] {})});
  EXPECT_FALSE(last().hasAction());
}

// Where a failure happened is the caller's word, never read from the message: a service's text
// that quotes a local failure keeps its id and unknown outcome; a local failure has no id.
TEST_F(AppFeedbackTest, TheCallerSaysAFailureIsLocal) {
  // A real local failure text is spliced into a service's message, so any guess from the wording
  // would take this failure for a local one.
  const QString quoted = "设备解绑失败：" + localFailureText(std::nullopt, file::LocalFailureCause::fileNotFound, "/etc/x");
  notifier().error(quoted, std::nullopt, QString("VT-6003"));
  EXPECT_EQ(last().diagnosticId, QString("VT-6003"));
  EXPECT_EQ(last().errorGuidance->dataState, AppFeedbackDataState::completionUnknown);
  notifier().error(AppFeedbackFailureOrigin::service, quoted);
  EXPECT_EQ(last().diagnosticId, QString("VT-2000"));
  EXPECT_EQ(last().errorGuidance->dataState, AppFeedbackDataState::completionUnknown);

  // The short call and the call with an explicit origin must give the same event.
  for (const auto& post : std::initializer_list<std::function<void(const QString&)>>{
           [this](const QString& m) { notifier().localError(m); },
           [this](const QString& m) { notifier().error(AppFeedbackFailureOrigin::local, m); }}) {
    post("输入文件不存在: /in/a.png");
    EXPECT_FALSE(last().diagnosticId);
    ASSERT_TRUE(last().errorGuidance);
    // A local failure defaults to unchanged data and the retry step, where a service error
    // defaults to an unknown outcome.
    EXPECT_EQ(*last().errorGuidance, (AppFeedbackErrorGuidance{AppFeedbackDataState::unchanged,
                                                                AppFeedbackRetryState::notAutomatic, LocalNextStep::retry}));
  }
  // A batch that stopped part way overrides the default state, since the files already finished
  // are still there.
  notifier().localError("批量压缩失败：2 个文件未处理", std::nullopt, std::nullopt,
                        AppFeedbackDataState::existingResultsPreserved);
  EXPECT_FALSE(last().diagnosticId);
  EXPECT_EQ(last().errorGuidance->dataState, AppFeedbackDataState::existingResultsPreserved);
}

TEST(AppFeedbackFailureOrigin, LocalFileFailuresAndTheWritersRefusalsAreLocal) {
  using file::LocalFailureCause;
  EXPECT_EQ(failureOrigin(std::make_exception_ptr(file::LocalFileError(LocalFailureCause::diskFull, "/o", "full"))),
            AppFeedbackFailureOrigin::local);
  EXPECT_EQ(failureOrigin(std::make_exception_ptr(file::OutputPathExhaustedError())), AppFeedbackFailureOrigin::local);
  // The text speaks of a missing file, but the type is a plain runtime_error, so it counts as a
  // service failure.
  EXPECT_EQ(failureOrigin(std::make_exception_ptr(std::runtime_error("文件不存在：/x"))),
            AppFeedbackFailureOrigin::service);
  // A null pointer is accepted and takes the service origin.
  EXPECT_EQ(failureOrigin(nullptr), AppFeedbackFailureOrigin::service);
}

}  // namespace
}  // namespace core::feedback
