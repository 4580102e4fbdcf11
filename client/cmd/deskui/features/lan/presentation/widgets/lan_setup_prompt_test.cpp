/*
 * Runs the setup prompt through its combinations of done and missing steps. The first test builds
 * the widget from a table, finds its button and title by object name, clicks, and compares the
 * step the callback receives with the step the widget reports. The second skips the widget and
 * calls the state factory, to pin the exact joined sentences and one slug.
 */
#include "features/lan/presentation/widgets/lan_setup_prompt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace features::lan_sharing {
namespace {

using Step = LanSetupPromptAction;

TEST(LanSetupPromptTest, ShowsTheFirstMissingStepWithItsKeyAndReportsIt) {
  struct Case {
    bool password, channel, capability;
    std::optional<Step> step;
    const char* key;
    const char* title;
  };
  // Order matters more than count: in the second row the channel and the capability are already
  // on, yet the missing password is still the step shown.
  const Case cases[] = {
      {false, false, false, Step::setPassword, "text_analysis_asset_sync_guide_set_password", "设置全局 LAN 密码"},
      {false, true, true, Step::setPassword, "text_analysis_asset_sync_guide_set_password", "设置全局 LAN 密码"},
      {true, false, false, Step::enableLan, "text_analysis_asset_sync_guide_enable_lan", "开启全局 LAN 通道"},
      {true, true, false, Step::enableCapability, "text_analysis_asset_sync_guide_enable_asset_sync", "开启分析资产同步"},
      {true, true, true, std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so a press recorded by an earlier row cannot satisfy the comparison
    // after the click.
    std::optional<Step> pressed;
    QWidget host;
    LanSetupPrompt prompt(c.password, c.channel, c.capability, QString::fromUtf8("分析资产同步"),
                          QString::fromUtf8("已授权的当前 space"), [&](Step s) { pressed = s; }, &host);
    EXPECT_EQ(prompt.step(), c.step) << c.key;
    auto* button = prompt.findChild<QPushButton*>(QString::fromLatin1(c.key));
    if (!c.step) {
      EXPECT_TRUE(prompt.isHidden());
      EXPECT_EQ(prompt.maximumHeight(), 0);  // takes no room
      EXPECT_TRUE(prompt.findChildren<QPushButton*>().isEmpty());
      continue;
    }
    // A failed ASSERT leaves the whole test, so the rows after it do not run; without it the click
    // below would go through a null pointer.
    ASSERT_NE(button, nullptr) << c.key;
    auto* title = prompt.findChild<QLabel*>(QStringLiteral("lan_setup_prompt_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8(c.title));
    button->click();
    EXPECT_EQ(pressed, c.step) << c.key;
  }
}

TEST(LanSetupPromptTest, TheCapabilityStepJoinsLabelAndScopeWithoutSpaces) {
  const auto state = LanSetupPromptState::from(nullptr, true, true, false, QString::fromUtf8("分析资产同步"),
                                               QString::fromUtf8("已授权的当前 space"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->description, QString::fromUtf8("当前节点尚未开放分析资产同步能力；开启后只影响已授权的当前 space。"));
  // With all three steps missing the password comes first, and its sentence uses the label alone,
  // so the empty scope leaves no gap in the text.
  const auto password = LanSetupPromptState::from(nullptr, false, false, false, QString::fromUtf8("LAN 节点发现"), {});
  ASSERT_TRUE(password);
  EXPECT_EQ(password->description, QString::fromUtf8("LAN 节点发现复用设置页的 LAN 通道密码，不会创建另一套密码。"));
  EXPECT_EQ(lanSetupPromptSlug(Step::enableCapability), "enable_asset_sync");
}

}  // namespace
}  // namespace features::lan_sharing
