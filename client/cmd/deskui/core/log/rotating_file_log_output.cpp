/*
 * Prints log lines to the console at once and writes them, without colour codes, to a rotating
 * live file from a background thread. The Qt thread queues text and tasks in a Writer, created on
 * first use, whose thread takes them out in order. Results return by a post to the Qt thread,
 * where a completer resumes the waiting coroutine. Since the queue keeps its order, idle, snapshot
 * and clear act after the lines appended before them. Until adopt has supplied a folder, the
 * writer discards what it is given. A failed write does not reach the caller of the append; it
 * becomes a console line with the error's type name.
 */
#include "core/log/rotating_file_log_output.h"

#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/log/log_file_error.h"
#include "core/log/sanitizer.h"
#include "core/utils/text_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace core::log {
namespace {

// A lone batch smaller than this waits up to kLinger for more lines, so that the disk sees a few
// large writes rather than one per line; a queued task or the end cuts the wait short.
constexpr size_t kBatchBytes = 64 * 1024;
constexpr auto kLinger = std::chrono::milliseconds(2);

// The writer works with the system's calls alone: at exit it may run after Qt's own globals went.
std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
std::string inFolder(const std::string& folder, const std::string& name) { return folder + '/' + name; }
// Number 1 is the file rotated most recently; each rotation moves the older ones up by one.
std::string numberedName(qint64 n) { return "deskui." + std::to_string(n) + ".log"; }

QString fromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Any failure of stat counts as absent, not just a missing file.
bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void removeIfExists(const std::string& path) {
  // A file that is already gone counts as deleted.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw LogFileError(QStringLiteral("cannot delete ") + fromNative(path));
  }
}

void renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw LogFileError(QStringLiteral("cannot rename ") + fromNative(from));
  }
}

// The number n of "deskui.<n>.log"; nullopt for other names, and fits false when n does not fit.
std::optional<qint64> numberOf(const std::string& name, bool& fits) {
  static const std::string prefix = "deskui.";
  static const std::string suffix = ".log";
  // At least one character must stand between prefix and suffix. Without the size test
  // "deskui.log" would match, its one dot serving both, and the length passed to substr below
  // would wrap around.
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  qint64 n = 0;
  fits = true;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    // Tests before multiplying, so n cannot overflow. With n at 922337203685477580 a further 7
    // still fits and an 8 does not. The loop goes on after a misfit, because a later non-digit
    // still has to give nullopt.
    if (n > (std::numeric_limits<qint64>::max() - (c - '0')) / 10) {
      fits = false;
    } else {
      n = n * 10 + (c - '0');
    }
  }
  return n;
}

// Returns at most the last kLogTailBytes of the file, and an empty text for a file that does not
// exist.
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
  // The cut may fall inside a line or a UTF-8 character, so everything up to the first line break
  // is dropped. A tail without any line break is kept whole.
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

// What a snapshot reads from the folder; the preview is made from it on the Qt thread.
struct FolderFacts {
  QString folder;
  int fileCount = 0;
  qint64 totalBytes = 0;
  QString liveTail;
  QString agentTail;
};

// Runs on the writer thread. The count and size cover every .log file in the folder, rotated ones
// included, while text is read from just the live file and the agent's.
FolderFacts readFolderFacts(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    throw LogFileError(QStringLiteral("cannot create ") + folder);
  }
  const QDir dir(folder);
  FolderFacts facts;
  facts.folder = folder;
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (entry.fileName().endsWith(QLatin1String(".log"))) {
      ++facts.fileCount;
      facts.totalBytes += entry.size();
    }
  }
  facts.liveTail = readTail(dir.filePath(kLiveLogFileName));
  facts.agentTail = readTail(dir.filePath(kNodeAgentLogFileName));
  return facts;
}

// Runs fn on the Qt thread; dropped once the application has gone (at exit).
void toLoop(std::function<void()> fn) {
  if (QCoreApplication::instance() != nullptr) {
    async::post(std::move(fn));
  }
}

}  // namespace

