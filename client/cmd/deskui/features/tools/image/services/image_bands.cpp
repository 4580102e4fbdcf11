/*
 * Spreads indexed work over a job queue that detached threads and the calling thread drain
 * together, and passes rows between threads by means of counters. For parallelFor, one
 * process-wide pool hands out each index once from an atomic counter, while a second counter tells
 * the caller when the last body has ended. RowProgress and pipeBands do not use that pool; they
 * guard their counts with a mutex and wake the waiters after each change. An exception is stored
 * as a pointer and rethrown in the thread that waits for the result.
 */
#include "features/tools/image/services/image_bands.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace features::image_tools {

namespace {

struct PoolJob {
  // Borrowed from the caller of run, which stays blocked until every index has finished. A thread
  // that reaches the job later draws an index past the end and never dereferences this.
  const std::function<void(int)>* body = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<int> finished{0};
  std::mutex mutex;
  std::condition_variable done;
  std::exception_ptr error;
};

class PixelPool final {
 public:
  PixelPool() {
    // The caller works too, so 8 cores give 7 threads. An unknown core count of 0 is raised to 1
    // and gives no threads, leaving everything to the caller.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16) - 1;
    for (int i = 0; i < threads; ++i) {
      // Never joined: the pool lives as long as the process and its threads sleep when idle.
      std::thread([this] { work(); }).detach();
    }
  }

  void run(int count, const std::function<void(int)>& body) {
    auto job = std::make_shared<PoolJob>();
    job->body = &body;
    job->count = count;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(job);
    }
    wake_.notify_all();
    runSome(*job);
    drop(job);
    std::unique_lock lock(job->mutex);
    job->done.wait(lock, [&] { return job->finished.load() == job->count; });
    if (job->error) {
      std::rethrow_exception(job->error);
    }
  }

 private:
  static void runSome(PoolJob& job) {
    for (;;) {
      const int i = job.next.fetch_add(1);
      if (i >= job.count) {
        return;
      }
      try {
        (*job.body)(i);
      } catch (...) {
        std::lock_guard lock(job.mutex);
        if (!job.error) {
          job.error = std::current_exception();
        }
      }
      if (job.finished.fetch_add(1) + 1 == job.count) {
        // Taking the mutex closes the gap between the waiter's check of finished and its sleep;
        // without it the last wake-up could be lost.
        std::lock_guard lock(job.mutex);
        job.done.notify_all();
      }
    }
  }

  void drop(const std::shared_ptr<PoolJob>& job) {
    std::lock_guard lock(mutex_);
    // The caller and several workers may each drop the same job; repeating it changes nothing.
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
  }

  void work() {
    for (;;) {
      std::shared_ptr<PoolJob> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = jobs_.front();
      }
      runSome(*job);
      drop(job);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<PoolJob>> jobs_;
};

PixelPool& pixelPool() {
  static auto* pool = new PixelPool();  // never destroyed, see above
  return *pool;
}

}  // namespace

void parallelFor(int count, const std::function<void(int)>& body) {
  if (count <= 0) {
    return;
  }
  if (count == 1) {
    body(0);
    return;
  }
  pixelPool().run(count, body);
}

void RowProgress::publish(int ready) {
  {
    std::lock_guard lock(mutex_);
    ready_ = std::max(ready_, ready);
  }
  changed_.notify_all();
}

void RowProgress::fail(std::exception_ptr error) {
  {
    std::lock_guard lock(mutex_);
    if (!error_) {
      error_ = std::move(error);
    }
  }
  changed_.notify_all();
}

int RowProgress::waitFor(int rows) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ready_ >= rows || error_; });
  // A failure wins even when enough rows are ready.
  if (error_) {
    std::rethrow_exception(error_);
  }
  return ready_;
}

void pipeBands(int height, int width, int bandRows, const BandFn& produce, const BandFn& consume) {
  if (height <= 0) {
    return;
  }
  const int rows = std::max(1, bandRows);
  // Rounds up: 10 rows in bands of 4 give (10 + 3) / 4 = 3 bands, the last one holding 2 rows.
  const int bands = (height + rows - 1) / rows;
  constexpr int kBuffers = 4;
  const qsizetype stride = static_cast<qsizetype>(std::max(1, width)) * 4;
  std::vector<std::vector<uchar>> buffers(static_cast<size_t>(std::min(kBuffers, bands)));
  for (auto& buffer : buffers) {
    buffer.resize(static_cast<size_t>(stride) * static_cast<size_t>(rows));
  }
  const int bufferCount = static_cast<int>(buffers.size());
  std::mutex mutex;
  std::condition_variable changed;
  int produced = 0;
  int consumed = 0;
  bool stop = false;
  std::exception_ptr error;
  const auto failWith = [&](std::exception_ptr e) {
    {
      std::lock_guard lock(mutex);
      if (!error) {
        error = std::move(e);
      }
      stop = true;
    }
    changed.notify_all();
  };
  std::thread consumer([&] {
    try {
      for (int band = 0; band < bands; ++band) {
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return produced > band || stop; });
          // After a stop, bands that were already produced are still consumed; the thread leaves
          // at the first one that is missing.
          if (stop && produced <= band) {
            return;
          }
        }
        const int first = band * rows;
        consume(first, std::min(rows, height - first), buffers[static_cast<size_t>(band % bufferCount)].data(), stride);
        {
          std::lock_guard lock(mutex);
          consumed = band + 1;
        }
        changed.notify_all();
      }
    } catch (...) {
      failWith(std::current_exception());
    }
  });
  try {
    for (int band = 0; band < bands; ++band) {
      {
        std::unique_lock lock(mutex);
        // Band b reuses the buffer of band b - bufferCount, so that one must be consumed first:
        // with 4 buffers, band 4 waits until consumed is 1. This keeps both sides off the same
        // pixels without locking them.
        changed.wait(lock, [&] { return band - consumed < bufferCount || stop; });
        if (stop) {
          break;
        }
      }
      const int first = band * rows;
      produce(first, std::min(rows, height - first), buffers[static_cast<size_t>(band % bufferCount)].data(), stride);
      {
        std::lock_guard lock(mutex);
        produced = band + 1;
      }
      changed.notify_all();
    }
  } catch (...) {
    failWith(std::current_exception());
  }
  // The consumer refers to locals of this function, so it has to end before they do; after the
  // join, error can be read without the mutex.
  consumer.join();
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace features::image_tools
