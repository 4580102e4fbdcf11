#pragma once

// Output files that never overwrite anything: a free name next to the requested one is
// reserved by creating the file exclusively (so two writers, in this process or another,
// never get the same name), the content is written, and a half-written file is removed.
//
//   const auto target = LiteOutputFileTarget::fromInput(input, folder, "_ocr", "txt");
//   const QString written = SafeOutputFile::writeString(target.expectedPath(), text);

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace core::file {

// The requested path was empty: "输出文件不能为空".
class OutputPathArgumentError final : public std::invalid_argument {
 public:
  OutputPathArgumentError();
};

// All 10,000 candidates are taken: "无法生成不覆盖已有文件的输出路径".
class OutputPathExhaustedError final : public std::logic_error {
 public:
  OutputPathExhaustedError();
};

class SafeOutputFile final {
 public:
  SafeOutputFile() = delete;

  // Creates an empty file at the first free candidate (stem, stem_1 ... stem_9999, "output"
  // for an empty stem) in the requested folder, which is created first; answers its path.
  [[nodiscard]] static QString reserve(const QString& requestedPath);
  static QString writeBytes(const QString& requestedPath, const QByteArray& bytes);
  static QString writeString(const QString& requestedPath, const QString& text);
  // Reserves, then lets `write` fill the open file; whatever it raises removes the file and
  // reaches the caller.
  static QString writeWith(const QString& requestedPath, const std::function<void(QIODevice&)>& write);
  // The first candidate at which nothing exists, creating nothing but the folder (for outputs
  // that another program writes). Another writer may take it before it is used.
  [[nodiscard]] static QString resolve(const QString& requestedPath);
};

// An output another process fills (the PDF reader, through the descriptor): made as reserve()
// makes a file and left open for writing, then moved under the first free name of its target in
// one step that replaces nothing, or removed when it goes unplaced.
class ReservedOutputFile final {
 public:
  // Raises as reserve() does.
  explicit ReservedOutputFile(const QString& requestedPath);
  ~ReservedOutputFile();
  ReservedOutputFile(const ReservedOutputFile&) = delete;
  ReservedOutputFile& operator=(const ReservedOutputFile&) = delete;

  [[nodiscard]] const QString& path() const { return path_; }
  // Open for writing until placed; -1 after.
  [[nodiscard]] int descriptor() const { return file_.isOpen() ? file_.handle() : -1; }
  // Closes it and gives it the first free name of targetPath (stem, stem_1, ...): the name answered.
  // Raises LocalFileError (the rename's cause) and OutputPathExhaustedError.
  QString place(const QString& targetPath);

 private:
  QFile file_;
  QString path_;
  bool placed_ = false;
};

// Normalises an extension: trimmed, else the trimmed fallback, else ".dat"; with a leading dot.
[[nodiscard]] QString normalizeOutputExtension(const QString& extension, const QString& fallback = ".dat");
// The extension of a file name from its last dot on; a dot at the start begins none.
[[nodiscard]] QString fileNameExtension(const QString& fileName);

// The naming rule every tool shares: a folder and a file name before collision handling.
struct LiteOutputFileTarget final {
  QString folder;
  QString fileName;

  [[nodiscard]] QString expectedPath() const;

  // stem of the input + suffix + extension (the given one, else the input's, else ".dat").
  [[nodiscard]] static QString fileNameFromInput(const QString& inputPath, const QString& suffix,
                                                 const std::optional<QString>& extension = std::nullopt);
  [[nodiscard]] static LiteOutputFileTarget fromInput(const QString& inputPath, const QString& outputFolder,
                                                      const QString& suffix,
                                                      const std::optional<QString>& extension = std::nullopt);
  // A typed name reduced to its last component and given the required extension (kept as
  // typed when it matches ignoring case); the default base name's stem when empty.
  [[nodiscard]] static QString normalizeFileName(const QString& requiredExtension, const QString& defaultBaseName,
                                                 const QString& requestedName);
  [[nodiscard]] static LiteOutputFileTarget fromFileName(const QString& requiredExtension,
                                                         const QString& defaultBaseName, const QString& outputFolder,
                                                         const QString& requestedName);
};

}  // namespace core::file
