/*
 * Maps route names to functions that each make a new page and tie its back signal to one shared
 * callback. Most builders ignore the route state; the text transform and catalogue builders read a
 * query parameter from it to choose what to show. Every builder keeps its own copy of the
 * callback, so the caller's function object may go away, but whatever it refers to must outlive
 * the pages.
 */
#include "features/tools/document/presentation/document_tool_routes.h"

#include "core/router/location.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"
#include "features/tools/document/presentation/pages/hub/document_tool_host.h"
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/pages/pdf_extract_page.h"
#include "features/tools/document/presentation/pages/pdf_merge_page.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"
#include "features/tools/document/presentation/pages/text_diff_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"

namespace features::document_tools {

namespace {

// Page needs a default constructor and must derive from DocumentToolPage, whose signal is used.
// The widget is returned without a parent, so the caller has to take it over.
template <class Page>
core::router::PageBuilder documentToolPage(std::function<void()> back) {
  return [back](const core::router::RouteState&) -> QWidget* {
    auto* page = new Page;
    // The page is also the context object, so the connection ends with it. Calling an empty
    // std::function would throw, hence the test; without a callback the signal does nothing.
    QObject::connect(page, &DocumentToolPage::backRequested, page, [back] {
      if (back) back();
    });
    return page;
  };
}

}  // namespace

// The position in the list is cast to the enum, so the list must keep the enum's order: "extract"
// gives 5. Matching is case-sensitive, and an unknown or empty value falls back to caseConvert.
TextTransformTab textTransformTabFromQuery(const QString& value) {
  const QStringList groups{"case", "chinese", "pinyin", "width", "clean", "extract", "lines"};
  const auto i = groups.indexOf(value);
  return i < 0 ? TextTransformTab::caseConvert : static_cast<TextTransformTab>(i);
}

std::map<QString, core::router::PageBuilder> documentToolPageBuilders(std::function<void()> back) {
  std::map<QString, core::router::PageBuilder> pages{
      {QStringLiteral("merge_pdf"), documentToolPage<PDFMergePage>(back)},
      {QStringLiteral("split_pdf"), documentToolPage<PDFSplitPage>(back)},
      {QStringLiteral("extract_pdf_pages"), documentToolPage<PDFExtractPage>(back)},
      {QStringLiteral("images_to_pdf"), documentToolPage<ImagesToPdfPage>(back)},
      {QStringLiteral("md_editor"), documentToolPage<MarkdownEditorPage>(back)},
      {QStringLiteral("doc_stats"), documentToolPage<DocumentStatsPage>(back)},
      {QStringLiteral("file_hash"), documentToolPage<FileHashPage>(back)},
      {QStringLiteral("text_diff"), documentToolPage<TextDiffPage>(back)},
  };
  // Built apart from the table because this page takes its starting tab from the route. Without a
  // tab parameter the empty string leads to caseConvert.
  pages.emplace(QStringLiteral("text_transform"), [back](const core::router::RouteState& state) -> QWidget* {
    auto* page = new TextTransformPage(textTransformTabFromQuery(state.queryParameter(u"tab").value_or(QString())));
    QObject::connect(page, &DocumentToolPage::backRequested, page, [back] {
      if (back) back();
    });
    return page;
  });
  // Every catalogue tool, by id: the tool table decides the page once the host stands in the app.
  pages.emplace(QStringLiteral("document-tool"), [back](const core::router::RouteState& state) -> QWidget* {
    // A route without an id hands the host an empty string, so it has to cope with one.
    auto* host = new DocumentToolHost(state.queryParameter(u"id").value_or(QString()));
    QObject::connect(host, &DocumentToolHost::backRequested, host, [back] {
      if (back) back();
    });
    return host;
  });
  return pages;
}

}  // namespace features::document_tools
