#pragma once

// Band-wise pixel work: a pool of pixel threads shared by every local image service, a row
// counter that one thread raises and others wait on, and a two-thread pipe that hands bands of
// rows from a producer to a consumer in order (decode or compute on one side, encode on the
// other), so that the stages overlap and no stage holds a whole picture it does not need.
//
// Pure plumbing; no Qt object is touched, so everything may run on any worker thread.

#include <QtGlobal>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace features::image_tools {

// Runs body(i) for every i in 0..count − 1 on the pixel threads and the calling thread, and
// returns when all are done. Safe to call from a body (the caller always works on its own job, so
// nothing waits on a busy pool). The first exception of a body is raised after all have ended.
void parallelFor(int count, const std::function<void(int)>& body);

// Rows 0..ready − 1 of a picture are there. A waiter raises what the producer failed with.
class RowProgress final {
 public:
  void publish(int ready);
  void fail(std::exception_ptr error);
  // Blocks until at least rows are ready (or the producer failed); answers the ready count.
  int waitFor(int rows);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int ready_ = 0;
  std::exception_ptr error_;
};

// Runs produce(firstRow, rows, pixels, stride) for consecutive bands of bandRows rows of a
// width-wide QRgb picture on the calling thread, and consume(firstRow, rows, pixels, stride) for
// each band in order on a thread of its own, with a few bands in flight. An exception on either
// side stops both and is raised here.
using BandFn = std::function<void(int firstRow, int rows, uchar* pixels, qsizetype stride)>;
void pipeBands(int height, int width, int bandRows, const BandFn& produce, const BandFn& consume);

}  // namespace features::image_tools
