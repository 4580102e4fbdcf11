/*
 * Tests the install plan review from both sides: mcpInstallPlanRows as a plain function from plan
 * to rows, and MCPInstallPlanDialog through its real widgets. Each test starts from the plan()
 * fixture, changes a copy where needed, and compares exact texts. The dialog tests that approve
 * fill the password fields, tick consent, click the approve button and then read takeResult.
 * Fields are found by object name, or by echo mode where two names would be equal.
 */
#include "features/agent/settings/presentation/mcp/mcp_install_plan_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// The base plan: a stdio server with one required secret, TOKEN, and one optional secret, REGION,
// that has no label. Source, trust, permissions, tools and risks stay at their defaults, so a test
// sees rows for those only when it sets them.
MCPServerInstallPlan plan() {
  MCPServerInstallPlan p;
  p.marketId = QStringLiteral("fs");
  p.displayName = QStringLiteral("Files");
  p.configuration.transportType = MCPMarketTransportType::stdio;
  p.configuration.endpoint = QStringLiteral("npx");
  p.requiredSecrets = {{QStringLiteral("TOKEN"), QStringLiteral("Token"), QString(), true},
                       {QStringLiteral("REGION"), QString(), QString(), false}};
  return p;
}

TEST(MCPInstallPlan, RowsFollowThePlan) {
  auto p = plan();
  // Unrestricted access is paired with a host list on purpose: the row must state the wider access
  // and not the single host.
  p.permissions.networkAccess = MCPInstallNetworkAccess::unrestricted;
  p.permissions.networkHosts = {QStringLiteral("api.example.com")};
  p.permissions.filesystemAccess = MCPInstallFilesystemAccess::none;
  // The package name is empty, so the download row has only the runtime to name and reads "npm ·
  // Node.js".
  p.dependency = {MCPMarketRuntimeType::node, MCPMarketPackageManagerType::npm, QString(), QString(), true};
  // Ten tools are two more than the row shows, which makes the cap of eight visible in the split
  // below.
  for (int i = 0; i < 10; ++i) p.toolPreview.append({QStringLiteral("t%1").arg(i)});
  const auto rows = mcpInstallPlanRows(p);
  QStringList keys;
  for (const auto& row : rows) keys.append(row.labelKey);
  // The exact list also proves what is left out: filesystem access of none and an empty risk list
  // add no row.
  EXPECT_EQ(keys, (QStringList{"mcp.install_plan.connection", "mcp.install_plan.network_access", "mcp.install_plan.download",
                               "mcp.install_plan.tools"}));
  EXPECT_EQ(rows[1].value, QString::fromUtf8("可发起不受域名限制的出站连接"));
  EXPECT_EQ(rows[2].value, QStringLiteral("npm · Node.js"));
  EXPECT_EQ(rows[3].value.split(QStringLiteral(", ")).size(), 8);

  // With access set to none the listed host still gets a row, now showing the host itself. Naming
  // a package likewise replaces the runtime in the download row.
  p.permissions.networkAccess = MCPInstallNetworkAccess::none;
  p.dependency.packageName = QStringLiteral("@scope/server");
  p.dependency.packageVersion = QStringLiteral("1.2.0");
  const auto hosts = mcpInstallPlanRows(p);
  EXPECT_EQ(hosts[1].value, QStringLiteral("api.example.com"));
  EXPECT_EQ(hosts[2].value, QStringLiteral("npm · @scope/server@1.2.0"));
}

