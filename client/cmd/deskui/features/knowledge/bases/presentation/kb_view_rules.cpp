/*
 * Turns knowledge base data into what the screens show: health chips, row states, progress, import
 * messages, icon names and validation errors. The functions keep no state between calls; they take
 * plain values plus the texts to translate with, and return values without touching a widget.
 * Validators return an error text, or nullopt when the input is acceptable. File rows go through
 * fileRowState, whose status name is built from the same words statusLabel can translate. Import
 * results go through importOutcomeMessage, which joins the submission result with the list of
 * pictures left out.
 */
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include "core/i18n/i18n_providers.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace features::knowledge_base {

namespace {

using core::feedback::AppFeedbackSeverity;

QString tr(const Texts& texts, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Numbers are passed to translations as ready text. QString::number ignores the locale, so 12000
// appears as "12000" without separators.
QVariant num(qint64 value) { return QVariant(QString::number(value)); }

QString auditStatusText(IndexOrphanAuditStatus status, const Texts& texts) {
  switch (status) {
    case IndexOrphanAuditStatus::healthy: return tr(texts, "kb.health.orphan_audit.healthy", "正常");
    case IndexOrphanAuditStatus::repaired: return tr(texts, "kb.health.orphan_audit.repaired", "已修复");
    case IndexOrphanAuditStatus::failed: return tr(texts, "kb.health.orphan_audit.failed", "审计失败");
    case IndexOrphanAuditStatus::unavailable: return tr(texts, "kb.health.orphan_audit.unavailable", "暂不可用");
    // Leaves the switch for the "not audited" text below, which also covers values outside the
    // enum.
    case IndexOrphanAuditStatus::unspecified: break;
  }
  return tr(texts, "kb.health.orphan_audit.unspecified", "未审计");
}

}  // namespace

// Number of files that should have vectors, used as the denominator of the vector index chip. With
// 8 tracked, 3 untracked and 2 that need no vectors the result is 9. The floor of 0 matters when
// the counts disagree, for example 1 + 0 - 2.
int vectorRequiredCount(const KnowledgeBaseIndexHealth& health) {
  return std::max(0, health.trackedFileCount + health.untrackedFileCount - health.vectorNotRequiredCount);
}

// Chips come out in the order they are added. Totals, task states and both index ratios are
// present even at zero; cancelled files and quality problems get a chip only when there is
// something to report.
QList<HealthChip> healthChipsFor(const FileListStats& stats, const Texts& texts) {
  QList<HealthChip> chips;
  const auto add = [&](const char* key, const char* fallback, QString value, ChipTone tone, QString tooltip = {}) {
    chips.append({QString::fromLatin1(key), tr(texts, key, fallback), std::move(value), tone, std::move(tooltip)});
  };
  add("kb.health.total", "总数", QString::number(stats.totalCount), ChipTone::none);
  add("kb.health.pending", "待处理", QString::number(stats.pendingCount), ChipTone::secondary);
  add("kb.health.processing", "处理中", QString::number(stats.processingCount), ChipTone::info);
  add("kb.health.completed", "已完成", QString::number(stats.completedCount), ChipTone::success);
  // Without task status the failed count is unknown, so a dash with a tooltip replaces it; a 0
  // would read as "nothing failed".
  add("kb.health.failed", "失败", stats.taskStatusAvailable ? QString::number(stats.failedCount) : QString::fromUtf8("—"),
      ChipTone::statusError,
      stats.taskStatusAvailable ? QString() : tr(texts, "kb.health.task_status_unavailable", "任务状态暂不可用"));
  add("kb.health.repair_required", "需修复", QString::number(stats.repairRequiredCount), ChipTone::schemeError);
  if (stats.cancelledCount > 0) {
    add("kb.health.cancelled", "已取消", QString::number(stats.cancelledCount), ChipTone::tertiary);
  }
  const auto& index = stats.indexHealth;
  // Text readiness is measured against all files, while vector readiness below is measured against
  // only those that need vectors. Files without that need therefore don't hold the second ratio
  // below full.
  add("kb.health.text_index", "文本索引", QStringLiteral("%1/%2").arg(index.textReadyCount).arg(stats.totalCount),
      ChipTone::primary);
  add("kb.health.vector_index", "向量索引",
      QStringLiteral("%1/%2").arg(index.vectorReadyCount).arg(vectorRequiredCount(index)), ChipTone::primary);
  const auto& quality = stats.qualityHealth;
  if (quality.duplicateFileCount > 0) {
    add("kb.health.duplicate_files", "重复文件", QString::number(quality.duplicateFileCount), ChipTone::warning,
        tr(texts, "kb.health.duplicate_groups_tooltip", "共 {count} 组重复内容",
           {{QStringLiteral("count"), num(quality.duplicateGroupCount)}}));
  }
  if (quality.emptyContentFileCount > 0) {
    add("kb.health.empty_content", "空内容", QString::number(quality.emptyContentFileCount), ChipTone::statusError);
  }
  if (quality.lowConfidenceOcrFileCount > 0) {
    add("kb.health.low_confidence_ocr", "低置信度识别", QString::number(quality.lowConfidenceOcrFileCount),
        ChipTone::warning);
  }
  if (quality.orphanedIndexStateCount > 0) {
    add("kb.health.orphan_index_state", "孤立索引状态", QString::number(quality.orphanedIndexStateCount),
        ChipTone::schemeError);
  }
  const auto status = quality.indexOrphanAuditStatus;
  // A repair counts only if it deleted something. A repaired audit with 0 deleted and 0 remaining
  // adds no chip.
  const bool repaired = status == IndexOrphanAuditStatus::repaired && quality.orphanedIndexDocumentDeletedCount > 0;
  const qint64 remaining = quality.orphanedIndexDocumentRemainingCount;
  // A failed or unavailable audit is shown even when nothing is known to remain, because a
  // remaining count of 0 proves nothing without a finished audit.
  if (repaired || remaining > 0 || status == IndexOrphanAuditStatus::failed ||
      status == IndexOrphanAuditStatus::unavailable) {
    // The audit time is converted to the user's local zone before formatting; a dash stands in
    // when there is none.
    const QString auditedAt = quality.indexOrphanAuditedAt
                                  ? quality.indexOrphanAuditedAt->toLocalTime().toString(Qt::ISODate)
                                  : QString::fromUtf8("—");
    QString tooltip = tr(texts, "kb.health.orphan_audit.tooltip",
                         "孤立索引审计：{status}\n预期 {expected}，实际 {actual}，发现 {detected}，已删除 {deleted}，剩余 {remaining}\n审计时间：{audited_at}",
                         {{QStringLiteral("status"), QVariant(auditStatusText(status, texts))},
                          {QStringLiteral("expected"), num(quality.expectedIndexDocumentCount)},
                          {QStringLiteral("actual"), num(quality.actualIndexDocumentCount)},
                          {QStringLiteral("detected"), num(quality.orphanedIndexDocumentDetectedCount)},
                          {QStringLiteral("deleted"), num(quality.orphanedIndexDocumentDeletedCount)},
                          {QStringLiteral("remaining"), num(remaining)},
                          {QStringLiteral("audited_at"), QVariant(auditedAt)}});
    // The audit's own error text goes on a last line as it was received, without translation.
    if (!quality.indexOrphanAuditError.isEmpty()) tooltip += QLatin1Char('\n') + quality.indexOrphanAuditError;
    // A repair shows how many entries were deleted: 3 deleted and 2 remaining gives "3" in the
    // warning tone, with the 2 visible only in the tooltip. Otherwise the chip shows the remaining
    // count, or "!" when the audit failed or was unavailable and there is no count to show.
    const QString value = repaired ? QString::number(quality.orphanedIndexDocumentDeletedCount)
                                   : (remaining < 1 ? QStringLiteral("!") : QString::number(remaining));
    if (repaired) {
      add("kb.health.orphan_index_repaired", "已清理孤立索引", value, ChipTone::warning, tooltip);
    } else {
      add("kb.health.orphan_index", "孤立索引", value, ChipTone::schemeError, tooltip);
    }
  }
  return chips;
}

double overallProgress(const KBFile& file) {
  switch (file.effectiveStatus()) {
    case FileProcessingStatus::completed: return 1.0;
    case FileProcessingStatus::pending: return 0.0;
    default: break;
  }
  return 0.3 * file.processingSummary.ocrProgress + 0.7 * file.processingSummary.embeddingProgress;
}

// The table is indexed by the numeric value of the status, so its order must match the declaration
// of IngestStatus and every new status needs an entry. The names also form the end of the
// translation keys in statusLabel, so renaming one breaks that lookup.
QString ingestStatusName(IngestStatus status) {
  static const char* const names[] = {"pending",  "scanning",  "parsing", "embedding",
                                      "indexing", "completed", "failed",  "cancelled"};
  return QString::fromLatin1(names[static_cast<int>(status)]);
}

// Translates a status name by building its key and looking for a built-in fallback. "processing"
// is the one row that ingestStatusName never yields; it is among the names fileRowState uses for a
// file without a live status.
QString statusLabel(const QString& name, const Texts& texts) {
  static const char* const labels[][2] = {
      {"kb.ingest.status.pending", "等待中"},     {"kb.ingest.status.scanning", "扫描中"},
      {"kb.ingest.status.parsing", "解析中"},     {"kb.ingest.status.embedding", "向量化"},
      {"kb.ingest.status.indexing", "索引中"},    {"kb.ingest.status.completed", "已完成"},
      {"kb.ingest.status.failed", "失败"},        {"kb.ingest.status.cancelled", "已取消"},
      {"kb.ingest.status.processing", "处理中"},
  };
  const QString key = QStringLiteral("kb.ingest.status.") + name;
  for (const auto& row : labels) {
    if (key == QLatin1String(row[0])) return tr(texts, row[0], row[1]);
  }
  // A name missing from the table is still tried as a key, and the bare name serves as the
  // fallback, so an unfamiliar status shows up as its raw name.
  return core::i18n::tr(texts, key, name);
}

// State of one file row. A live status, when given, decides everything and the stored file is
// ignored; without one, status and progress come from the file itself. The live pointer may be
// null.
FileRowState fileRowState(const KBFile& file, const ActiveFileStatus* live) {
  using S = FileProcessingStatus;
  if (live == nullptr) {
    // Indexed by the numeric value of FileProcessingStatus, so the order here must follow that
    // enum.
    static const char* const names[] = {"pending", "processing", "completed", "failed"};
    const S status = file.effectiveStatus();
    return {status, overallProgress(file), QString::fromLatin1(names[static_cast<int>(status)])};
  }
  // Scanning, parsing, embedding and indexing stay at this starting value through the default
  // case. Cancelled is folded into failed for the row's status, but the returned name is still
  // "cancelled", so the two can be told apart.
  S status = S::processing;
  switch (live->status) {
    case IngestStatus::completed: status = S::completed; break;
    case IngestStatus::failed:
    case IngestStatus::cancelled: status = S::failed; break;
    case IngestStatus::pending: status = S::pending; break;
    default: break;
  }
  // The live percentage is limited to 0..100 before it becomes a fraction: 42.5 gives 0.425 and
  // 130 gives 1.0.
  return {status, std::clamp(live->progressPercent, 0.0, 100.0) / 100.0, ingestStatusName(live->status)};
}

// Checks the trimmed name and returns the first problem found, or nullopt. The name itself isn't
// changed, so a caller that wants the trimmed form has to trim it too.
std::optional<QString> knowledgeBaseNameError(const QString& name, const Texts& texts) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return tr(texts, "knowledge.base_name.required", "请输入知识库名称");
  // The length counts UTF-16 units: 50 pass and 51 don't, and a character outside the basic plane,
  // such as most emoji, counts as two.
  if (trimmed.size() > 50) return tr(texts, "knowledge.base_name.too_long", "名称不能超过 50 个字符");
  // These are the punctuation characters that Windows refuses in file names.
  static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
  for (const QChar c : trimmed) {
    if (forbidden.contains(c)) return tr(texts, "knowledge.base_name.invalid_char", "名称包含无效字符");
  }
  return std::nullopt;
}

