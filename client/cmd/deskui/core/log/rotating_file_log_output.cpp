#include "core/log/rotating_file_log_output.h"

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/log/log_file_error.h"
#include "core/log/sanitizer.h"
#include "core/utils/text_rules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace core::log {
namespace {

QString numberedName(qint64 n) { return QStringLiteral("deskui.%1.log").arg(n); }

void removeIfExists(QDir dir, const QString& name) {
  if (dir.exists(name) && !dir.remove(name)) {
    throw LogFileError(QStringLiteral("cannot delete ") + dir.filePath(name));
  }
}

void renameFile(QDir dir, const QString& from, const QString& to) {
  if (!dir.rename(from, to)) {
    throw LogFileError(QStringLiteral("cannot rename ") + dir.filePath(from));
  }
}

QString readTail(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw LogFileError(QStringLiteral("cannot read ") + path);
  }
  const qint64 size = file.size();
  const qint64 start = size <= kLogTailBytes ? 0 : size - kLogTailBytes;
  if (start > 0 && !file.seek(start)) {
    throw LogFileError(QStringLiteral("cannot read ") + path);
  }
  QString text = QString::fromUtf8(file.readAll());
  if (start > 0) {
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd >= 0) {
      text.remove(0, lineEnd + 1);
    }
  }
  return utils::trimmedRight(text);
}

// The node agent's log is written outside this program: its secrets are redacted before it is
// shown, and each line is capped like a message of ours.
QString sanitizeForeignLog(const QString& text) {
  QStringList lines = redactLogText(text).split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.size() > kLogTextLimit) {
      line = sanitizeLogText(line);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

RotatingFileLogOutput::RotatingFileLogOutput() : alive_(std::make_shared<bool>(true)) {
  console_ = [](const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
  };
}

RotatingFileLogOutput::~RotatingFileLogOutput() {
  alive_.reset();
  closeLive();
}

void RotatingFileLogOutput::setConsoleSink(ConsoleSink sink) { console_ = std::move(sink); }

QString RotatingFileLogOutput::stripColourCodes(const QString& line) {
  qsizetype escape = line.indexOf(QChar(0x1B));
  if (escape < 0) {
    return line;
  }
  // ESC "[" digits-and-semicolons "m"; anything else is kept as it is. Copied in runs between
  // sequences, since every line of the file passes here.
  QString text;
  text.reserve(line.size());
  const qsizetype n = line.size();
  qsizetype kept = 0;
  while (escape >= 0) {
    qsizetype j = escape + 1;
    bool sequence = false;
    if (j < n && line[j] == QLatin1Char('[')) {
      ++j;
      while (j < n && ((line[j].isDigit() && line[j].unicode() < 128) || line[j] == QLatin1Char(';'))) {
        ++j;
      }
      sequence = j < n && line[j] == QLatin1Char('m');
    }
    if (sequence) {
      text.append(QStringView(line).mid(kept, escape - kept));
      kept = j + 1;
      escape = line.indexOf(QChar(0x1B), kept);
    } else {
      escape = line.indexOf(QChar(0x1B), escape + 1);
    }
  }
  text.append(QStringView(line).mid(kept));
  return text;
}

void RotatingFileLogOutput::output(const QStringList& lines) {
  if (console_) {
    for (const QString& line : lines) {
      console_(line);
    }
  }
  outputToFile(lines);
}

void RotatingFileLogOutput::outputToFile(const QStringList& lines) {
  if (!config_.fileLoggingEnabled || !folder_) {
    return;
  }
  QString text;
  for (const QString& line : lines) {
    text.append(stripColourCodes(line));
    text.append(QLatin1Char('\n'));
  }
  enqueue(AppendTask{std::move(text)});
}

void RotatingFileLogOutput::enqueue(FileTask task) {
  queue_.push_back(std::move(task));
  if (draining_) {
    return;
  }
  draining_ = true;
  std::weak_ptr<bool> alive = alive_;
  async::post([this, alive] {
    if (alive.lock()) {
      drain();
    }
  });
}

QCoro::Task<> RotatingFileLogOutput::drain() {
  std::weak_ptr<bool> alive = alive_;
  while (!queue_.empty()) {
    FileTask task = std::move(queue_.front());
    queue_.pop_front();
    try {
      if (auto* appendTask = std::get_if<AppendTask>(&task)) {
        append(appendTask->text);
      } else if (auto* syncTask = std::get_if<std::function<void()>>(&task)) {
        closeLive();
        (*syncTask)();
      } else {
        closeLive();
        co_await std::get<AsyncTask>(task)();
        if (!alive.lock()) {
          co_return;
        }
      }
    } catch (const std::exception& e) {
      closeLive();
      reportFailure(errorTypeName(e));
    } catch (...) {
      closeLive();
      reportFailure(errorTypeName(std::current_exception()));
    }
  }
  closeLive();
  draining_ = false;
}

void RotatingFileLogOutput::reportFailure(const QString& typeName) const {
  if (console_) {
    console_(QStringLiteral("file_log_error=") + typeName);
  }
}

void RotatingFileLogOutput::closeLive() {
  if (live_) {
    live_->close();
    live_.reset();
  }
}

void RotatingFileLogOutput::append(const QString& text) {
  if (!folder_ || !config_.fileLoggingEnabled) {
    closeLive();
    return;
  }
  if (!live_) {
    live_ = std::make_unique<QFile>(QDir(*folder_).filePath(kLiveLogFileName));
    liveSize_ = live_->exists() ? live_->size() : 0;
  }
  const QByteArray bytes = text.toUtf8();
  const qint64 limit = qint64(config_.maxFileSizeMb) * 1048576;
  if (liveSize_ > 0 && liveSize_ + bytes.size() > limit) {
    closeLive();
    rotate();
    live_ = std::make_unique<QFile>(QDir(*folder_).filePath(kLiveLogFileName));
    liveSize_ = live_->exists() ? live_->size() : 0;
  }
  if (!live_->isOpen() && !live_->open(QIODevice::WriteOnly | QIODevice::Append)) {
    const QString path = live_->fileName();
    live_.reset();
    throw LogFileError(QStringLiteral("cannot open ") + path);
  }
  if (live_->write(bytes) != bytes.size()) {
    throw LogFileError(QStringLiteral("cannot write ") + live_->fileName());
  }
  liveSize_ += bytes.size();
}

void RotatingFileLogOutput::rotate() {
  const QDir dir(*folder_);
  for (qint64 n = qint64(config_.retainedFiles) - 2; n >= 1; --n) {
    if (dir.exists(numberedName(n))) {
      removeIfExists(dir, numberedName(n + 1));
      renameFile(dir, numberedName(n), numberedName(n + 1));
    }
  }
  if (dir.exists(kLiveLogFileName)) {
    removeIfExists(dir, numberedName(1));
    renameFile(dir, kLiveLogFileName, numberedName(1));
  }
  retentionPass();
}

void RotatingFileLogOutput::retentionPass() {
  if (!folder_) {
    return;
  }
  QDir dir(*folder_);
  if (!dir.exists()) {
    return;
  }
  static const QRegularExpression numbered(QStringLiteral("^deskui\\.([0-9]+)\\.log$"));
  const QDateTime cutoff = async::now().addSecs(-qint64(config_.retentionDays) * 24 * 3600);
  const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    if (!name.startsWith(QLatin1String("deskui"))) {
      continue;
    }
    bool expired = false;
    if (const auto match = numbered.match(name); match.hasMatch()) {
      bool fits = false;
      const qint64 n = match.captured(1).toLongLong(&fits);
      expired = !fits || n >= config_.retainedFiles;
    }
    if (!expired) {
      expired = entry.lastModified() < cutoff;
    }
    if (expired) {
      removeIfExists(dir, name);
    }
  }
}

