/*
 * Checks the billing notice mapping and one approval risk key, without any widget. The notices are
 * brace-initialized by position, so reordering the fields of P2PFileBillingNotice would change
 * what these cases test.
 */
#include "features/agent/workbench/presentation/models/p2p_billing_notice_presentation.h"
#include "features/agent/workbench/presentation/models/run_approval_presentation.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

TEST(P2PFileBillingNoticePresentation, KindsAndAmounts) {
  const auto reserved = P2PFileBillingNoticePresentation::fromNotice({1, std::nullopt, std::nullopt, 0});
  // ASSERT stops the test here on an empty result, before the lines below dereference it.
  ASSERT_TRUE(reserved.has_value());
  EXPECT_EQ(reserved->key, QStringLiteral("rag.p2p_billing.reserved"));
  EXPECT_EQ(reserved->args.value(QStringLiteral("amount")), QStringLiteral("—"));
  // Reserved 5 and charged 7 are both set, so "7" proves that kind 3 reads the charged amount.
  EXPECT_EQ(P2PFileBillingNoticePresentation::fromNotice({3, 5, 7, 0})->args.value(QStringLiteral("amount")),
            QStringLiteral("7"));
  EXPECT_EQ(P2PFileBillingNoticePresentation::fromNotice({6, {}, {}, 0})->args.value(QStringLiteral("amount")),
            QStringLiteral("0"));
  EXPECT_TRUE(P2PFileBillingNoticePresentation::fromNotice({2, {}, {}, 0})->args.isEmpty());
  // 0 and 9 lie just outside the handled kinds 1 to 8.
  EXPECT_FALSE(P2PFileBillingNoticePresentation::fromNotice({0, {}, {}, 0}).has_value());
  EXPECT_FALSE(P2PFileBillingNoticePresentation::fromNotice({9, {}, {}, 0}).has_value());
  EXPECT_EQ(runToolApprovalRiskReasonI18nKey(RunToolApprovalRiskReason::workspaceBoundaryUnproven),
            QStringLiteral("notification.tool_approval.risk_reasons.workspace_boundary_unproven"));
}

}  // namespace
}  // namespace features::agent
