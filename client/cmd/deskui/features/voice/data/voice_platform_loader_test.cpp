#include "features/voice/data/voice_platform_loader.h"

#include "core/async/wait.h"
#include "features/voice/domain/webrtc_platform.h"

#include <QFile>

#include <gtest/gtest.h>

namespace features::voice {
namespace {

bool processMaps(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Nothing of GStreamer is in the process before voice is used; the first call loads the voice
// module and answers from it, and a device-change handler set before is handed over.
TEST(VoiceModule, TheDefaultPlatformLoadsGStreamerOnItsFirstUse) {
  if (voiceModuleLoaded()) {
    GTEST_SKIP() << "an earlier test of this process used voice";
  }
  qputenv("CORVANE_AUDIO_DEVICES", "virtual");
  EXPECT_FALSE(processMaps("libgstreamer-1.0"));
  EXPECT_TRUE(waitForPipelineTeardowns(std::chrono::milliseconds(0)));

  auto& platform = defaultWebRtcPlatform();
  platform.setDeviceChangeHandler([] {});
  EXPECT_TRUE(platform.hasDeviceChangeHandler());
  EXPECT_FALSE(voiceModuleLoaded());  // loading runs off the Qt thread

  const auto devices = core::async::blockingWait(platform.enumerateDevices());
  EXPECT_TRUE(voiceModuleLoaded());
  EXPECT_TRUE(processMaps("libgstreamer-1.0"));
  QStringList ids;
  for (const auto& device : devices) {
    ids.append(device.deviceId);
  }
  EXPECT_TRUE(ids.contains(QStringLiteral("virtual-microphone"))) << ids.join(',').toStdString();

  platform.setDeviceChangeHandler({});
  EXPECT_FALSE(platform.hasDeviceChangeHandler());
  EXPECT_TRUE(waitForPipelineTeardowns(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace features::voice