void RotatingFileLogOutput::adopt(AppLogConfig config, QString folder) {
  config_ = config;
  folder_ = folder;
  if (!QDir().mkpath(folder)) {
    throw LogFileError(QStringLiteral("cannot create ") + folder);
  }
  enqueue(std::function<void()>([this] { retentionPass(); }));
}

QCoro::Task<> RotatingFileLogOutput::configure(AppLogConfig config, QString folder) {
  adopt(config, std::move(folder));
  co_await idle();
}

QCoro::Task<> RotatingFileLogOutput::idle() {
  auto done = std::make_shared<async::Completer<>>();
  enqueue(std::function<void()>([done] { done->complete(); }));
  co_await done->wait();
}

QCoro::Task<AppLogSnapshot> RotatingFileLogOutput::snapshot() {
  co_await idle();
  AppLogSnapshot snap;
  if (!folder_) {
    co_return snap;
  }
  const QString folder = *folder_;
  if (!QDir().mkpath(folder)) {
    throw LogFileError(QStringLiteral("cannot create ") + folder);
  }
  const QDir dir(folder);
  snap.folderPath = folder;
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (entry.fileName().endsWith(QLatin1String(".log"))) {
      ++snap.fileCount;
      snap.totalBytes += entry.size();
    }
  }
  QStringList sections;
  const QString live = readTail(dir.filePath(kLiveLogFileName));
  if (!live.isEmpty()) {
    sections.append(QStringLiteral("=== %1 ===\n").arg(kLiveLogFileName) + live);
  }
  const QString agent = readTail(dir.filePath(kNodeAgentLogFileName));
  if (!agent.isEmpty()) {
    sections.append(QStringLiteral("=== %1 ===\n").arg(kNodeAgentLogFileName) + sanitizeForeignLog(agent));
  }
  snap.preview = sections.join(QStringLiteral("\n\n"));
  co_return snap;
}

QCoro::Task<> RotatingFileLogOutput::clear() {
  auto done = std::make_shared<async::Completer<>>();
  enqueue(AsyncTask([this, done]() -> QCoro::Task<> {
    try {
      co_await clearFolder();
    } catch (...) {
      done->complete();
      throw;
    }
    done->complete();
  }));
  co_await done->wait();
}

QCoro::Task<> RotatingFileLogOutput::clearFolder() {
  if (!folder_) {
    co_return;
  }
  const QDir dir(*folder_);
  if (!dir.exists()) {
    co_return;
  }
  std::weak_ptr<bool> alive = alive_;
  const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (!entry.fileName().endsWith(QLatin1String(".log"))) {
      continue;
    }
    // A file held open elsewhere may resist for a moment; after five tries it stays.
    for (int attempt = 1; attempt <= 5; ++attempt) {
      if (QFile::remove(entry.filePath()) || !QFileInfo::exists(entry.filePath())) {
        break;
      }
      if (attempt < 5) {
        co_await async::delay(std::chrono::milliseconds(100));
        if (!alive.lock()) {
          co_return;
        }
      }
    }
  }
}

}  // namespace core::log
