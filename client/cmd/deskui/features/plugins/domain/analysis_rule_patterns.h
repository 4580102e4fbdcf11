#pragma once

// The client's form of a rule asset's extraction pattern, and the constructors of the patterns
// that the client uses: each makes a new value and sets only the fields it names. Every
// dependency pattern made here anchors on the nodes "subject", "verb" and "object", and every
// edge leads from "verb" to an immediate dependent. An empty text is an absent field on the wire.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace features::plugin_manager::analysis {

inline constexpr char kAnalysisRulePatternSchema[] = "analysis-extraction-rule-pattern-v1";

struct EntityPhrasePattern final {
  QString label;
  QStringList phrases;
  QString normalized;
  bool caseSensitive = false;
  QString ruleId;
  bool operator==(const EntityPhrasePattern&) const = default;
};

struct RelationWindowPattern final {
  QString predicate;
  QString subjectType;
  QString objectType;
  QStringList triggers;
  int windowTokens = 0;
  QString ruleId;
  float confidence = 0;
  bool operator==(const RelationWindowPattern&) const = default;
};

struct DependencyMatchNode final {
  QString id;
  QString text;
  QString lower;
  QString lemma;
  QString pos;
  QString tag;
  QString dep;
  QString entType;
  bool operator==(const DependencyMatchNode&) const = default;
};

struct DependencyMatchEdge final {
  QString parent;
  QString child;
  // ">": the parent is the child's immediate head.
  QString relation;
  bool operator==(const DependencyMatchEdge&) const = default;
};

struct DependencyMatchPattern final {
  QString predicate;
  QString subjectType;
  QString objectType;
  QList<DependencyMatchNode> nodes;
  QList<DependencyMatchEdge> edges;
  QString subjectNode;
  QString predicateNode;
  QString objectNode;
  QString ruleId;
  float confidence = 0;
  bool operator==(const DependencyMatchPattern&) const = default;
};

struct AnalysisExtractionRulePattern final {
  QString schemaVersion;
  QList<EntityPhrasePattern> entityPhrases;
  QList<RelationWindowPattern> relationWindows;
  QList<DependencyMatchPattern> dependencyMatches;
  bool operator==(const AnalysisExtractionRulePattern&) const = default;
};

// The stored content of an analysis asset: its text, or its rule pattern (empty when it has none).
struct AnalysisAssetPayload final {
  QString text;
  AnalysisExtractionRulePattern extractionRulePattern;
  bool operator==(const AnalysisAssetPayload&) const = default;
};

[[nodiscard]] AnalysisExtractionRulePattern newRulePattern();
[[nodiscard]] EntityPhrasePattern entityPhrasePattern(const QString& label, const QString& normalized,
                                                      const QStringList& phrases);
[[nodiscard]] RelationWindowPattern relationWindowPattern(const QString& predicate, const QString& subjectType,
                                                          const QString& objectType, const QStringList& triggers,
                                                          int windowTokens);
[[nodiscard]] DependencyMatchNode dependencyMatchNode(const QString& id,
                                                      const std::optional<QString>& pos = std::nullopt,
                                                      const std::optional<QString>& dep = std::nullopt);
[[nodiscard]] DependencyMatchEdge dependencyMatchEdge(const QString& child);
[[nodiscard]] DependencyMatchPattern dependencyMatchPattern(const QString& predicate, const QString& subjectType,
                                                            const QString& objectType,
                                                            const QList<DependencyMatchNode>& nodes,
                                                            const QList<DependencyMatchEdge>& edges);

}  // namespace features::plugin_manager::analysis
