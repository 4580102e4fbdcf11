#pragma once

// Picks any file, shows its MD5, SHA-1, SHA-256, SHA-512 and CRC-32 with a copy button each, and
// checks a pasted value against them. The file is read once off the Qt thread, with progress and
// a cancel button while it runs.

#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/file_hash_service.h"

#include <QList>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QFrame;

namespace features::document_tools {

// "1023 B", "1.00 KB", "1024.00 KB", "1.00 MB", "1.00 GB".
[[nodiscard]] QString fileHashSizeText(qint64 bytes);

class FileHashPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit FileHashPage(QWidget* parent = nullptr);

  enum class Verdict { matched, notMatched };
  [[nodiscard]] const std::optional<HashResult>& result() const { return result_; }
  [[nodiscard]] bool isCalculating() const { return calculating_; }
  [[nodiscard]] std::optional<Verdict> verdict() const { return verdict_; }

  // What the buttons do, for the keyboard and tests.
  void selectFile();
  void calculateHash();
  void clearFile();
  void cancelCalculation();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupInfoCard(QWidget* column);
  void setupSelector(QWidget* column);
  void buildHashResults(QWidget* column);
  QWidget* buildHashRow(QWidget* parent, int index, bool isLong);
  void verifyHash();
  void fitVerifyInput();

  std::optional<QString> path_;
  std::optional<QString> name_;
  std::optional<HashResult> result_;
  bool calculating_ = false;
  qint64 done_ = 0;
  qint64 total_ = 0;
  HashCancelFlag cancel_;
  std::optional<QString> verifyMessage_;
  std::optional<Verdict> verdict_;
  std::uint64_t run_ = 0;

  QLabel* infoTitle_ = nullptr;
  QLabel* infoDesc_ = nullptr;
  QFrame* selector_ = nullptr;
  QWidget* emptySelector_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QPushButton* pick_ = nullptr;
  QWidget* fileSelector_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* fileSize_ = nullptr;
  QWidget* busy_ = nullptr;
  QLabel* busyText_ = nullptr;
  QToolButton* cancelButton_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QToolButton* clear_ = nullptr;
  QWidget* results_ = nullptr;
  QLabel* valuesTitle_ = nullptr;
  QLabel* verifyTitle_ = nullptr;
  struct HashRow {
    QLabel* label;
    QPlainTextEdit* value;
    QToolButton* copy;
  };
  QList<HashRow> rows_;
  QFrame* verifyBox_ = nullptr;
  QPlainTextEdit* verifyInput_ = nullptr;
  QFrame* verifyStrip_ = nullptr;
  QLabel* verifyIcon_ = nullptr;
  QLabel* verifyText_ = nullptr;
  bool compact_ = false;
  bool settingVerifyText_ = false;
  bool fittingVerifyInput_ = false;
};

}  // namespace features::document_tools