// Accepts whole numbers from 1 to 20000, ignoring spaces around them.
std::optional<QString> chunkSizeError(const QString& sizeText, const Texts& texts) {
  bool ok = false;
  const int size = sizeText.trimmed().toInt(&ok);
  // toInt fails for empty text, for anything that isn't a whole number and for values beyond the
  // range of int, so all of these get this message.
  if (!ok) return tr(texts, "kb.chunk_config.size_required", "请输入分块大小");
  if (size < 1) return tr(texts, "kb.chunk_config.size_positive", "分块大小必须大于 0");
  if (size > 20000) return tr(texts, "kb.chunk_config.size_too_large", "分块大小不能超过 20000");
  return std::nullopt;
}

std::optional<QString> chunkOverlapError(const QString& overlapText, const QString& sizeText, const Texts& texts) {
  bool ok = false;
  const int overlap = overlapText.trimmed().toInt(&ok);
  if (!ok) return tr(texts, "kb.chunk_config.overlap_required", "请输入重叠长度");
  if (overlap < 0) return tr(texts, "kb.chunk_config.overlap_non_negative", "重叠长度不能为负数");
  bool sizeOk = false;
  const int size = sizeText.trimmed().toInt(&sizeOk);
  // The comparison is made only if the size parses; an unreadable size is reported by
  // chunkSizeError instead. With a size of 512, an overlap of 511 passes and 512 is refused.
  if (sizeOk && overlap >= size) return tr(texts, "kb.chunk_config.overlap_less_than_size", "重叠长度必须小于分块大小");
  return std::nullopt;
}

