#include "core/state/record_store.h"

namespace core::state {

RecordTicket nextRecordTicket() {
  // One order for every store: a list's read may be offered to several of them.
  static RecordTicket last = 0;
  return ++last;
}

}  // namespace core::state
