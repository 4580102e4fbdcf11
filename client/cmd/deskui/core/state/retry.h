#pragma once

// Automatic retry of a failed asynchronous provider. Off unless a provider's
// options carry a policy. While a retry is pending the provider reports loading
// with the failure attached; only the failure after the last retry shows as error.

#include "core/async/clock.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/paging/stream_ended.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>

namespace core::state {

struct RetryPolicy {
  int maxRetries = 10;
  core::async::Duration initialDelay{200};
  double factor = 2.0;
  core::async::Duration maxDelay{6400};
  // Which failures are retried; by default every one except programming errors
  // (std::logic_error and what derives from it) and a listing or stream that was given up (a paging
  // refusal, a reopen failure, a stream that ended): asking again would only repeat what was refused.
  std::function<bool(std::exception_ptr)> shouldRetry;

  // Delay before the retry numbered n, counted from 0: initialDelay * factor^n, capped.
  [[nodiscard]] core::async::Duration delayFor(int n) const {
    double d = static_cast<double>(initialDelay.count());
    for (int i = 0; i < n && d < static_cast<double>(maxDelay.count()); ++i) {
      d *= factor;
    }
    return std::min(core::async::Duration(static_cast<long long>(d)), maxDelay);
  }

  [[nodiscard]] bool retries(std::exception_ptr e) const {
    if (shouldRetry) {
      return shouldRetry(e);
    }
    try {
      std::rethrow_exception(e);
    } catch (const std::logic_error&) {
      return false;
    } catch (const core::paging::PagingFailure&) {
      return false;
    } catch (const core::paging::ReopenFailure&) {
      return false;
    } catch (const core::paging::StreamEnded&) {
      return false;
    } catch (...) {
      return true;
    }
  }

  // 200 ms doubling up to 6.4 s, at most 10 retries.
  [[nodiscard]] static RetryPolicy standard() { return RetryPolicy{}; }
};

}  // namespace core::state