// Copies the config and replaces only size and overlap, so its other settings survive. It checks
// just that both texts are whole numbers; the ranges belong to chunkSizeError and
// chunkOverlapError, which need to be consulted before the result is used.
std::optional<ChunkConfig> chunkConfigFromFields(const ChunkConfig& config, const QString& sizeText,
                                                 const QString& overlapText) {
  bool sizeOk = false;
  bool overlapOk = false;
  const int size = sizeText.trimmed().toInt(&sizeOk);
  const int overlap = overlapText.trimmed().toInt(&overlapOk);
  if (!sizeOk || !overlapOk) return std::nullopt;
  ChunkConfig out = config;
  out.chunkSize = size;
  out.chunkOverlap = overlap;
  return out;
}

// Adds the trimmed label at the end, or returns the list unchanged if the label is empty or
// already there. The comparison is case-sensitive, so "Draft" and "draft" can both be listed.
QStringList withLabel(const QStringList& labels, const QString& typed) {
  const QString label = typed.trimmed();
  if (label.isEmpty() || labels.contains(label)) return labels;
  QStringList out = labels;
  out.append(label);
  return out;
}

QString importCapacitySummary(const KnowledgeImportLimits& limits, const Texts& texts) {
  return tr(texts, "kb.import.capacity_summary",
            "单文件最大 {size} MiB；建议每个知识库的源文件总量不超过 {total} GiB、文件数不超过 {files}；文件处理/全部任务/模型运行并发上限为 {concurrency}/{tasks}/{models}。",
            {{QStringLiteral("size"), num(limits.maxFileSizeBytes / 1048576)},
             {QStringLiteral("total"), num(limits.recommendedTotalSourceBytes / 1073741824)},
             {QStringLiteral("files"), num(limits.recommendedFilesPerKb)},
             {QStringLiteral("concurrency"), num(limits.maxConcurrentProcessing)},
             {QStringLiteral("tasks"), num(limits.maxConcurrentTaskExecutions)},
             {QStringLiteral("models"), num(limits.maxConcurrentAiRuns)}});
}