// The file half of the output on a thread of its own. Appends, retention passes, snapshots and
// clearing run strictly in the order queued; consecutive appends form one batch, written in as few
// writes as the rotation rules allow. Its destructor runs what is still queued.
class RotatingFileLogOutput::Writer final {
 public:
  // An item runs on its own copy of these, so a change made on the Qt thread never alters a batch
  // halfway.
  struct Settings {
    AppLogConfig config;
    std::optional<std::string> folder;
  };
  using Task = std::function<void(Writer&, const Settings&)>;
  using Report = std::function<void(const QString& typeName)>;

  explicit Writer(Report report) : report_(std::move(report)), thread_([this] { loop(); }) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // The loop returns only once the queue is empty, so this waits for all queued writes. Only
    // after the join may this thread touch fd_.
    thread_.join();
    closeLive();
  }

  // Settings do not queue up: items still waiting when they change will run under the new ones.
  void setSettings(const AppLogConfig& config, const std::optional<QString>& folder) {
    const std::lock_guard lock(mutex_);
    settings_.config = config;
    settings_.folder = folder ? std::optional<std::string>(nativePath(*folder)) : std::nullopt;
  }

  // Called on the Qt thread, once per event.
  void append(std::string_view text) {
    bool notify = false;
    {
      const std::lock_guard lock(mutex_);
      // Text joins the last item only if that is a batch, so it never overtakes a task: two
      // appends, a task and an append make three items. The batch keeps the clock time of its
      // first event.
      if (items_.empty() || !items_.back().isBatch) {
        Item item;
        item.isBatch = true;
        item.nowMs = async::now().toMSecsSinceEpoch();
        items_.push_back(std::move(item));
      }
      Item& batch = items_.back();
      batch.text.append(text);
      batch.sizes.push_back(static_cast<std::uint32_t>(text.size()));
      // A writer that is awake looks at the queue again before it sleeps, so it needs no signal.
      // One that lingers for more text is left alone until the batch is full.
      notify = sleep_ == Sleep::forAnything ||
               (sleep_ == Sleep::forMore && (batch.text.size() >= kBatchBytes || items_.size() > 1));
      if (notify) {
        // Set here, not left to the writer, so that further appends do not signal again before it
        // has got up.
        sleep_ = Sleep::awake;
      }
    }
    if (notify) {
      wake_.notify_one();
    }
  }

  void run(Task task) {
    bool notify = false;
    {
      const std::lock_guard lock(mutex_);
      Item item;
      item.task = std::move(task);
      item.nowMs = async::now().toMSecsSinceEpoch();
      items_.push_back(std::move(item));
      // Unlike an append, a task ends the linger at once.
      notify = sleep_ != Sleep::awake;
      sleep_ = Sleep::awake;
    }
    if (notify) {
      wake_.notify_one();
    }
  }

  // Writer thread only, from here on.
  void retentionPass(const Settings& settings, qint64 nowMs) {
    if (!settings.folder) {
      return;
    }
    const std::string& folder = *settings.folder;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      return;
    }
    // Names are gathered first, so the folder does not change while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, 6, "deskui") == 0) {
        names.push_back(name);
      }
    }
    ::closedir(dir);
    // The 64-bit cast comes first because 30 days are already 2,592,000,000 ms, more than a 32-bit
    // int holds.
    const qint64 cutoffMs = nowMs - qint64(settings.config.retentionDays) * 24 * 3600 * 1000;
    for (const std::string& name : names) {
      const std::string path = inFolder(folder, name);
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        continue;
      }
      bool expired = false;
      bool fits = true;
      if (const auto n = numberOf(name, fits)) {
        // A number too large for qint64 is above any limit, so it counts as expired.
        expired = !fits || *n >= settings.config.retainedFiles;
      }
      if (!expired) {
        const qint64 modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        expired = modifiedMs < cutoffMs;
      }
      if (expired) {
        removeIfExists(path);
      }
    }
  }

  void closeLive() {
    // Harmless when nothing is open: -1 stands for no file, and both writeBatch and the failure
    // path rely on that.
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  // What the writer is waiting for. Guarded by mutex_; the queueing side reads it to decide
  // whether a signal is needed.
  enum class Sleep { awake, forAnything, forMore };

  struct Item {
    bool isBatch = false;
    std::string text;                  // a batch's events, one after another
    std::vector<std::uint32_t> sizes;  // each event's bytes
    Task task;
    qint64 nowMs = 0;  // the client's clock when queued: the retention cut-off's reference
  };

  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (items_.empty()) {
        // Checked only with an empty queue, which is why shutdown still runs everything queued.
        if (stopping_) {
          return;
        }
        sleep_ = Sleep::forAnything;
        wake_.wait(lock, [this] { return !items_.empty() || stopping_; });
        sleep_ = Sleep::awake;
        continue;
      }
      // Only a lone, small batch lingers; when stopping, nothing does.
      if (!stopping_ && items_.size() == 1 && items_.front().isBatch && items_.front().text.size() < kBatchBytes) {
        sleep_ = Sleep::forMore;
        wake_.wait_for(lock, kLinger, [this] {
          return stopping_ || items_.size() > 1 || items_.front().text.size() >= kBatchBytes;
        });
        sleep_ = Sleep::awake;
      }
      Item item = std::move(items_.front());
      items_.pop_front();
      // Copied under the lock, which is then released, so that slow disk work never blocks the Qt
      // thread in append.
      const Settings settings = settings_;
      lock.unlock();
      if (item.isBatch) {
        writeBatch(item, settings);
      } else {
        // A task may delete or rename the live file. With the old descriptor kept open, later
        // lines would go to a file that no longer has the live name.
        closeLive();
        guarded([&] { item.task(*this, settings); });
      }
      lock.lock();
      if (items_.empty()) {
        // Nothing holds the live file while the writer waits.
        closeLive();
      }
    }
  }

  template <class F>
  void guarded(F&& step) {
    // An exception leaving the thread's function would end the process, so each step is caught
    // here. Closing the live file makes the next event open it afresh, and tells writeBatch that
    // the step failed.
    try {
      step();
    } catch (const std::exception& e) {
      closeLive();
      report_(errorTypeName(e));
    } catch (...) {
      closeLive();
      report_(errorTypeName(std::current_exception()));
    }
  }

  void openLive(const Settings& settings) {
    const std::string path = inFolder(*settings.folder, kLiveLogFileName);
    // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor
    // out of programs this process starts.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      throw LogFileError(QStringLiteral("cannot open ") + fromNative(path));
    }
    struct stat st {};
    // What the file already holds counts towards the limit, so a file left by an earlier run
    // rotates on time.
    liveSize_ = ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : 0;
  }

  void writeOut(const Settings& settings, const char* data, size_t size) {
    // write may take only part of the data, so the loop goes on with the rest. An interrupted call
    // is repeated; a result of 0 counts as a failure, since otherwise the loop might never end.
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        throw LogFileError(QStringLiteral("cannot write ") + fromNative(inFolder(*settings.folder, kLiveLogFileName)));
      }
      data += n;
      size -= size_t(n);
    }
  }

  void rotate(const Settings& settings, qint64 nowMs) {
    const std::string& folder = *settings.folder;
    // Goes from the highest number down, so that each target has been vacated or may be dropped.
    // With retainedFiles at 4: 2 becomes 3, replacing the old 3, then 1 becomes 2, and below the
    // live file becomes 1. The caller must have closed the live file.
    for (qint64 n = qint64(settings.config.retainedFiles) - 2; n >= 1; --n) {
      if (pathExists(inFolder(folder, numberedName(n)))) {
        removeIfExists(inFolder(folder, numberedName(n + 1)));
        renameFile(inFolder(folder, numberedName(n)), inFolder(folder, numberedName(n + 1)));
      }
    }
    const std::string live = inFolder(folder, kLiveLogFileName);
    if (pathExists(live)) {
      removeIfExists(inFolder(folder, numberedName(1)));
      renameFile(live, inFolder(folder, numberedName(1)));
    }
    // Removes what the renames left over the limit: with retainedFiles at 1, the deskui.1.log just
    // made goes again here.
    retentionPass(settings, nowMs);
  }

  // Every event is one append of the rules: the live file rotates before an event that would take
  // a non-empty file past the limit. Events in between go out in one write.
  void writeBatch(const Item& batch, const Settings& settings) {
    if (!settings.folder || !settings.config.fileLoggingEnabled) {
      closeLive();
      return;
    }
    const qint64 limit = qint64(settings.config.maxFileSizeMb) * 1048576;
    const char* data = batch.text.data();
    // The batch text falls into three parts: before `from` it is dealt with, the next `pending`
    // bytes wait for a write, and `offset` is where the current event starts.
    size_t pending = 0;  // bytes from `from` not written yet
    size_t from = 0;
    size_t offset = 0;
    for (const std::uint32_t size : batch.sizes) {
      guarded([&] {
        if (fd_ < 0) {
          openLive(settings);
        }
        // With a limit of 1 MB (1048576), a live size of 1048000 and events of 300 bytes, the
        // first gives 1048300 and stays. The second would give 1048600, so the first is written
        // out and the second opens a new file. An event larger than the limit still goes whole
        // into an empty file.
        if (liveSize_ > 0 && liveSize_ + qint64(size) > limit) {
          writeOut(settings, data + from, pending);
          from += pending;
          pending = 0;
          closeLive();
          rotate(settings, batch.nowMs);
          openLive(settings);
        }
        // Counts the event before it is written, so the test above sees pending bytes too.
        liveSize_ += size;
        pending += size;
      });
      // guarded closes the file when a step throws, so a closed file here means failure. The next
      // event starts again with openLive.
      if (fd_ < 0) {
        // This event (and any not yet written before it) failed and was reported.
        from = offset + size;
        pending = 0;
      }
      offset += size;
    }
    if (pending > 0) {
      guarded([&] { writeOut(settings, data + from, pending); });
    }
  }

  // Called on the writer thread, so it must not touch state of the Qt thread directly.
  Report report_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  Settings settings_;
  bool stopping_ = false;
  Sleep sleep_ = Sleep::awake;
  // The writer thread's own.
  int fd_ = -1;
  // Size of the live file, including the bytes of the current batch that are still pending.
  qint64 liveSize_ = 0;
  std::thread thread_;  // last: it starts once everything above is set up
};

