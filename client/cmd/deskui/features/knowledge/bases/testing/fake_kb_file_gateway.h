#pragma once

// A scripted file gateway for tests of the knowledge base screens: listings from memory, one
// page per call, and the removals it was asked for.

#include "features/knowledge/bases/domain/kb_gateways.h"

#include <QList>

#include <exception>

namespace features::knowledge_base::testing {

class FakeKBFileGateway final : public KBFileGateway {
 public:
  // The pages of every knowledge base's listing, in order (page i answers token "i").
  QList<FileListResult> pages{FileListResult{}};
  QList<FileListResult> recordPages{FileListResult{}};
  int listCalls = 0;
  int recordCalls = 0;
  QList<QString> recordQueries;
  std::exception_ptr failListing;
  QList<QList<QString>> removed;
  // What the node agent says it removed.
  int removedAnswer = 0;
  std::optional<FileProcessingDetailResult> detail;

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString, std::optional<QString> token) override {
    ++listCalls;
    if (failListing) std::rethrow_exception(failListing);
    FileListResult page = pages.value(token ? token->toInt() : 0);
    co_return page;
  }
  QCoro::Task<FileListResult> listKBFileRecords(int, std::optional<QString> token, QString query,
                                                KBFileReferenceFilter) override {
    ++recordCalls;
    recordQueries.append(query);
    FileListResult page = recordPages.value(token ? token->toInt() : 0);
    co_return page;
  }
  QCoro::Task<ChunkListResult> listFileChunks(QString, QString, int, std::optional<QString>) override {
    co_return ChunkListResult{};
  }
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString, QString) override {
    std::optional<FileProcessingDetailResult> copy = detail;
    co_return copy;
  }
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString> ids, QString) override {
    removed.append(ids);
    co_return removedAnswer;
  }
  QCoro::Task<int> deleteKBFileRecords(QList<QString> ids) override {
    removed.append(ids);
    co_return removedAnswer;
  }
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind, QString, double, QString) override { co_return; }
};

inline KBFile fileNamed(const QString& id, FileProcessingStatus status = FileProcessingStatus::completed) {
  KBFile f;
  f.fileRecordId = id;
  f.fileName = id + QStringLiteral(".pdf");
  f.mimeType = QStringLiteral("application/pdf");
  f.fileSize = 2048;
  f.status = status;
  if (status == FileProcessingStatus::completed) {
    f.processingSummary.ocrStatus = f.processingSummary.embeddingStatus = FileProcessingStatus::completed;
  }
  return f;
}

}  // namespace features::knowledge_base::testing
