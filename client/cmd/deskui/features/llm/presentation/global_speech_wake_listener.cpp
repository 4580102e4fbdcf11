/*
 * Keeps the constructor's settings and lays the child out edge to edge; a null child leaves the
 * layout empty.
 */
#include "features/llm/presentation/global_speech_wake_listener.h"

#include "core/router/router.h"

#include <QVBoxLayout>

namespace features::llm {

GlobalSpeechWakeListener::GlobalSpeechWakeListener(bool enabled, core::router::Router* router, QWidget* child,
                                                   SpeechWakeTimeouts timeouts, QWidget* parent)
    : QWidget(parent), listening_(enabled), router_(router), child_(child), timeouts_(timeouts) {
  setObjectName(QString::fromLatin1(kGlobalSpeechWakeListenerKey));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child != nullptr) {
    layout->addWidget(child);
  }
}

// The guarded pointer turns null once the router is destroyed, and the cast passes null on, so
// callers must check the result.
core::router::Router* GlobalSpeechWakeListener::router() const {
  return qobject_cast<core::router::Router*>(router_.data());
}

}  // namespace features::llm