RotatingFileLogOutput::RotatingFileLogOutput() : alive_(std::make_shared<bool>(true)) {
  console_ = [](const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  };
}

RotatingFileLogOutput::~RotatingFileLogOutput() {
  // The token goes first: destroying the writer runs its remaining items, and a report posted by
  // them must find the token gone and not use this object.
  alive_.reset();
  writer_.reset();
}

RotatingFileLogOutput::Writer& RotatingFileLogOutput::writer() {
  if (!writer_) {
    std::weak_ptr<bool> alive = alive_;
    writer_ = std::make_unique<Writer>([this, alive](const QString& typeName) {
      const QString line = QStringLiteral("file_log_error=") + typeName;
      // Without an application there is no loop to post to, so the line goes straight to stderr
      // from the writer thread.
      if (QCoreApplication::instance() == nullptr) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        return;
      }
      async::post([this, alive, line] {
        if (alive.lock() && console_) {
          console_(line);
        }
      });
    });
    // Set before the reference is handed out, so the first queued item already finds the current
    // settings.
    writer_->setSettings(config_, folder_);
  }
  return *writer_;
}

// An empty sink turns console printing off.
void RotatingFileLogOutput::setConsoleSink(ConsoleSink sink) { console_ = std::move(sink); }

// Removes colour sequences such as ESC[38;5;246m and ESC[0m and leaves the text between them.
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
      // isDigit also accepts digits of other scripts, hence the bound to ASCII.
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
      // Not a colour sequence: `kept` stays put, so these characters are copied along with the
      // next run.
      escape = line.indexOf(QChar(0x1B), escape + 1);
    }
  }
  text.append(QStringView(line).mid(kept));
  return text;
}

