/*
 * Puts paging failures into words for the log and the user, and keeps the record by which a cursor
 * refuses a continuation. The cursor counts a page first and then offers the next key to accept,
 * which either stores it or throws through fail. A refusal leaves the log ended until restart.
 */
#include "core/paging/pager.h"

#include "core/utils/text_rules.h"

namespace core::paging {

namespace {

QString logOf(PagingFailureCause cause, const QString& listing, int maxPages) {
  switch (cause) {
    case PagingFailureCause::repeatedToken:
      return listing + QStringLiteral(" returned a repeated page token");
    case PagingFailureCause::tooManyPages:
      return listing + QStringLiteral(" went past %1 pages").arg(maxPages);
    case PagingFailureCause::blankToken:
      return listing + QStringLiteral(" returned a blank page token");
    case PagingFailureCause::stalledSequence:
      return listing + QStringLiteral(" returned a sequence that did not move forward");
  }
  return listing;
}

}  // namespace

// The log line is built from listing_, as the parameter has been moved from by then; log_ must
// stay declared after the other fields. Holding the bytes lets what() return a pointer without
// allocating.
PagingFailure::PagingFailure(PagingFailureCause cause, QString listing, int maxPages)
    : cause_(cause), listing_(std::move(listing)), maxPages_(maxPages), log_(logOf(cause_, listing_, maxPages_).toUtf8()) {}

QString PagingFailure::textKey() const {
  switch (cause_) {
    case PagingFailureCause::repeatedToken:
      return QStringLiteral("common.paging.repeated_page");
    case PagingFailureCause::tooManyPages:
      return QStringLiteral("common.paging.too_many_pages");
    case PagingFailureCause::blankToken:
      return QStringLiteral("common.paging.blank_token");
    case PagingFailureCause::stalledSequence:
      return QStringLiteral("common.paging.stalled_sequence");
  }
  return {};
}

QString PagingFailure::textTemplate() const {
  switch (cause_) {
    case PagingFailureCause::repeatedToken:
      return QStringLiteral("本地服务重复返回了已经读过的一页，列表未能读完。");
    case PagingFailureCause::tooManyPages:
      return QStringLiteral("列表超过 {max} 页，未能读完。");
    case PagingFailureCause::blankToken:
      return QStringLiteral("本地服务返回了空白的续页标记，列表未能读完。");
    case PagingFailureCause::stalledSequence:
      return QStringLiteral("本地服务返回的序号没有前进，已停止读取，已显示的内容保留。");
  }
  return {};
}

QString PagingFailure::fallbackText() const {
  // Only the tooManyPages text holds the placeholder; for the others the replacement changes
  // nothing.
  return textTemplate().replace(QStringLiteral("{max}"), QString::number(maxPages_));
}

QString trimmedToken(const QString& listing, const QString& token) {
  QString trimmed = core::utils::trimmed(token);
  // An empty token passes through as the end of the list, while " " trims to empty and raises.
  if (trimmed.isEmpty() && !token.isEmpty()) {
    throw PagingFailure(PagingFailureCause::blankToken, listing, kMaxPages);
  }
  return trimmed;
}

namespace detail {

void ContinuationLog::fail(PagingFailureCause cause) {
  // Set before the throw, so that a cursor whose failure was caught reports no further page.
  ended_ = true;
  throw PagingFailure(cause, listing_, maxPages_);
}

void ContinuationLog::accept(const QByteArray& key) {
  // Repeats are tested before the cap, so a repeated key on the last allowed page is reported as
  // repeatedToken.
  if (sent_.contains(key)) fail(PagingFailureCause::repeatedToken);
  // pages_ already counts the page just read: with a cap of 3, a third page that names another one
  // fails here.
  if (pages_ >= maxPages_) fail(PagingFailureCause::tooManyPages);
  sent_.insert(key);
}

void ContinuationLog::restart() {
  pages_ = 0;
  ended_ = false;
  sent_.clear();
}

}  // namespace detail

}  // namespace core::paging
