#include "core/feedback/app_feedback.h"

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

}  // namespace
}  // namespace core::feedback