void RotatingFileLogOutput::printToConsole(const QStringList& lines) const {
  if (console_) {
    for (const QString& line : lines) {
      console_(line);
    }
  }
}

void RotatingFileLogOutput::output(const QStringList& lines) {
  printToConsole(lines);
  outputToFile(lines);
}

void RotatingFileLogOutput::outputToFile(const QStringList& lines) {
  // Tested before the loop to spare the conversion when no file is written.
  if (!writesFile()) {
    return;
  }
  QByteArray text;
  for (const QString& line : lines) {
    text.append(stripColourCodes(line).toUtf8());
    text.append('\n');
  }
  // All lines of an event go in as one append, so a rotation never parts an error line from its
  // message.
  appendToFile(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

void RotatingFileLogOutput::appendToFile(std::string_view text) {
  // With file output off this also avoids starting the writer thread.
  if (writesFile()) {
    writer().append(text);
  }
}

void RotatingFileLogOutput::adopt(AppLogConfig config, QString folder) {
  config_ = config;
  folder_ = folder;
  if (!QDir().mkpath(folder)) {
    throw LogFileError(QStringLiteral("cannot create ") + folder);
  }
  Writer& w = writer();
  // A writer that already existed still has the old settings; for a new one this repeats them.
  w.setSettings(config_, folder_);
  // The time is taken now, on the Qt thread, so the cut-off does not depend on how long the queue
  // is.
  w.run([now = async::now().toMSecsSinceEpoch()](Writer& self, const Writer::Settings& settings) {
    self.retentionPass(settings, now);
  });
}

// Finishes once the retention pass has run. A folder that cannot be created throws here, while a
// failed deletion is only reported on the console.
QCoro::Task<> RotatingFileLogOutput::configure(AppLogConfig config, QString folder) {
  adopt(config, std::move(folder));
  co_await idle();
}

// Queues an empty task behind everything else and waits until the writer reaches it. Without a
// writer nothing can be pending.
QCoro::Task<> RotatingFileLogOutput::idle() {
  if (!writer_) {
    co_return;
  }
  auto done = std::make_shared<async::Completer<>>();
  writer_->run([done](Writer&, const Writer::Settings&) { toLoop([done] { done->complete(); }); });
  co_await done->wait();
}

QCoro::Task<AppLogSnapshot> RotatingFileLogOutput::snapshot() {
  if (!folder_) {
    co_await idle();
    co_return AppLogSnapshot{};
  }
  auto done = std::make_shared<async::Completer<FolderFacts>>();
  // Queued like any other task, so earlier lines are on disk when the files are read.
  writer().run([done, folder = *folder_](Writer&, const Writer::Settings&) {
    // Caught here and not left to guarded, so that the error reaches whoever awaits the snapshot.
    try {
      FolderFacts facts = readFolderFacts(folder);
      toLoop([done, facts = std::move(facts)] { done->complete(facts); });
    } catch (...) {
      toLoop([done, error = std::current_exception()] { done->completeError(error); });
    }
  });
  const FolderFacts facts = co_await done->wait();
  AppLogSnapshot snap;
  snap.folderPath = facts.folder;
  snap.fileCount = facts.fileCount;
  snap.totalBytes = facts.totalBytes;
  QStringList sections;
  if (!facts.liveTail.isEmpty()) {
    sections.append(QStringLiteral("=== %1 ===\n").arg(kLiveLogFileName) + facts.liveTail);
  }
  if (!facts.agentTail.isEmpty()) {
    sections.append(QStringLiteral("=== %1 ===\n").arg(kNodeAgentLogFileName) + sanitizeForeignLog(facts.agentTail));
  }
  snap.preview = sections.join(QStringLiteral("\n\n"));
  co_return snap;
}

QCoro::Task<> RotatingFileLogOutput::clear() {
  if (!writer_) {
    co_return;
  }
  auto done = std::make_shared<async::Completer<>>();
  // Deletes every .log file in the folder, the rotated and hidden ones included. Lines appended
  // meanwhile wait in the queue and start a new live file.
  writer_->run([done](Writer&, const Writer::Settings& settings) {
    if (settings.folder) {
      const QDir dir(fromNative(*settings.folder));
      if (dir.exists()) {
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
          if (!entry.fileName().endsWith(QLatin1String(".log"))) {
            continue;
          }
          // A file held open elsewhere may resist for a moment; after five tries it stays.
          for (int attempt = 1; attempt <= 5; ++attempt) {
            // A failed removal still counts as done if the file is no longer there.
            if (QFile::remove(entry.filePath()) || !QFileInfo::exists(entry.filePath())) {
              break;
            }
            // No pause after the last try, so one stubborn file holds up the writer for about 400
            // ms.
            if (attempt < 5) {
              std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
          }
        }
      }
    }
    // Completes even if some files stayed, so the caller is not told of them.
    toLoop([done] { done->complete(); });
  });
  co_await done->wait();
}

}  // namespace core::log
