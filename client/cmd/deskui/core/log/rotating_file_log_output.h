#pragma once

// The output stage shared by every logger: each event's lines go to the console at once
// and, when file logging is on, into a serial queue of file tasks (append with size-based
// rotation, retention passes, clearing) that a writer thread of its own runs in order, so the
// code that logs never waits for the disk. Appends are written in batches; whatever is queued
// when the output goes (at exit too) is written before its destructor returns.

#include "core/log/app_log_config.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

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
  // Runs every task still queued (appends written, rotation rules kept) before it returns.
  ~RotatingFileLogOutput();

  // One formatted event. Prints every line (colour codes included) to the console, then
  // queues the lines without colour codes for the live file.
  void output(const QStringList& lines);
  // The file half of output(): for lines already shown on the console (by the program, before the
  // log ran). Dropped while there is no live file.
  void outputToFile(const QStringList& lines);

  // The two halves of output() for an event whose console and file forms were made together.
  [[nodiscard]] bool hasConsole() const { return static_cast<bool>(console_); }
  void printToConsole(const QStringList& lines) const;
  // True while appends are taken: file logging on and a folder set.
  [[nodiscard]] bool writesFile() const { return config_.fileLoggingEnabled && folder_.has_value(); }
  // One event as the file gets it: UTF-8 lines without colour codes, each ended by a line feed.
  void appendToFile(std::string_view text);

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
  class Writer;

  Writer& writer();

  AppLogConfig config_;
  std::optional<QString> folder_;
  ConsoleSink console_;
  std::shared_ptr<bool> alive_;
  std::unique_ptr<Writer> writer_;
};

}  // namespace core::log