namespace {

// The pictures left out because they are cut short, by name: the first three, then how many more.
QString cutPicturesSentence(const QStringList& paths, const Texts& texts) {
  // With five paths the first three file names are listed without their folders. The suffix then
  // gets count = 5, the total, and more = 2, the rest, so a translation can word it either way.
  QStringList names;
  for (qsizetype i = 0; i < std::min<qsizetype>(paths.size(), 3); ++i) names.append(QFileInfo(paths[i]).fileName());
  QString listed = names.join(tr(texts, "kb.import.cut_pictures_separator", "、"));
  if (paths.size() > 3) {
    listed += tr(texts, "kb.import.cut_pictures_more", " 等 {count} 张",
                 {{QStringLiteral("count"), num(paths.size())}, {QStringLiteral("more"), num(paths.size() - 3)}});
  }
  return tr(texts, "kb.import.cut_pictures", "图片不完整（文件被截断），未导入：{names}", {{QStringLiteral("names"), listed}});
}

// Picks one message by priority: conflict, then incomplete folder listing, then failures, then
// plain success. The order matters because an incomplete listing may also have failures, and only
// the first match is reported.
ImportMessage submissionMessage(ImportSource source, const UploadResult& result, const Texts& texts) {
  // The success count is passed under two names, since some texts use {success} and others
  // {count}.
  const core::i18n::I18nArgs counts{{QStringLiteral("success"), num(result.successCount)},
                                    {QStringLiteral("fail"), num(result.failCount)},
                                    {QStringLiteral("count"), num(result.successCount)}};
  if (result.outcome == BatchSubmitOutcome::conflict) {
    return {AppFeedbackSeverity::warning,
            tr(texts, "kb.import.operation_conflict", "本次导入标识已被其他文件集合使用，请重新发起导入")};
  }
  // The folder could not be read to its end: what was found before went out and is being processed.
  if (result.listingIncomplete) {
    return {AppFeedbackSeverity::warning,
            tr(texts, "kb.import.listing_incomplete",
               "文件夹未能完整读取：已提交 {count} 个文件路径，其余文件未发送，可稍后重新导入该文件夹", counts)};
  }
  if (result.failCount > 0) {
    // Files picked one by one are described as uploads, other sources as submitted paths; the
    // severity is the same for both.
    return source == ImportSource::selectedFiles
               ? ImportMessage{AppFeedbackSeverity::warning,
                               tr(texts, "kb.import.upload_partial", "{success} 个成功，{fail} 个失败", counts)}
               : ImportMessage{AppFeedbackSeverity::warning,
                               tr(texts, "kb.import.submitted_result", "{success} 个提交成功，{fail} 个被拒绝", counts)};
  }
  return source == ImportSource::selectedFiles
             ? ImportMessage{AppFeedbackSeverity::success,
                             tr(texts, "kb.import.upload_success", "成功提交 {count} 个文件，后台处理中", counts)}
             : ImportMessage{AppFeedbackSeverity::success,
                             tr(texts, "kb.import.submitted_stream", "已提交 {count} 个文件路径，后台处理中", counts)};
}

}  // namespace