TEST(MCPInstallPlan, ConsentAndRequiredSecretsGateTheAnswer) {
  QWidget host;
  host.resize(800, 900);
  host.show();
  MCPInstallPlanDialog dialog(&host, plan());
  dialog.show();
  // Object names end in the lower-case slug of the key, so TOKEN is found as
  // mcp_install_secret_token.
  auto* token = dialog.findChild<QLineEdit*>(QStringLiteral("mcp_install_secret_token"));
  auto* region = dialog.findChild<QLineEdit*>(QStringLiteral("mcp_install_secret_region"));
  ASSERT_NE(token, nullptr);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(token->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(dialog.approveButton()->isEnabled());
  dialog.consentBox()->setChecked(true);
  EXPECT_FALSE(dialog.approveButton()->isEnabled());  // the required token is missing
  // Three spaces count as blank for a required secret, so consent alone still does not open the
  // gate.
  token->setText(QStringLiteral("   "));
  EXPECT_FALSE(dialog.approveButton()->isEnabled());
  token->setText(QStringLiteral("s3cret"));
  // A blank optional secret does not hold up approval, and its two spaces must come back untrimmed
  // in the answer.
  region->setText(QStringLiteral("  "));
  EXPECT_TRUE(dialog.approveButton()->isEnabled());
  // Consent is weighed again on every toggle, so withdrawing it closes the gate even with the
  // token filled in.
  dialog.consentBox()->setChecked(false);
  EXPECT_FALSE(dialog.approveButton()->isEnabled());
  dialog.consentBox()->setChecked(true);
  dialog.approveButton()->click();
  // The click closes the dialog before it returns, so the answer is ready here. It holds its own
  // copy of the values, as the fields are empty by then.
  const auto answer = dialog.takeResult();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 2);
  EXPECT_EQ(answer->at(0).value, QStringLiteral("s3cret"));
  EXPECT_EQ(answer->at(1).value, QStringLiteral("  "));  // optional, sent as typed
  EXPECT_TRUE(token->text().isEmpty());  // wiped once the dialog closed
}

// Two secret names with one slug each keep their own field and value.
TEST(MCPInstallPlan, SecretsSharingASlugStayApart) {
  QWidget host;
  host.resize(800, 900);
  host.show();
  auto p = plan();
  p.requiredSecrets = {{QStringLiteral("API_KEY"), QStringLiteral("Key"), QString(), true},
                       {QStringLiteral("api-key"), QStringLiteral("Other key"), QString(), true}};
  MCPInstallPlanDialog dialog(&host, p);
  dialog.show();
  QList<QLineEdit*> fields;
  // Both keys give the same object name, so a lookup by name could not tell the fields apart;
  // password echo picks out exactly the secret fields.
  for (auto* f : dialog.findChildren<QLineEdit*>()) {
    if (f->echoMode() == QLineEdit::Password) fields.append(f);
  }
  ASSERT_EQ(fields.size(), 2);
  fields[0]->setText(QStringLiteral("first"));
  fields[1]->setText(QStringLiteral("second"));
  dialog.consentBox()->setChecked(true);
  ASSERT_TRUE(dialog.approveButton()->isEnabled());
  dialog.approveButton()->click();
  const auto answer = dialog.takeResult();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 2);
  // The answer carries the plan's own key spelling, not the slug, and keeps plan order.
  EXPECT_EQ(answer->at(0).key, QStringLiteral("API_KEY"));
  EXPECT_EQ(answer->at(0).value, QStringLiteral("first"));
  EXPECT_EQ(answer->at(1).key, QStringLiteral("api-key"));
  EXPECT_EQ(answer->at(1).value, QStringLiteral("second"));
}

// A skill's missing MCP server is reviewed in its own words; the market's review keeps its own.
TEST(MCPInstallPlan, ASkillsDependencyIsReviewedInItsOwnWords) {
  auto p = plan();
  p.configuration.transportType = MCPMarketTransportType::sse;
  p.configuration.endpoint = QStringLiteral("https://mcp.example.com");
  p.riskFlags = {MCPMarketRiskFlag::unspecified};
  p.dependency = {MCPMarketRuntimeType::node, MCPMarketPackageManagerType::npm, QStringLiteral("pkg"),
                  QStringLiteral("1.2.0"), true};
  // The three texts that differ between the wordings for one and the same plan; the row order and
  // count stay equal.
  struct Case {
    MCPInstallPlanWording wording;
    QString connection, download, risks;
  };
  for (const auto& c : {Case{MCPInstallPlanWording::skillDependency, QStringLiteral("SSE · https://mcp.example.com"),
                             QStringLiteral("Node pkg@1.2.0"), QString::fromUtf8("未知风险")},
                        Case{MCPInstallPlanWording::marketSettings, QStringLiteral("sse · https://mcp.example.com"),
                             QStringLiteral("npm · pkg@1.2.0"), QString::fromUtf8("风险未说明")}}) {
    const auto rows = mcpInstallPlanRows(p, nullptr, c.wording);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value, c.connection);
    EXPECT_EQ(rows[1].value, c.download);
    EXPECT_EQ(rows[2].value, c.risks);
  }
  // With neither a package nor a known runtime, the skill wording falls back to an unknown
  // runtime, although npm is still set as the package manager.
  p.dependency.packageName.clear();
  p.dependency.runtime = MCPMarketRuntimeType::unspecified;
  EXPECT_EQ(mcpInstallPlanRows(p, nullptr, MCPInstallPlanWording::skillDependency)[1].value, QString::fromUtf8("未知运行时"));

  QWidget host;
  host.resize(800, 900);
  host.show();
  MCPInstallPlanDialog dialog(&host, plan(), MCPInstallPlanWording::skillDependency);
  QStringList texts;
  // The dialog is never shown here, so its labels must carry their texts from construction on.
  for (auto* l : dialog.findChildren<QLabel*>()) texts.append(l->text());
  EXPECT_TRUE(texts.contains(QString::fromUtf8("来源未知 ·  · /"))) << texts.join(u'|').toStdString();
}

