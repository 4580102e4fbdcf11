/*
 * Turns the numeric kind of a billing notice into a translation key, a Chinese fallback text and
 * the arguments for its placeholder. fromNotice picks the wording and the amount that belongs to
 * it, and shown packs them into one value. The text keeps "{amount}" unfilled, so whoever displays
 * it has to substitute args.
 */
#include "features/agent/workbench/presentation/models/p2p_billing_notice_presentation.h"

namespace features::agent {

namespace {

// Only an absent amount gives the dash; a present 0 gives "0".
QString amountText(const std::optional<qint64>& amount) {
  return amount ? QString::number(*amount) : QStringLiteral("—");
}

// Without an amount, args stays empty, which suits the texts that have no placeholder.
P2PFileBillingNoticePresentation shown(const char* key, const char* fallback, std::optional<QString> amount = {}) {
  P2PFileBillingNoticePresentation p{QString::fromUtf8(key), QString::fromUtf8(fallback), {}};
  if (amount) {
    p.args.insert(QStringLiteral("amount"), *amount);
  }
  return p;
}

}  // namespace

std::optional<P2PFileBillingNoticePresentation> P2PFileBillingNoticePresentation::fromNotice(
    const P2PFileBillingNotice& notice) {
  switch (notice.kind) {
    case 1:
      return shown("rag.p2p_billing.reserved", "已预留 {amount} 积分；仅首次有效数据读取会完成扣费",
                   amountText(notice.reservedAmount));
    case 2:
      return shown("rag.p2p_billing.zero_price_opened", "本次沃岚共享网络文件下载价格为 0 积分，未预留积分");
    case 3:
      return shown("rag.p2p_billing.charged_once", "已扣除 {amount} 积分；本次沃岚共享网络文件下载续传不会重复扣费",
                   amountText(notice.chargedAmount));
    case 4:
      return shown("rag.p2p_billing.zero_price_activated", "已开始传输；本次沃岚共享网络文件下载为 0 积分");
    case 5:
      return shown("rag.p2p_billing.replayed_no_additional_charge",
                   "已确认本次沃岚共享网络文件下载的既有扣费，重放或续传未重复扣费");
    case 6:
      // releasedAmount is a plain number, so it skips amountText and 0 reads "0".
      return shown("rag.p2p_billing.released", "下载未进入有效数据传输，已释放 {amount} 预留积分",
                   QString::number(notice.releasedAmount));
    case 7:
      return shown("rag.p2p_billing.empty_file_released", "来源文件为空，已释放 {amount} 预留积分",
                   QString::number(notice.releasedAmount));
    case 8:
      return shown("rag.p2p_billing.completed_recovery_no_additional_charge",
                   "已恢复完成的沃岚共享网络文件下载，未重复扣费");
    default:
      return std::nullopt;
  }
}

}  // namespace features::agent
