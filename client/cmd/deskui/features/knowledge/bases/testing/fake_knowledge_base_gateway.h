/*
 * Keeps knowledge bases in a list that the create, update and delete calls really change, so a
 * later listing shows their effect. Each call first checks for a scripted failure, and a failing
 * call leaves the list as it was.
 */
#pragma once

// An in-memory knowledge base gateway for tests of the list and the pages.

#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include <QList>

#include <exception>
#include <utility>

namespace features::knowledge_base::testing {

class FakeKnowledgeBaseGateway final : public KnowledgeBaseGateway {
 public:
  QList<KnowledgeBase> bases;
  // Thrown by the next call (then cleared).
  std::exception_ptr failNext;
  int listCalls = 0;
  QList<QString> deleted;

  QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override {
    // Counted before the possible throw, so failed listings count too.
    ++listCalls;
    throwIfAsked();
    co_return std::as_const(bases);
  }
  QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseChanges values) override {
    throwIfAsked();
    KnowledgeBase kb;
    // With two bases present the new id is "kb-new-3".
    kb.id = QStringLiteral("kb-new-%1").arg(bases.size() + 1);
    kb = kb.copyWith(values);
    bases.prepend(kb);
    co_return kb;
  }
  QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseChanges values) override {
    throwIfAsked();
    KnowledgeBase out;
    for (auto& kb : bases) {
      // An unknown id changes nothing and returns a default-constructed base.
      if (kb.id == id) out = kb = kb.copyWith(values);
    }
    co_return out;
  }
  QCoro::Task<void> deleteKnowledgeBase(QString id) override {
    throwIfAsked();
    deleted.append(id);
    bases.removeIf([&](const KnowledgeBase& kb) { return kb.id == id; });
    co_return;
  }

 private:
  void throwIfAsked() {
    if (failNext) std::rethrow_exception(std::exchange(failNext, nullptr));
  }
};

}  // namespace features::knowledge_base::testing
