#pragma once

// The classifier's own records, apart from the protocol messages of the same names.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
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
  // The node agent holds a category under its label codes and model: the same codes under the same
  // model are the same category, whatever else an edit or a reload changed. Without labels, only an
  // equal entry is.
  [[nodiscard]] bool isSameCategory(const CategoryEntry& other) const {
    if (labels.isEmpty() || other.labels.isEmpty()) {
      return *this == other;
    }
    return labelCodes() == other.labelCodes() && embeddingModel.providerId == other.embeddingModel.providerId &&
           embeddingModel.modelId == other.embeddingModel.modelId;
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

// The category an edit names is no longer in the list: nothing was sent.
class CategoryNotListed final : public std::runtime_error {
 public:
  CategoryNotListed() : std::runtime_error("category not listed") {}
};

// An edit whose new category was not taken after the old one was removed, and the old one could
// not be put back either: the node agent holds neither. The cause is the submission's failure.
class CategoryEditLost final : public std::runtime_error {
 public:
  explicit CategoryEditLost(std::exception_ptr cause) : std::runtime_error("category edit lost"), cause_(std::move(cause)) {}
  [[nodiscard]] const std::exception_ptr& cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

}  // namespace features::classifier_manager
