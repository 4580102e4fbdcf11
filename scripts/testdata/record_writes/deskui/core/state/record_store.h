#pragma once

namespace core::state {

template <class T>
class RecordStore {
 protected:
  virtual QCoro::Task<T> readRecord() = 0;
  virtual QCoro::Task<T> writeRecord(T record) = 0;

 private:
  // Only the base sends: after the record was read.
  QCoro::Task<void> run() { co_await writeRecord(wanted_); }
  T wanted_;
};

}  // namespace core::state
