#include "core/audio/audio_file_player.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace core::audio {
namespace {

bool processMaps(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

bool waitUntil(const std::function<bool()>& done, int ms = 20'000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

// A tenth of a second of 16-bit mono silence.
QString writeSilence(const QTemporaryDir& dir) {
  const quint32 rate = 8000;
  const quint32 samples = rate / 10;
  QByteArray wav("RIFF");
  auto put32 = [&wav](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&wav](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
  put32(36 + samples * 2);
  wav.append("WAVEfmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  wav.append("data");
  put32(samples * 2);
  wav.append(QByteArray(static_cast<qsizetype>(samples) * 2, '\0'));
  const QString path = dir.filePath(QStringLiteral("silence.wav"));
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(wav);
  return path;
}

// Nothing of Qt Multimedia is in the process before the first play; a stop while the module loads
// keeps the file from starting, and the next play starts it through the module's player, which
// reports back (the end of the file, or the player's own error where the machine has no output).
TEST(AudioFilePlayer, LoadsQtMultimediaOffTheQtThreadOnTheFirstPlay) {
  if (audioPlayerModuleLoaded()) {
    GTEST_SKIP() << "an earlier test of this process played audio";
  }
  EXPECT_FALSE(processMaps("libQt6Multimedia"));
  QTemporaryDir dir;
  const QString path = writeSilence(dir);
  auto player = makeAudioFilePlayer();
  int finished = 0;
  int reports = 0;
  QList<AudioFailure> failures;
  player->finished = [&] { ++finished; ++reports; };
  player->playingChanged = [&](bool) { ++reports; };
  player->failed = [&](AudioFailure failure, const QString&) { failures.append(failure); ++reports; };

  player->play(path);
  EXPECT_FALSE(audioPlayerModuleLoaded());  // loading runs off the Qt thread
  player->stop();
  ASSERT_TRUE(waitUntil([] { return audioPlayerModuleLoaded(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(processMaps("libQt6Multimedia"));
  EXPECT_EQ(reports, 0) << "a stopped file never starts";

  player->play(path);
  EXPECT_TRUE(waitUntil([&] { return reports > 0; }));
  EXPECT_FALSE(failures.contains(AudioFailure::unavailable));
  player->stop();
}

}  // namespace
}  // namespace core::audio
