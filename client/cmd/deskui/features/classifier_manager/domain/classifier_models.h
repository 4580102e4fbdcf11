#pragma once

// The classifier's own records, apart from the protocol messages of the same names.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace features::classifier_manager {

struct LabelNode final {
  QString code;
  QString name;
  QString parentCode;
  int level = 0;
  // The parent's code (not its name), " / " and the name; the name alone at the top.
  [[nodiscard]] QString displayPath() const {
    return parentCode.isEmpty() ? name : parentCode + QStringLiteral(" / ") + name;
  }
  bool operator==(const LabelNode&) const = default;
};

struct EmbeddingModelRef final {
  QString providerId;
  QString modelId;
  QString displayName;
  int dimension = 0;
  [[nodiscard]] bool isValid() const { return !providerId.trimmed().isEmpty(); }
  [[nodiscard]] QString title() const {
    if (!displayName.trimmed().isEmpty()) {
      return displayName.trimmed();
    }
    if (!modelId.trimmed().isEmpty()) {
      return modelId.trimmed();
    }
    return providerId;
  }
  bool operator==(const EmbeddingModelRef&) const = default;
};

struct CategoryEntry final {
  QList<LabelNode> labels;
  QStringList sampleTexts;
  EmbeddingModelRef embeddingModel;
  bool shared = false;
  [[nodiscard]] QStringList labelCodes() const {
    QStringList codes;
    for (const auto& label : labels) {
      codes.append(label.code);
    }
    return codes;
  }
  bool operator==(const CategoryEntry&) const = default;
};

struct ReviewItem final {
  QString reviewId;
  QString submitterName;
  QList<LabelNode> labels;
  QStringList sampleTexts;
  EmbeddingModelRef embeddingModel;
  QDateTime createdAt;
  // The label names joined by ", ".
  [[nodiscard]] QString labelDisplay() const {
    QStringList names;
    for (const auto& label : labels) {
      names.append(label.name);
    }
    return names.join(QStringLiteral(", "));
  }
  bool operator==(const ReviewItem&) const = default;
};

// The node agent declined a submission, a removal or a vote, or holds no such review item; the
// text (its own message, or the client's short sentence) travels with the failure for the log and
// is not shown.
class ClassifierRefusal final : public std::runtime_error {
 public:
  explicit ClassifierRefusal(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  [[nodiscard]] const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace features::classifier_manager