// Final message of an import. Without cut pictures it is the submission message as it stands; with
// them the result is a warning, even if everything that was sent succeeded.
ImportMessage importOutcomeMessage(ImportSource source, const UploadResult& result, const Texts& texts) {
  if (result.cutPictures.isEmpty()) return submissionMessage(source, result, texts);
  const QString cut = cutPicturesSentence(result.cutPictures, texts);
  // Every listed file was a cut picture: nothing went out.
  if (result.successCount == 0 && result.failCount == 0 && !result.batchTaskId) return {AppFeedbackSeverity::warning, cut};
  // Only the text of the submission message is kept; its severity, possibly success, gives way to
  // the warning, and the cut pictures follow on a new line.
  return {AppFeedbackSeverity::warning, submissionMessage(source, result, texts).text + QLatin1Char('\n') + cut};
}

// Returns 0 for none, 1 for some and 2 for all selected, the same numbers as Qt::CheckState.
int selectionState(const QList<PendingFile>& files) {
  const auto selected = std::count_if(files.begin(), files.end(), [](const PendingFile& f) { return f.selected; });
  // Has to come before the comparison with the size: in an empty list 0 selected equals 0 files,
  // which would otherwise count as all selected.
  if (selected == 0) return 0;
  return selected == files.size() ? 2 : 1;
}

// A new entry starts out selected. The values are given by position, so they must follow the field
// order of PendingFile.
PendingFile pendingFileFor(const QString& path, qint64 size) {
  return PendingFile{path, QFileInfo(path).fileName(), size, importExtensionOf(path), true};
}

