/*
 * Turns PDF facts and user text into what a page tool shows: load problems, chip text, file sizes,
 * page selections and thumbnail loading state. The free functions keep no state between calls.
 * parseExtractRange reads typed text into distinct page numbers, and pageRangeText writes page
 * numbers back in a form that parser accepts. ThumbnailLoad holds the one lasting state, a flag
 * and a fraction, which start resets and the preview signals connected by follow then move on.
 */
#include "features/tools/document/presentation/pages/pdf_page_tools.h"

#include "core/i18n/i18n_service.h"
#include "core/theme/app_style.h"
#include "core/utils/text_rules.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/widgets/page_thumbnail_grid.h"
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"

#include <QLabel>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace features::document_tools {

namespace {

// Accepts one optional leading plus and then ASCII digits, so "+7" gives 7 while "", "1.5" and "+
// 7" give nullopt. A number too large for qint64 also gives nullopt, through ok.
std::optional<qint64> extractInteger(const QString& text) {
  const QString t = core::utils::trimmed(text);
  QStringView digits(t);
  if (digits.startsWith(u'+')) {
    digits = digits.mid(1);
  }
  if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    return std::nullopt;
  }
  bool ok = false;
  const qint64 v = digits.toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

}  // namespace

std::optional<PdfProblem> loadedPdfProblem(const PdfResult& info, const QString& path) {
  if (!info.success) {
    // An engine failure without a file to blame still means the file cannot be read as a PDF.
    return info.problem ? info.problem : std::optional<PdfProblem>(PdfProblem{.kind = PdfProblem::Kind::damaged, .path = path});
  }
  // Tested before pageCount, which would otherwise report a document without leaves as damaged.
  // With 3 leaves and no pageCount value, the next check yields damaged.
  if (info.leafCount() == 0) {
    return PdfProblem{.kind = PdfProblem::Kind::noPages, .path = path};
  }
  // Pages of which none can be read.
  if (info.pageCount.value_or(0) == 0) {
    return PdfProblem{.kind = PdfProblem::Kind::damaged, .path = path};
  }
  return std::nullopt;
}

void setPagesChip(QLabel* chip, const QString& text, bool problem) {
  core::widgets::setPlainText(chip, text);
  chip->setWordWrap(problem);
  const char* tone = problem ? "error" : "";
  // An unset property reads as an empty string, so a fresh chip without a problem is not restyled,
  // nor is one whose tone stays the same.
  if (chip->property("tone").toString() != QLatin1String(tone)) core::theme::setVariant(chip, "tone", tone);
}

QString splitFileSizeText(qint64 bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
  double value = double(bytes);
  int unit = 0;
  // Stops at index 4, the last unit, so larger sizes stay in TB: 2000 TB is not divided again.
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  // Bytes and values from 100 up show no decimals: 1536 becomes "1.5 KB" and 149504 becomes "146
  // KB".
  const bool whole = unit == 0 || value >= 100;
  return QString::number(value, 'f', whole ? 0 : 1) + QLatin1Char(' ') + QString::fromLatin1(units[unit]);
}

