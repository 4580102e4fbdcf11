#pragma once

// What a recognition of one picture is asked and answers, without the wire: the page and its
// tests see only these.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace features::image_tools {

struct ImageOcrResult final {
  QString text;
  int totalChars = 0;
  double confidence = 0;  // 0..1
  qint64 processingTimeMs = 0;
  QStringList lines;
  QString engineName;

  // "text", "totalChars", "confidence", "processingTimeMs", "engineName", "lines", in that order
  // (toJsonBytes keeps the order; a QJsonObject sorts its keys).
  [[nodiscard]] QJsonObject toJson() const;
  [[nodiscard]] QByteArray toJsonBytes() const;
};

struct ImageOcrOptions final {
  QString engine = QStringLiteral("auto");  // "auto", "paddle_server", "paddle_mobile"
  QStringList languages{QStringLiteral("zh"), QStringLiteral("en")};
  bool detectOrientation = true;
  bool enableLayoutAnalysis = false;
  bool enableTableRecognition = false;
};

inline constexpr double kImageOcrConfidenceThreshold = 0.5;

// The recognition the page calls; the node agent's in the app, a script in tests and renders.
using ImageOcrRecognizer = std::function<QCoro::Task<ImageOcrResult>(QString path, ImageOcrOptions options)>;
// The node agent's recognition of a picture file (ImageOcrService::recognizeFile).
[[nodiscard]] ImageOcrRecognizer nodeAgentImageOcrRecognizer();

}  // namespace features::image_tools
