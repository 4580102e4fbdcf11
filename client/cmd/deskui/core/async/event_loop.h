#pragma once

// Work queued behind the current event batch of the Qt thread ("a later turn").

#include <QPointer>

#include <functional>

class QObject;

namespace core::async {

// Runs fn on the Qt thread in a later turn of the event loop. Safe to call from any thread.
void post(std::function<void()> fn);

// Runs fn in a later turn unless context is destroyed first (a null context guards nothing).
void post(const QObject* context, std::function<void()> fn);

// "After the current frame": one zero-delay step queued behind the current event batch.
inline void afterFrame(const QObject* context, std::function<void()> fn) { post(context, std::move(fn)); }

// Runs fn; an exception is logged instead of reaching the Qt event dispatch.
// Posted work and timer callbacks run this way.
void runGuarded(const std::function<void()>& fn, const char* what);

// Number of posted callbacks that have not run yet.
[[nodiscard]] int pendingPosts();

// For tests: runs posted callbacks and Qt events until nothing posted remains
// (bounded, so a callback that keeps re-posting cannot hang the caller).
void drainEvents();

}  // namespace core::async
