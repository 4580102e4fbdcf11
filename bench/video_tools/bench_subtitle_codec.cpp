// Parsing a 20,000-cue ASS file into cues and writing them as SRT, beside ffmpeg converting the same
// file ("ffmpeg -i in.ass out.srt", when installed). Reported per run: the wall time and the peak
// resident memory (ours: the process's peak, reset before the run; ffmpeg's: its own, through GNU
// time). The cues carry override blocks, commas and hard line breaks, and a third of them overlap.
#include "features/tools/video/domain/subtitle_srt_codec.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves the declaration of environ to the program. posix_spawn below needs it to hand this
// process's environment to the child.
extern char** environ;

namespace {

namespace vt = features::video_tools;

constexpr int kCues = 20000;

// Created on first use and removed, with all in it, when the static is destroyed at exit. The
// input, out.srt and peak.txt share it.
QTemporaryDir& work() {
  static QTemporaryDir dir;
  return dir;
}

// Writes h:mm:ss.cc with the hours unpadded. 25250 gives cs 50 and s 252, so "0:04:12.50".
QString assTime(int centiseconds) {
  const int cs = centiseconds % 100;
  const int s = centiseconds / 100;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'))
      .arg(cs, 2, 10, QLatin1Char('0'));
}

// Built once and kept. A cue starts every 250 centiseconds: cue 0 runs 0 to 400, past cue 1's
// start at 250, while cue 1 runs 250 to 470 and ends before cue 2 at 500.
const QString& assText() {
  static const QString text = [] {
    QString out = QStringLiteral(
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment, MarginL, MarginR, MarginV\n"
        "Style: Default,Arial,48,&H00FFFFFF,0,0,2,10,10,40\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    for (int i = 0; i < kCues; ++i) {
      const int start = i * 250;
      const int end = start + (i % 3 == 0 ? 400 : 220);  // every third overlaps the next
      // The text itself holds a comma, so a reader may split the line only at the first nine
      // commas, one fewer than the ten fields of the Format line.
      out += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,{\\an8}Line %3, spoken here\\Nand a second line {\\i1}%4{\\i0}\n")
                 .arg(assTime(start), assTime(end))
                 .arg(i)
                 .arg(i % 7 == 0 ? QStringLiteral("字幕测试") : QStringLiteral("subtitle"));
    }
    return out;
  }();
  return text;
}

// The lambda runs once. The QFile is closed as the lambda returns, so the bytes are on disk before
// a caller gets the path.
const QString& assFile() {
  static const QString path = [] {
    const QString p = QDir(work().path()).filePath(QStringLiteral("long.ass"));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(assText().toUtf8());
    return p;
  }();
  return path;
}

// On Linux, writing 5 here lowers VmHWM to the current resident size. The stream flushes as it
// goes out of scope.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// VmHWM is in kB: substr(6) drops the label, stol skips the blanks and stops before the unit, so
// 204800 kB gives 200 MiB. Without such a line the result is 0.
double peakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return static_cast<double>(std::stol(line.substr(6))) / 1024.0;
  }
  return 0;
}

void BM_ParseAssAndWriteSrt(benchmark::State& state) {
  const QByteArray bytes = [] {
    QFile f(assFile());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // Reset after the input is built and read, so that work's peak does not count; what is still
  // resident does.
  resetPeak();
  std::size_t cues = 0;
  for (auto _ : state) {
    // Read from bytes, as the page does after reading the file.
    const auto parsed = vt::parseSubtitleDocument(QString::fromUtf8(bytes), QStringLiteral("ass"));
    const QString srt = vt::buildSubtitleSrt(parsed);
    benchmark::DoNotOptimize(srt.size());
    cues = parsed.size();
  }
  state.counters["cues"] = static_cast<double>(cues);
  state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_ParseAssAndWriteSrt)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FfmpegAssToSrt(benchmark::State& state) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty() || !QFile::exists(QStringLiteral("/usr/bin/time"))) {
    state.SkipWithError("ffmpeg or GNU time is not installed");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    const std::string out = QDir(work().path()).filePath(QStringLiteral("out.srt")).toStdString();
    const std::string peakFile = QDir(work().path()).filePath(QStringLiteral("peak.txt")).toStdString();
    // "%M" is the child's peak resident size in kB, written to its own file. "-y" lets later
    // iterations overwrite out.srt without a prompt.
    std::vector<std::string> args{"/usr/bin/time", "-f", "%M", "-o", peakFile, ffmpeg.toStdString(), "-y",
                                  "-loglevel", "error", "-i", assFile().toStdString(), out};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
    // list must end in a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      // Waiting puts the whole conversion inside the timed iteration.
      waitpid(pid, &status, 0);
    }
    QFile f(QString::fromStdString(peakFile));
    // Only the last line is read, because GNU time puts a message before the figure when the
    // command fails. 51200 gives 50 MiB.
    if (f.open(QIODevice::ReadOnly)) peak = f.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
  }
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_FfmpegAssToSrt)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
