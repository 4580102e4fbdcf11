/*
 * Checks the listener as a plain widget, outside a provider scope: what it stores, that the child
 * fills it, and that it accepts null arguments. No machine is built here, so setListening changes
 * just the flag.
 */
#include "features/agent/workbench/presentation/global_speech_wake_listener.h"

#include "core/router/router.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

TEST(GlobalSpeechWakeListener, PassesItsChildThroughAndKeepsItsArguments) {
  core::router::RouterConfig config;
  config.routes.push_back({.path = "/", .builder = [](const core::router::RouteState&) { return new QWidget; }});
  core::router::Router router(config);
  auto* child = new QLabel(QStringLiteral("app"));
  // Guarded pointer: it turns null when the child is deleted, which shows after the block that the
  // listener owned it.
  QPointer<QLabel> watch = child;
  {
    GlobalSpeechWakeListener listener(false, &router, child);
    EXPECT_EQ(listener.objectName(), "global_speech_wake_listener");
    EXPECT_EQ(listener.child(), child);
    EXPECT_EQ(child->parentWidget(), &listener);
    EXPECT_EQ(listener.router(), &router);
    EXPECT_FALSE(listener.isListening());
    // 5 s, 5 s and 300 s, in this order.
    EXPECT_EQ(listener.timeouts(), (SpeechWakeTimeouts{std::chrono::seconds(5), std::chrono::seconds(5),
                                                       std::chrono::seconds(300)}));
    listener.setListening(true);
    EXPECT_TRUE(listener.isListening());
    // The layout has no margins, so the child takes the whole rectangle once shown.
    listener.resize(400, 300);
    listener.show();
    EXPECT_EQ(child->geometry(), listener.rect());
  }
  EXPECT_TRUE(watch.isNull());
  GlobalSpeechWakeListener empty(true, nullptr, nullptr);
  EXPECT_EQ(empty.child(), nullptr);
  EXPECT_EQ(empty.router(), nullptr);
}

}  // namespace
}  // namespace features::agent
