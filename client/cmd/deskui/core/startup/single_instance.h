#pragma once

// One App per data directory: two would write the same preferences and logs side by side.
// The first takes a lock in the data directory and listens on a local socket beside it; a later
// one finds the lock held, asks the first over the socket to bring its window to the front, and
// leaves before it writes anything. The lock of an App that was killed is taken over (its
// process is gone).

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QSocketNotifier;

namespace core::startup {

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  enum class Outcome {
    first,             // this process holds the data directory; activationRequested may follow
    handedOver,        // another App holds it and was asked to show its window
    otherNotAnswering, // another App holds it but did not answer in time
  };

  // folder holds the lock and the socket (the data directory's "tmp" in App); key names them.
  SingleInstance(QString folder, const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Decides once; blocks for at most answerTimeoutMs while another App is asked.
  Outcome acquire(int answerTimeoutMs = 2000);

  // A short name for a path (a digest of it): the socket's name when its folder is too deep.
  [[nodiscard]] static QString nameFor(const QString& dataDirectory);

 signals:
  // Another App on this data directory started and wants this one's window in front.
  void activationRequested();

 private:
  bool listen();
  void acceptOne();
  [[nodiscard]] bool askTheFirst(int timeoutMs) const;

  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  int listener_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace core::startup
