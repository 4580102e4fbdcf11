#pragma once

// Branching a conversation: forking the current thread at a message (after a confirmation) and
// switching between the project's user threads.

#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace features::agent {

class ThreadBranchActions final {
 public:
  ThreadBranchActions() = delete;
  // Does nothing while a run is generating; a fork that did nothing posts nothing.
  static QCoro::Task<> forkFromMessage(QWidget* context, core::state::ProviderContainer* ref, QString messageId);
  // Opens nothing without a current thread or when the project has no user thread.
  static QCoro::Task<> showThreadPicker(QWidget* context, core::state::ProviderContainer* ref);
};

}  // namespace features::agent
