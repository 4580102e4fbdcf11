#include "core/paging/pager.h"

namespace core::paging {

PagingFailure::PagingFailure(PagingFailureCause cause, QString listing, int maxPages)
    : cause_(cause), listing_(std::move(listing)), maxPages_(maxPages) {
  log_ = (cause_ == PagingFailureCause::repeatedToken
              ? listing_ + QStringLiteral(" returned a repeated page token")
              : listing_ + QStringLiteral(" went past %1 pages").arg(maxPages_))
             .toUtf8();
}

QString PagingFailure::textKey() const {
  return cause_ == PagingFailureCause::repeatedToken ? QStringLiteral("common.paging.repeated_page")
                                                     : QStringLiteral("common.paging.too_many_pages");
}

QString PagingFailure::textTemplate() const {
  return cause_ == PagingFailureCause::repeatedToken
             ? QStringLiteral("本地服务重复返回了已经读过的一页，列表未能读完。")
             : QStringLiteral("列表超过 {max} 页，未能读完。");
}

QString PagingFailure::fallbackText() const {
  return textTemplate().replace(QStringLiteral("{max}"), QString::number(maxPages_));
}

PageCursor::PageCursor(QString listing, int maxPages) : listing_(std::move(listing)), maxPages_(maxPages) {}

bool PageCursor::advance(const QString& next) {
  ++pages_;
  if (next.isEmpty()) {
    ended_ = true;
    return false;
  }
  if (sent_.contains(next)) {
    ended_ = true;
    throw PagingFailure(PagingFailureCause::repeatedToken, listing_, maxPages_);
  }
  if (pages_ >= maxPages_) {
    ended_ = true;
    throw PagingFailure(PagingFailureCause::tooManyPages, listing_, maxPages_);
  }
  sent_.insert(next);
  token_ = next;
  return true;
}

std::exception_ptr PageCursor::tryAdvance(const QString& next) {
  try {
    advance(next);
  } catch (const PagingFailure&) {
    return std::current_exception();
  }
  return nullptr;
}

void PageCursor::restart() {
  pages_ = 0;
  ended_ = false;
  token_.clear();
  sent_.clear();
}

}  // namespace core::paging
