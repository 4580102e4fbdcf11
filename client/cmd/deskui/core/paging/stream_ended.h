#pragma once

// A stream App follows once (never reopens) ended where the page still waited for more: before its
// first value, or while what it showed was still under way. The page says so instead of keeping a
// spinner or a "running" state that nothing follows any more. A local failure: no diagnostic id.

#include <QByteArray>
#include <QString>

#include <exception>

namespace core::paging {

class StreamEnded final : public std::exception {
 public:
  // `afterValues`: something arrived before the end (and stays shown).
  StreamEnded(QString stream, bool afterValues);

  [[nodiscard]] const QString& stream() const { return stream_; }
  [[nodiscard]] bool afterValues() const { return afterValues_; }
  [[nodiscard]] QString textKey() const;
  [[nodiscard]] QString fallbackText() const;
  [[nodiscard]] const char* what() const noexcept override { return log_.constData(); }

 private:
  QString stream_;
  bool afterValues_;
  QByteArray log_;
};

}  // namespace core::paging