// Two entries with one key each get a field, showing one text; the answer has an input per entry.
TEST(MCPInstallPlan, ARepeatedKeyShowsAFieldPerEntryWithOneText) {
  QWidget host;
  host.resize(800, 900);
  host.show();
  auto p = plan();
  // One key is listed as required and again as optional, so filling either field has to satisfy
  // the required entry.
  p.requiredSecrets = {{QStringLiteral("TOKEN"), QStringLiteral("Token"), QString(), true},
                       {QStringLiteral("TOKEN"), QStringLiteral("Token again"), QString(), false}};
  MCPInstallPlanDialog dialog(&host, p, MCPInstallPlanWording::skillDependency);
  dialog.show();
  const auto fields = dialog.findChildren<QLineEdit*>(QStringLiteral("mcp_install_secret_token"));
  ASSERT_EQ(fields.size(), 2);
  // Key events go into the second, optional field as a user would type them; the first must
  // follow, which is also what enables approval below.
  QTest::keyClicks(fields[1], QStringLiteral("abc"));
  EXPECT_EQ(fields[0]->text(), QStringLiteral("abc"));
  dialog.consentBox()->setChecked(true);
  ASSERT_TRUE(dialog.approveButton()->isEnabled());
  dialog.approveButton()->click();
  const auto answer = dialog.takeResult();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 2);
  for (const auto& input : *answer) {
    EXPECT_EQ(input.key, QStringLiteral("TOKEN"));
    EXPECT_EQ(input.value, QStringLiteral("abc"));
  }
}

// A secret's label from the market is shown as it reads, and its "&" binds no Alt key to the field.
TEST(MCPInstallPlan, AnAmpersandInASecretsLabelIsShownAndBindsNoKey) {
  QWidget host;
  host.resize(800, 900);
  host.show();
  auto p = plan();
  p.requiredSecrets = {{QStringLiteral("CLIENT"), QStringLiteral("Client ID & Secret"), QString(), true}};
  MCPInstallPlanDialog dialog(&host, p);
  dialog.show();
  dialog.activateWindow();
  // Keyboard focus only holds in an active window, so the focus checks at the end would mean
  // nothing without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("mcp_install_secret_client"));
  ASSERT_NE(field, nullptr);
  QLabel* caption = nullptr;
  for (auto* label : dialog.findChildren<QLabel*>()) {
    // The caption is recognised by its buddy link, the same link through which a label's "&"
    // shortcut would move focus to the field.
    if (label->buddy() == field) caption = label;
  }
  ASSERT_NE(caption, nullptr);
  auto* read = QAccessible::queryAccessibleInterface(caption);
  ASSERT_NE(read, nullptr);
  // The accessible name must hold a single plain "&", with no doubled escape, and " *" marks the
  // secret as required.
  EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Client ID & Secret *"));
  EXPECT_EQ(field->accessibleName(), QStringLiteral("Client ID & Secret *"));
  // Focus starts on the consent box so that a shortcut reaching the field would show up as lost
  // focus.
  dialog.consentBox()->setFocus();
  QTest::keyClick(dialog.consentBox(), Qt::Key_S, Qt::AltModifier);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_TRUE(dialog.consentBox()->hasFocus());
}

}  // namespace
}  // namespace features::agent
