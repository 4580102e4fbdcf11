#pragma once

// The output stage shared by every logger: each event's lines go to the console at once
// and, when file logging is on, into a serial queue of file tasks (append with size-based
// rotation, retention passes, clearing) that runs in later turns of the Qt loop, so the
// code that logs never waits for the disk.

#include "core/log/app_log_config.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace core::log {

struct AppLogSnapshot final {
  QString folderPath;
  int fileCount = 0;
  qint64 totalBytes = 0;
  QString preview;

  bool operator==(const AppLogSnapshot&) const = default;
};

inline constexpr auto kLiveLogFileName = "deskui.log";
inline constexpr auto kNodeAgentLogFileName = "node_agent.log";
// Bytes of each file's end shown in a snapshot.
inline constexpr qint64 kLogTailBytes = 262144;

class RotatingFileLogOutput final {
 public:
  using ConsoleSink = std::function<void(const QString& line)>;

  RotatingFileLogOutput();
  RotatingFileLogOutput(const RotatingFileLogOutput&) = delete;
  RotatingFileLogOutput& operator=(const RotatingFileLogOutput&) = delete;
  ~RotatingFileLogOutput();

  // One formatted event. Prints every line (colour codes included) to the console, then
  // queues the lines without colour codes for the live file.
  void output(const QStringList& lines);
  // The file half of output(): for lines already shown on the console (by the program, before the
  // log ran). Dropped while there is no live file.
  void outputToFile(const QStringList& lines);

  // Adopts both at once, creates the folder and completes when the queued retention pass has run.
  QCoro::Task<> configure(AppLogConfig config, QString folder);
  // The same without waiting: lines output from now on are queued for the folder's live file.
  void adopt(AppLogConfig config, QString folder);
  // Folder facts and the tails of the live log and the node agent's log, after every task queued so far.
  QCoro::Task<AppLogSnapshot> snapshot();
  // Deletes every ".log" file of the folder as one queued task.
  QCoro::Task<> clear();
  // Completes when every task queued so far has run.
  QCoro::Task<> idle();

  [[nodiscard]] const AppLogConfig& config() const { return config_; }
  [[nodiscard]] const std::optional<QString>& folder() const { return folder_; }

  // Where console lines go (standard error by default); the whole line, without a line feed.
  void setConsoleSink(ConsoleSink sink);

  // Removes every ESC [ digits-and-semicolons m sequence.
  [[nodiscard]] static QString stripColourCodes(const QString& line);

 private:
  using AsyncTask = std::function<QCoro::Task<>()>;
  struct AppendTask {
    QString text;
  };
  using FileTask = std::variant<AppendTask, std::function<void()>, AsyncTask>;

  void enqueue(FileTask task);
  QCoro::Task<> drain();
  void append(const QString& text);
  void closeLive();
  void rotate();
  void retentionPass();
  QCoro::Task<> clearFolder();
  void reportFailure(const QString& typeName) const;

  AppLogConfig config_;
  std::optional<QString> folder_;
  ConsoleSink console_;
  std::deque<FileTask> queue_;
  bool draining_ = false;
  // The live file stays open across the appends of one drain and is closed before any
  // other task and at the end of the drain.
  std::unique_ptr<QFile> live_;
  qint64 liveSize_ = 0;
  std::shared_ptr<bool> alive_;
};

}  // namespace core::log