// Pages and error can both be set: with 10 pages, "2, 99" selects page 2 and reports 99. Callers
// must check error even when pages is filled. Blank text yields neither, whatever the page count.
ExtractRangeParse parseExtractRange(const QString& text, int pageCount, const ExtractRangeMessages& m) {
  ExtractRangeParse out;
  if (core::utils::isBlank(text)) {
    return out;
  }
  if (pageCount <= 0) {
    out.error = m.selectFileFirst;
    return out;
  }
  QStringList messages;
  QSet<int> seen;
  const auto record = [&messages](const QString& message) {
    if (!messages.contains(message)) {
      messages.append(message);
    }
  };
  // Keeps the order of first mention, so "5, 1-3, 2" gives 5, 1, 2, 3. The casts to int lose
  // nothing because callers pass values between 1 and pageCount.
  const auto add = [&](qint64 page) {
    if (!seen.contains(static_cast<int>(page))) {
      seen.insert(static_cast<int>(page));
      out.pages.append(static_cast<int>(page));
    }
  };
  const auto fill = [](QString s, const core::i18n::I18nArgs& args) { return core::i18n::fillPlaceholders(std::move(s), args); };
  for (const QString& raw : text.split(u',')) {
    const QString piece = core::utils::trimmed(raw);
    if (piece.isEmpty()) {
      continue;
    }
    if (!piece.contains(u'-')) {
      const auto n = extractInteger(piece);
      if (!n) {
        record(fill(m.invalidNumber, {{QStringLiteral("value"), piece}}));
      } else if (*n < 1) {
        record(m.belowOne);
      } else if (*n > pageCount) {
        record(fill(m.outOfRange, {{QStringLiteral("page"), QString::number(*n)}, {QStringLiteral("max"), QString::number(pageCount)}}));
      } else {
        add(*n);
      }
      continue;
    }
    const QStringList parts = piece.split(u'-');
    const QString invalid = fill(m.invalidRange, {{QStringLiteral("range"), piece}});
    // "3-" and "-5" still split into two parts and fail below on the empty one; "1-2-3" fails
    // here.
    if (parts.size() != 2) {
      record(invalid);
      continue;
    }
    const auto a = extractInteger(parts.at(0));
    const auto b = extractInteger(parts.at(1));
    if (!a || !b) {
      record(invalid);
      continue;
    }
    if (*b < *a) {
      record(fill(m.startAfterEnd, {{QStringLiteral("range"), piece}}));
      continue;
    }
    // An overshooting bound is reported but does not drop the range: "8-12" in a 10-page file
    // records 12 as out of range and still adds 8, 9 and 10.
    if (*a < 1) {
      record(m.belowOne);
    }
    if (*b > pageCount) {
      record(fill(m.outOfRange, {{QStringLiteral("page"), QString::number(*b)}, {QStringLiteral("max"), QString::number(pageCount)}}));
    }
    // Only the part inside the document is walked.
    for (qint64 p = std::max<qint64>(*a, 1); p <= std::min<qint64>(*b, pageCount); ++p) {
      add(p);
    }
  }
  if (!messages.isEmpty()) {
    out.error = messages.mid(0, 2).join(QStringLiteral("；"));
  }
  return out;
}

// Works on its own copy of the list, so the caller's order is untouched. Pages 5, 1, 3, 2, 3
// become "1-3, 5"; an empty list gives an empty string.
QString pageRangeText(QList<int> pages) {
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  QStringList runs;
  qsizetype i = 0;
  while (i < pages.size()) {
    qsizetype j = i;
    while (j + 1 < pages.size() && pages.at(j + 1) == pages.at(j) + 1) {
      ++j;
    }
    runs.append(j == i ? QString::number(pages.at(i)) : QString::number(pages.at(i)) + u'-' + QString::number(pages.at(j)));
    i = j + 1;
  }
  return runs.join(QStringLiteral(", "));
}

// The callbacks capture this, so the object must live as long as the connections do. Calling it
// twice with the same arguments would run changed twice per signal.
void ThumbnailLoad::follow(QObject* context, PdfPagePreviews* previews, std::function<void()> changed) {
  QObject::connect(previews, &PdfPagePreviews::progress, context, [this, changed](int done, int total) {
    // Progress arriving after stop or after the load has finished is dropped without calling
    // changed.
    if (!loading_) return;
    progress_ = double(done) / double(total);
    loading_ = done < total;
    changed();
  });
  QObject::connect(previews, &PdfPagePreviews::opened, context, [this, changed](int count) {
    // With no pages there is no progress to wait for, so the load ends here; otherwise it runs on
    // until done reaches total.
    if (count == 0) loading_ = false;
    changed();
  });
  QObject::connect(previews, &PdfPagePreviews::openFailed, context, [this, changed] {
    loading_ = false;
    changed();
  });
}

void ThumbnailLoad::start(PageThumbnailGrid& grid, const QString& path, int pageCount) {
  // State is reset before the grid is called, so a signal raised during showDocument meets the new
  // load's values. The changed callback is not run from here.
  progress_ = 0;
  loading_ = pageCount > 0;
  if (loading_) {
    grid.showDocument(path, pageCount);
  } else {
    grid.clearDocument();
  }
}

}  // namespace features::document_tools
