#pragma once

// A full page that previews a Markdown or plain-text artifact, with actions to copy its path,
// open its folder and open it with the system's application. The file is read once, off the Qt
// thread, and at most kPreviewByteCap of it is shown, with a note when the file is longer.

#include "features/agent/domain/models/stream_event.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFont;
class QLabel;
class QTextDocument;
class QStackedLayout;

namespace features::agent::conversation {

inline constexpr qint64 kPreviewByteCap = 2 * 1024 * 1024;

struct PreviewRead final {
  QString text;
  bool truncated = false;
};

// Reads at most cap bytes of the file as UTF-8. Throws std::runtime_error when the file cannot be
// opened or is not UTF-8 (a cut inside a character at the cap is not an error).
[[nodiscard]] PreviewRead readPreviewText(const QString& path, qint64 cap = kPreviewByteCap);

class DocumentArtifactPreviewPage final : public QWidget {
 public:
  explicit DocumentArtifactPreviewPage(ArtifactInfo artifact, QWidget* parent = nullptr);
  ~DocumentArtifactPreviewPage() override;

  [[nodiscard]] static bool canPreview(const ArtifactInfo& artifact);
  // Done once the file is shown (a Markdown file read as such) or its failure is.
  [[nodiscard]] bool loaded() const { return loaded_; }

 private:
  void setupTitleBar();
  QCoro::Task<> load();
  // plainDocument: a plain file's text, built off the Qt thread.
  void showText(const PreviewRead& read, std::unique_ptr<QTextDocument> plainDocument);
  [[nodiscard]] QFont monospaceFont() const;
  void showFailure(const QString& message);

  ArtifactInfo artifact_;
  QStackedLayout* stack_ = nullptr;
  QWidget* body_ = nullptr;
  bool loaded_ = false;
};

}  // namespace features::agent::conversation
