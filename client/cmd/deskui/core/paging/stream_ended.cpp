/*
 * Words a stream's end for the log and the user, depending on whether any value came first.
 */
#include "core/paging/stream_ended.h"

namespace core::paging {

// log_ reads the members, not the moved-from parameter, so it must stay declared after them.
StreamEnded::StreamEnded(QString stream, bool afterValues)
    : stream_(std::move(stream)),
      afterValues_(afterValues),
      log_((stream_ + (afterValues_ ? QStringLiteral(" ended while still followed")
                                    : QStringLiteral(" ended before its first value")))
               .toUtf8()) {}

QString StreamEnded::textKey() const {
  return afterValues_ ? QStringLiteral("common.stream.ended") : QStringLiteral("common.stream.ended_empty");
}

QString StreamEnded::fallbackText() const {
  return afterValues_ ? QStringLiteral("本地服务的更新已结束，不再跟随，已显示的内容保留。")
                      : QStringLiteral("本地服务的更新在送来任何内容之前就结束了，不再跟随。");
}

}  // namespace core::paging
