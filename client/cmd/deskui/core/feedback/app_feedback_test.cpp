#include "core/feedback/app_feedback.h"

#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"

#include <gtest/gtest.h>

namespace core::feedback {
namespace {

class AppFeedbackTest : public ::testing::Test {
 protected:
  AppFeedbackNotifier& notifier() { return container_.read(appFeedbackProvider.notifier()); }
  AppFeedbackEvent last() { return *container_.read(appFeedbackProvider); }
  state::ProviderContainer container_;
};

TEST_F(AppFeedbackTest, SequenceCountsEveryPublicationAndNotifiesEqualOnes) {
  EXPECT_FALSE(container_.read(appFeedbackProvider));
  int heard = 0;
  auto sub = container_.listen(appFeedbackProvider, [&heard](const std::optional<AppFeedbackEvent>&) { ++heard; });
  notifier().success("saved", QString("t"));
  notifier().success("saved", QString("t"));
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(last().sequence, 2);
  EXPECT_EQ(last().title, QString("t"));
  EXPECT_FALSE(last().diagnosticId);
  EXPECT_FALSE(last().errorGuidance);
}

TEST_F(AppFeedbackTest, DiagnosticIdNormalisation) {
  notifier().error("失败 (VT-1234)", std::nullopt, QString("VT-2002"));
  EXPECT_FALSE(last().diagnosticId);
  notifier().error("失败", std::nullopt, QString("  vt-2002 "));
  EXPECT_EQ(last().diagnosticId, QString("VT-2002"));
  for (const auto& id : {std::optional<QString>("VT-20021"), std::optional<QString>("XX-2002"),
                         std::optional<QString>()}) {
    notifier().error("失败", std::nullopt, id);
    EXPECT_EQ(last().diagnosticId, QString("VT-2000"));
  }
  // Inside a longer word the id does not count as named.
  notifier().error("codeVT-1234x", std::nullopt, QString("VT-2002"));
  EXPECT_EQ(last().diagnosticId, QString("VT-2002"));
}

TEST_F(AppFeedbackTest, GuidanceUnlessTheMessageExplainsItself) {
  notifier().error("Data status: kept");
  ASSERT_TRUE(last().errorGuidance);
  EXPECT_EQ(*last().errorGuidance, (AppFeedbackErrorGuidance{AppFeedbackDataState::completionUnknown,
                                                             AppFeedbackRetryState::notAutomatic}));
  notifier().error("資料狀態：無 自動重試：無");
  EXPECT_FALSE(last().errorGuidance);

  const AppFeedbackErrorGuidance guidance{AppFeedbackDataState::existingResultsPreserved,
                                          AppFeedbackRetryState::automatic};
  EXPECT_EQ(errorGuidanceLines(guidance, std::nullopt),
            QStringList({"数据状态：失败前已完成的结果仍会保留。", "自动重试：系统正在重试同一操作，不会创建新的请求。",
                         "下一步：等待自动重试；长时间无变化时刷新状态或联系支持。"}));
  const i18n::I18nService en({{"common.error_guidance.next.refresh", "Next step: refresh"}},
                             core::i18n::LANGUAGE_EN_US);
  EXPECT_EQ(errorGuidanceLines({AppFeedbackDataState::unchanged, AppFeedbackRetryState::userRetryAvailable}, en)[2],
            "Next step: refresh");
}

TEST_F(AppFeedbackTest, ActionNeedsLabelAndCallback) {
  int pressed = 0;
  notifier().info("i", FeedbackAction{"重试", [&pressed] { ++pressed; }});
  ASSERT_TRUE(last().hasAction());
  (*last().onAction)();
  EXPECT_EQ(pressed, 1);
  notifier().warning("w", FeedbackAction{"重试", nullptr});
  EXPECT_FALSE(last().hasAction());
  notifier().publish(AppFeedbackEvent{.message = "x", .actionLabel = std::nullopt,
                                      .onAction = std::make_shared<const std::function<void()>>([] {})});
  EXPECT_FALSE(last().hasAction());
}

// A failure on this machine changed nothing and involved no service: the unchanged data line and
// no diagnostic id, in the language it was worded in and also inside a page's longer message.
TEST(AppFeedbackLocalFailure, NothingChangedAndNoServiceId) {
  const i18n::I18nService en({{"common.local_failure.disk_full", "The disk is full; nothing could be written: {path}"}},
                             core::i18n::LANGUAGE_EN_US);
  state::ProviderContainer chinese;
  state::ProviderContainer english(
      {i18n::effectiveI18nProvider.overrideWithValue(std::optional<i18n::I18nService>(en))});
  struct Case {
    state::ProviderContainer* container;
    QString message;
  };
  const Case local[] = {
      {&chinese, localFailureText(std::nullopt, file::LocalFailureCause::diskFull, "/out/a.png")},
      {&chinese, "转换失败：" + localFailureText(std::nullopt, file::LocalFailureCause::nameTooLong, "/out/b")},
      {&chinese, localFailureText(std::nullopt, file::LocalFailureCause::folderNotWritable, "/ro")},
      {&english, "Export failed: " + localFailureText(en, file::LocalFailureCause::diskFull, "/out/a.png")},
  };
  for (const auto& c : local) {
    auto& notifier = c.container->read(appFeedbackProvider.notifier());
    notifier.error(c.message);
    const auto event = *c.container->read(appFeedbackProvider);
    EXPECT_FALSE(event.diagnosticId) << c.message.toStdString();
    ASSERT_TRUE(event.errorGuidance) << c.message.toStdString();
    EXPECT_EQ(event.errorGuidance->dataState, AppFeedbackDataState::unchanged) << c.message.toStdString();
  }

  // Anything else keeps the unknown outcome and the default id; what a page says outright wins.
  auto& notifier = chinese.read(appFeedbackProvider.notifier());
  notifier.error("服务未响应");
  EXPECT_EQ(chinese.read(appFeedbackProvider)->errorGuidance->dataState, AppFeedbackDataState::completionUnknown);
  EXPECT_EQ(chinese.read(appFeedbackProvider)->diagnosticId, QString("VT-2000"));
  notifier.error(local[0].message, std::nullopt, QString("VT-6003"), std::nullopt,
                 AppFeedbackDataState::existingResultsPreserved);
  EXPECT_EQ(chinese.read(appFeedbackProvider)->diagnosticId, QString("VT-6003"));
  EXPECT_EQ(chinese.read(appFeedbackProvider)->errorGuidance->dataState, AppFeedbackDataState::existingResultsPreserved);
}

}  // namespace
}  // namespace core::feedback