// Adds newly found files to the list. Entries already listed are kept as they are, including their
// selection, and aren't filtered again; a found file is skipped if its exact path is known or its
// type can't be imported.
QList<PendingFile> mergePendingFiles(const QList<PendingFile>& listed, const QList<PendingFile>& found) {
  QSet<QString> known;
  for (const auto& f : listed) known.insert(f.path);
  QList<PendingFile> out = listed;
  bool added = false;
  for (const auto& f : found) {
    if (known.contains(f.path) || !isImportable(f.path)) continue;
    // Recording the path at once also drops duplicates within the found files themselves.
    known.insert(f.path);
    out.append(f);
    added = true;
  }
  // If nothing was added, the existing order stays untouched. Otherwise the whole list is sorted
  // by name without regard to case, and the stable sort keeps files of the same name from
  // different folders in their earlier order.
  if (added) {
    std::stable_sort(out.begin(), out.end(), [](const PendingFile& a, const PendingFile& b) {
      return a.name.toLower() < b.name.toLower();
    });
  }
  return out;
}

// The first match wins, and the comparisons are case-sensitive, so lower-case MIME types are
// expected. Substrings such as "word" cover both application/msword and the longer Office Open XML
// type.
QString fileIconName(const KBFile& file) {
  const QString& t = file.mimeType;
  if (t.startsWith(QLatin1String("image/"))) return QStringLiteral("image");
  if (t == QLatin1String("application/pdf")) return QStringLiteral("picture_as_pdf");
  if (t.contains(QLatin1String("word"))) return QStringLiteral("description");
  if (t.contains(QLatin1String("excel")) || t.contains(QLatin1String("spreadsheet"))) return QStringLiteral("table_chart");
  if (t.contains(QLatin1String("powerpoint")) || t.contains(QLatin1String("presentation"))) return QStringLiteral("slideshow");
  if (t.startsWith(QLatin1String("text/"))) return QStringLiteral("article");
  return QStringLiteral("insert_drive_file");
}

QString fileKindText(const QString& mimeType, const Texts& texts) {
  const QString& t = mimeType;
  if (t.startsWith(QLatin1String("image/"))) return tr(texts, "kb.file_kind.image", "图片");
  if (t == QLatin1String("application/pdf")) return tr(texts, "kb.file_kind.pdf", "PDF 文档");
  if (t.contains(QLatin1String("word"))) return tr(texts, "kb.file_kind.word", "Word 文档");
  // CSV has to be caught here, because the general text/ test near the end would otherwise label
  // it as plain text. Markdown and HTML are tested before that one for the same reason.
  if (t.contains(QLatin1String("excel")) || t.contains(QLatin1String("spreadsheet")) || t == QLatin1String("text/csv")) {
    return tr(texts, "kb.file_kind.spreadsheet", "表格");
  }
  if (t.contains(QLatin1String("powerpoint")) || t.contains(QLatin1String("presentation"))) {
    return tr(texts, "kb.file_kind.presentation", "演示文稿");
  }
  if (t == QLatin1String("text/markdown")) return tr(texts, "kb.file_kind.markdown", "Markdown 文档");
  if (t == QLatin1String("text/html")) return tr(texts, "kb.file_kind.web_page", "网页");
  if (t == QLatin1String("application/epub+zip")) return tr(texts, "kb.file_kind.ebook", "电子书");
  if (t.startsWith(QLatin1String("text/"))) return tr(texts, "kb.file_kind.text", "文本");
  return tr(texts, "kb.file_kind.other", "文件");
}

// Chooses by extension in any case, but without a leading dot: "PDF" matches, ".pdf" falls through
// to the generic file icon.
QString pendingFileIcon(const QString& extension) {
  const QString e = extension.toLower();
  if (e == QLatin1String("pdf")) return QStringLiteral("picture_as_pdf");
  if (e == QLatin1String("doc") || e == QLatin1String("docx")) return QStringLiteral("description");
  static const QStringList tables{"xls", "xlsx", "xlsm", "csv"};
  if (tables.contains(e)) return QStringLiteral("table_chart");
  static const QStringList texts{"txt", "md", "markdown"};
  if (texts.contains(e)) return QStringLiteral("article");
  static const QStringList images{"png", "jpg", "jpeg", "webp", "bmp", "gif", "tiff", "tif"};
  if (images.contains(e)) return QStringLiteral("image");
  if (e == QLatin1String("epub")) return QStringLiteral("menu_book");
  if (e == QLatin1String("html") || e == QLatin1String("htm")) return QStringLiteral("public");
  return QStringLiteral("insert_drive_file");
}

}  // namespace features::knowledge_base
