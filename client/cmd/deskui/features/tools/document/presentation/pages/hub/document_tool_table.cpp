/*
 * Turns a tool id into the page that runs the tool. buildDocumentToolPage asks buildPdfTool and
 * then buildDocumentTool, and the first non-null page wins. Many tools are one SingleFileToolPage
 * that differs only in its spec: texts, accepted extensions, options and the coroutine that does
 * the work. Options panels and runs share their settings through shared pointers captured in the
 * spec's callbacks. documentToolKnown lists the same ids separately and has to be kept in step
 * with both builders.
 */
#include "features/tools/document/presentation/pages/hub/document_tool_table.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_options.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_tool.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_space_signature_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_to_images_page.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_watermark_page.h"
#include "features/tools/document/presentation/pages/pdf_extract_page.h"
#include "features/tools/document/presentation/pages/pdf_merge_page.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"
#include "features/tools/document/presentation/pages/single_file_tool/document_tool_callbacks.h"
#include "features/tools/document/presentation/pages/single_file_tool_page.h"
#include "features/tools/document/presentation/pages/text_diff_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"
#include "features/tools/document/services/conversion_calls.h"
#include "features/tools/document/services/pdf_service.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

using ToolAccent = DocumentSectionAccent;

// Keys are ASCII, but the fallbacks hold Chinese text and so must be read as UTF-8.
QString toolText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Prefers the operations handed in by the caller and falls back to the common ones. Callbacks keep
// the address of the result, so the object must outlive the pages built with it.
DocumentOperations& documentsOf(const DocumentToolServices& services) {
  return services.documents != nullptr ? *services.documents : documentOperations();
}

// The page's copies of the passwords, overwritten when the page (and so this state) goes.
struct PdfPasswordState final {
  QString userPassword;
  QString ownerPassword;
  QString password;
  PdfPasswordState() = default;
  // Copying is forbidden, so the fields and the run have to share one state through a shared
  // pointer, and the destructor runs when its last holder goes.
  PdfPasswordState(const PdfPasswordState&) = delete;
  PdfPasswordState& operator=(const PdfPasswordState&) = delete;
  ~PdfPasswordState() {
    for (QString* secret : {&userPassword, &ownerPassword, &password}) {
      secret->fill(QChar(u'\0'));
      secret->clear();
    }
  }
};

// Takes a text that is already translated and shows it as plain text, so markup characters in it
// appear as they are.
QLabel* toolOptionHeading(QWidget* parent, const QString& text) {
  auto* label = dtLabel(parent, core::theme::TextRole::titleSmall);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  core::widgets::setPlainText(label, text);
  return label;
}

// Hidden input, no substitutions; every change is kept at once.
QLineEdit* toolPasswordField(QWidget* parent, const QString& objectName, const QString& label,
                             const std::shared_ptr<PdfPasswordState>& secrets, QString PdfPasswordState::*target) {
  // The member pointer target selects which password of the state this field edits, which lets one
  // function serve the user, owner and opening passwords.
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setEchoMode(QLineEdit::Password);
  field->setPlaceholderText(label);
  field->setAccessibleName(label);
  field->setMinimumHeight(40);
  field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  // Shows what is already kept, so an options panel that is built again does not lose the
  // password. It comes before the connection, so this first fill writes nothing back.
  field->setText((*secrets).*target);
  // The field holds the state only weakly and so does not prolong the passwords' life. If the
  // state has gone already, the change is dropped.
  QObject::connect(field, &QLineEdit::textChanged, field, [weak = std::weak_ptr(secrets), target](const QString& text) {
    if (auto held = weak.lock()) (*held).*target = text;
  });
  return field;
}

// Gives back both the panel and its layout. Margins and spacing are zero, so callers set each gap
// themselves with addSpacing.
QWidget* toolOptionsColumn(QWidget* parent, QVBoxLayout** column) {
  auto* panel = new QWidget(parent);
  *column = new QVBoxLayout(panel);
  (*column)->setContentsMargins(Insets::none);
  (*column)->setSpacing(Spacing::none);
  return panel;
}

// The angle is shared with the run callback of the tool: this panel writes it and the run reads
// it. A panel built again shows the last choice, because the value lives outside the panel.
QWidget* rotateOptions(QWidget* parent, const std::shared_ptr<int>& angle) {
  QVBoxLayout* column = nullptr;
  QWidget* panel = toolOptionsColumn(parent, &column);
  column->addWidget(toolOptionHeading(panel, toolText(parent, "document_tools.full.rotation_angle", "旋转角度")));
  column->addSpacing(8);
  auto* row = new QHBoxLayout();
  row->setSpacing(Spacing::none);
  auto* group = new QButtonGroup(panel);
  // Exactly one angle stays chosen; clicking the checked button again does not clear it.
  group->setExclusive(true);
  for (const int degrees : {90, 180, 270}) {
    auto* segment = new QPushButton(QString::number(degrees) + QStringLiteral("°"), panel);
    segment->setObjectName(QStringLiteral("rotate_pdf_angle_") + QString::number(degrees));
    segment->setCheckable(true);
    // Happens before the group is connected, so showing the current angle does not write it.
    segment->setChecked(*angle == degrees);
    segment->setMinimumHeight(40);
    core::theme::setVariant(segment, "variant", "chip");
    // The buttons look like chips but act as one choice out of three, which is what a screen
    // reader should announce.
    core::widgets::setAccessibleRole(segment, QAccessible::RadioButton);
    // The degrees serve as the button's id, so idClicked delivers the angle itself: a click on the
    // second segment stores 180.
    group->addButton(segment, degrees);
    row->addWidget(segment, 1);
  }
  QObject::connect(group, &QButtonGroup::idClicked, panel, [angle](int degrees) { *angle = degrees; });
  column->addLayout(row);
  return panel;
}

// The page is made without a parent, as are the others in the two builders; the caller has to
// place it in a layout or delete it. The spec is taken by value so that its callbacks and strings
// can be moved into the page.
SingleFileToolPage* singleFileTool(const QWidget* /*context*/, SingleFileToolSpec spec) {
  return new SingleFileToolPage(std::move(spec));
}

// Adapts a document call that answers with the general response into the process a single file
// page expects. The call is any callable that takes the input and output paths and returns
// something to await.
template <class Call>
SingleFileProcess genericDocumentTool(Call call) {
  return [call](QString input, QString output) -> QCoro::Task<SingleFileToolResult> {
    // The inner coroutine captures nothing and receives everything as parameters. Parameters are
    // copied into the coroutine's frame, whereas captures would stay in the lambda object, which
    // is gone once this expression ends, while the task may still be suspended.
    return [](Call call, QString input, QString output) -> QCoro::Task<SingleFileToolResult> {
      const auto response = co_await call(std::move(input), std::move(output));
      co_return genericDocumentAnswer(response);
    }(call, std::move(input), std::move(output));
  };
}

// The paths are taken by value so that the coroutine's frame owns them while rotatePages runs.
QCoro::Task<SingleFileToolResult> rotatePdfTool(int angle, QString input, QString output) {
  const PdfResult r = co_await PdfService::instance().rotatePages(angle, input, output);
  // The service may leave the output path unset; the requested path is then reported, also on
  // failure, so success is the field that tells whether the file was made.
  co_return SingleFileToolResult{
      .success = r.success, .outputPath = r.outputPath.value_or(output), .errorMessage = r.error, .problem = r.problem};
}

}  // namespace

// Returns a new page without a parent, or null when the id is none of the PDF tools. Titles and
// descriptions are translated now, through context; the options panels translate theirs when they
// are built, through their own parent. The callbacks copy what they need from services, as that
// reference is not kept.
QWidget* buildPdfTool(const QWidget* context, const QString& toolId, const DocumentToolServices& services) {
  const auto t = [context](const char* key, const char* fallback) { return toolText(context, key, fallback); };
  // Kept as a pointer so that the callbacks below can capture it by value; a captured reference to
  // this local would dangle once the function returns.
  DocumentOperations* docs = &documentsOf(services);
  const QStringList pdf{QStringLiteral("pdf")};
  if (toolId == u"merge_pdf") return new PDFMergePage;
  if (toolId == u"split_pdf") return new PDFSplitPage;
  if (toolId == u"extract_pdf_pages") return new PDFExtractPage;
  if (toolId == u"images_to_pdf") return new ImagesToPdfPage;
  if (toolId == u"pdf_ocr") {
    // One config is shared by the options panel and the run, so both work on the same settings.
    auto config = std::make_shared<PDFOCRToolConfig>();
    // The run needs its page (texts, and the end of the stream when the page goes).
    auto pageCell = std::make_shared<QPointer<QWidget>>();
    const QString spaceId = services.spaceId;
    // The callback is written before the page exists, so it captures an empty cell that is filled
    // right after construction. The cell holds a QPointer, which turns null by itself when the
    // page is deleted, and as the page owns the callback, a plain shared pointer to the page would
    // not do.
    auto* page = new SingleFileToolPage(
        {.title = QStringLiteral("PDF OCR"),
         .description = t("document_tools.full.pdf_ocr_desc", "识别扫描件中的文字，返回识别文本"),
         .icon = QStringLiteral("text_snippet"),
         .themeColor = ToolAccent::tertiary,
         .acceptedExtensions = pdf,
         .actionLabel = t("document_tools.full.start_ocr", "开始识别"),
         .outputExtension = QStringLiteral("txt"),
         .optionsBuilder = [config](QWidget* parent, const QString&) { return buildPdfOcrOptions(parent, config); },
         .onProcessWithProgress =
             [config, docs, spaceId, pageCell](QString input, QString output, std::function<void(double)> progress) {
               // The page pointer is fetched when the run starts, not when the tool is built,
               // because the cell is still empty at that time.
               return runPdfOcr(pageCell->data(), *docs, *config, spaceId, std::move(input), std::move(output),
                                std::move(progress));
             }});
    *pageCell = page;
    return page;
  }
  if (toolId == u"rotate_pdf") {
    // Starts at 90, so the first segment is checked and a run without touching the options turns
    // the pages by 90 degrees.
    auto angle = std::make_shared<int>(90);
    return singleFileTool(context, {.title = t("document_tools.pdf_rotate", "PDF 旋转"),
                                    .description = t("document_tools.full.pdf_rotate_detail_desc", "旋转 PDF 页面（支持 90°/180°/270°）"),
                                    .icon = QStringLiteral("rotate_right"),
                                    .themeColor = ToolAccent::tertiary,
                                    .acceptedExtensions = pdf,
                                    .actionLabel = t("document_tools.full.rotate", "旋转"),
                                    .outputExtension = QStringLiteral("pdf"),
                                    .optionsBuilder = [angle](QWidget* parent, const QString&) { return rotateOptions(parent, angle); },
                                    .onProcess = [angle](QString input, QString output) {
                                      // The angle is passed by value at the start of the run, so a
                                      // click on another segment during the run affects only the
                                      // next one.
                                      return rotatePdfTool(*angle, std::move(input), std::move(output));
                                    }});
  }
  // Has no options, so the call is simply wrapped. The same shape serves the plain conversions in
  // buildDocumentTool.
  if (toolId == u"compress_pdf") {
    return singleFileTool(context, {.title = t("document_tools.pdf_compress", "PDF 压缩"),
                                    .description = t("document_tools.full.pdf_compress_detail_desc", "优化 PDF 结构并输出新文件，禁止覆盖原文件"),
                                    .icon = QStringLiteral("compress"),
                                    .themeColor = ToolAccent::statusWarning,
                                    .acceptedExtensions = pdf,
                                    .actionLabel = t("document_tools.full.compress", "压缩"),
                                    .outputExtension = QStringLiteral("pdf"),
                                    .onProcess = genericDocumentTool([docs](QString i, QString o) { return docs->compressPDF(i, o); })});
  }
  if (toolId == u"encrypt_pdf") {
    // The options builder and the run callback both hold this state, and the page holds them
    // through its spec, so the passwords last as long as those callbacks do.
    auto secrets = std::make_shared<PdfPasswordState>();
    // Translated here because the run callback gets only paths and has no widget to read the
    // language from.
    const QString missing = t("document_tools.full.user_password_required", "请填写用户密码");
    return singleFileTool(
        context,
        {.title = t("document_tools.pdf_encrypt", "PDF 加密"),
         .description = t("document_tools.full.pdf_encrypt_detail_desc", "为 PDF 添加打开密码，输出到新文件"),
         .icon = QStringLiteral("lock"),
         .themeColor = ToolAccent::secondary,
         .acceptedExtensions = pdf,
         .actionLabel = t("document_tools.full.encrypt", "加密"),
         .outputExtension = QStringLiteral("pdf"),
         .optionsBuilder =
             [secrets](QWidget* parent, const QString&) {
               // toolOptionsColumn fills this in; the rows below are added to it while their
               // parent is the panel.
               QVBoxLayout* column = nullptr;
               QWidget* panel = toolOptionsColumn(parent, &column);
               column->addWidget(toolOptionHeading(panel, toolText(parent, "document_tools.full.password_settings", "密码设置")));
               column->addSpacing(8);
               auto* user = toolPasswordField(panel, QStringLiteral("encrypt_pdf_user_password"),
                                              toolText(parent, "document_tools.full.user_password", "用户密码"),
                                              secrets, &PdfPasswordState::userPassword);
               column->addWidget(user);
               column->addSpacing(12);
               auto* owner = toolPasswordField(panel, QStringLiteral("encrypt_pdf_owner_password"),
                                               toolText(parent, "document_tools.full.owner_password_optional", "所有者密码（可选）"),
                                               secrets, &PdfPasswordState::ownerPassword);
               column->addWidget(owner);
               return panel;
             },
         .onProcess = [secrets, docs, missing](QString input, QString output) {
           // The passwords are read from the state when a run starts, so the run works with what
           // the fields held at that moment and not with the values from when the page was built.
           return encryptPdfTool(*docs, std::move(input), std::move(output), secrets->userPassword,
                                 secrets->ownerPassword, missing);
         }});
  }
  if (toolId == u"decrypt_pdf") {
    // The same arrangement as for encryption, but with a single field: only password is used, and
    // the other two strings of the state stay empty.
    auto secrets = std::make_shared<PdfPasswordState>();
    const QString missing = t("document_tools.full.pdf_password_required", "请填写 PDF 密码");
    return singleFileTool(
        context,
        {.title = t("document_tools.pdf_decrypt", "PDF 解密"),
         .description = t("document_tools.full.pdf_decrypt_detail_desc", "使用密码移除 PDF 保护，输出到新文件"),
         .icon = QStringLiteral("lock_open"),
         .themeColor = ToolAccent::statusSuccess,
         .acceptedExtensions = pdf,
         .actionLabel = t("document_tools.full.decrypt", "解密"),
         .outputExtension = QStringLiteral("pdf"),
         .optionsBuilder =
             [secrets](QWidget* parent, const QString&) {
               QVBoxLayout* column = nullptr;
               QWidget* panel = toolOptionsColumn(parent, &column);
               auto* field = toolPasswordField(panel, QStringLiteral("decrypt_pdf_password"),
                                               toolText(parent, "document_tools.full.pdf_password", "PDF 密码"),
                                               secrets, &PdfPasswordState::password);
               column->addWidget(field);
               return panel;
             },
         .onProcess = [secrets, docs, missing](QString input, QString output) {
           return decryptPdfTool(*docs, std::move(input), std::move(output), secrets->password, missing);
         }});
  }
  if (toolId == u"pdf_to_images") return new PdfToImagesPage(*docs);
  if (toolId == u"pdf_watermark") return new PdfWatermarkPage(*docs);
  // Signing and verification share one way of finding their space and then part into two pages.
  if (toolId == u"sign_pdf_space" || toolId == u"verify_pdf_space") {
    // A space given in services is shared with the page, so a later set on it by the host reaches
    // the page. Otherwise the page gets one of its own made from the id, which nothing here
    // updates.
    auto space = services.space ? services.space
                                : std::make_shared<DocumentSpace>(services.spaceId, normalizeSpaceId(services.spaceId));
    // The space is moved into whichever page is built; this branch returns, so the move below
    // never sees an emptied pointer.
    if (toolId == u"sign_pdf_space") return buildPdfSpaceSignaturePage(context, *docs, std::move(space));
    return new PdfSpaceSignatureVerifyPage(*docs, std::move(space));
  }
  // Null means only that this is no PDF tool; buildDocumentToolPage goes on to the other builder.
  return nullptr;
}

// Covers the Word, Excel, PPT, Markdown, text and general tools. As in buildPdfTool, the page has
// no parent and an id not handled here gives null.
QWidget* buildDocumentTool(const QWidget* context, const QString& toolId, const DocumentToolServices& services) {
  const auto t = [context](const char* key, const char* fallback) { return toolText(context, key, fallback); };
  DocumentOperations* docs = &documentsOf(services);
  // Handed on to convertDocumentFile as it is, including null when the caller supplied no service.
  convert_tools::ConvertAdvancedGrpcService* conversions = services.conversions;
  const QStringList word{QStringLiteral("doc"), QStringLiteral("docx")};
  const QStringList excel{QStringLiteral("xls"), QStringLiteral("xlsx")};
  const QStringList ppt{QStringLiteral("ppt"), QStringLiteral("pptx")};
  const QStringList md{QStringLiteral("md")};
  const QString convert = t("document_tools.full.convert", "转换");
  const QString extract = t("document_tools.extract", "提取");
  // Shortens the specs below to key and fallback pairs plus what differs. It captures by
  // reference, which is fine because it is called only inside this function; process is different,
  // as it goes into the page and must own what it uses.
  const auto converted = [&](const char* titleKey, const char* title, const char* descKey, const char* desc,
                             const char* icon, ToolAccent accent, const QStringList& accepted, const QString& action,
                             const char* extension, SingleFileProcess process) -> QWidget* {
    return singleFileTool(context, {.title = t(titleKey, title),
                                    .description = t(descKey, desc),
                                    .icon = QString::fromLatin1(icon),
                                    .themeColor = accent,
                                    .acceptedExtensions = accepted,
                                    .actionLabel = action,
                                    .outputExtension = QString::fromLatin1(extension),
                                    .onProcess = std::move(process)});
  };
  // Makes the process for tools that use the conversion service with a target format. Its result
  // outlives this function, so the service pointer is captured by value and the format is copied
  // into a string of its own.
  const auto convertTo = [conversions](const char* format) {
    return genericDocumentTool([conversions, f = QString::fromLatin1(format)](QString i, QString o) {
      return convertDocumentFile(conversions, i, o, f);
    });
  };
  using Tab = TextTransformTab;
  // The usual case: an operation that takes two paths, wrapped so that its response becomes the
  // page's result.
  if (toolId == u"word_to_pdf") {
    return converted("document_tools.word_to_pdf", "Word 转 PDF", "document_tools.full.word_to_pdf_detail_desc",
                     "将 Word 文档转换为 PDF 格式，保留格式和链接", "picture_as_pdf", ToolAccent::statusInfo, word, convert, "pdf",
                     genericDocumentTool([docs](QString i, QString o) { return docs->wordToPDF(i, o); }));
  }
  // Goes through the conversion service, unlike its neighbours, which call the document operations
  // directly.
  if (toolId == u"word_to_html") {
    return converted("document_tools.word_to_html", "Word 转 HTML", "document_tools.full.word_to_html_detail_desc",
                     "将 Word 文档转换为 HTML，便于预览和二次处理", "code", ToolAccent::secondary, word, convert, "html", convertTo("html"));
  }
  if (toolId == u"word_to_markdown") {
    return converted("document_tools.word_to_markdown", "Word 转 Markdown", "document_tools.full.word_to_markdown_detail_desc",
                     "将 Word 文档解析为 Markdown，保留标题、段落、表格和图片引用", "integration_instructions", ToolAccent::statusInfo, word,
                     convert, "md", genericDocumentTool([docs](QString i, QString o) { return docs->wordToMarkdown(i, o); }));
  }
  if (toolId == u"extract_word_text") {
    // The message for a failure is translated while context is at hand and then captured, as the
    // run has no widget to translate with.
    const QString fallback = t("document_tools.full.extract_word_text_failed", "提取 Word 文本失败");
    return converted("document_tools.extract_word_text", "提取 Word 文本", "document_tools.full.extract_word_text_detail_desc",
                     "提取 Word 文档中的纯文本内容", "text_snippet", ToolAccent::statusInfo, word, extract, "txt",
                     [docs, fallback](QString i, QString o) { return extractWordTextTool(*docs, i, o, fallback); });
  }
  if (toolId == u"extract_word_images") {
    // extractWordImagesTool already returns the page's own result type, so it is not wrapped in
    // genericDocumentTool. The text extraction above and the PPT images below do the same.
    return converted("document_tools.extract_word_images", "提取 Word 图片", "document_tools.full.extract_word_images_detail_desc",
                     "将 Word 文档中的内嵌图片导出到输出目录", "image_search", ToolAccent::statusInfo, word, extract, "png",
                     [docs](QString i, QString o) { return extractWordImagesTool(*docs, i, o); });
  }
  if (toolId == u"excel_to_pdf") {
    return converted("document_tools.excel_to_pdf", "Excel 转 PDF", "document_tools.full.excel_to_pdf_detail_desc",
                     "将 Excel 表格转换为 PDF 格式，支持多工作表", "picture_as_pdf", ToolAccent::statusSuccess, excel, convert, "pdf",
                     genericDocumentTool([docs](QString i, QString o) { return docs->excelToPDF(i, o); }));
  }
  if (toolId == u"excel_to_csv") {
    return converted("document_tools.excel_to_csv", "Excel 转 CSV", "document_tools.full.excel_to_csv_detail_desc",
                     "将 Excel 表格转换为 CSV 格式，方便数据处理", "grid_on", ToolAccent::statusSuccess, excel, convert, "csv",
                     genericDocumentTool([docs](QString i, QString o) { return docs->excelToCSV(i, o); }));
  }
  if (toolId == u"ppt_to_pdf") {
    return converted("document_tools.ppt_to_pdf", "PPT 转 PDF", "document_tools.full.ppt_to_pdf_detail_desc",
                     "将 PPT 演示文稿转换为 PDF，可选包含备注", "picture_as_pdf", ToolAccent::statusWarning, ppt, convert, "pdf",
                     genericDocumentTool([docs](QString i, QString o) { return docs->pptToPDF(i, o); }));
  }
  if (toolId == u"ppt_to_images") {
    return converted("document_tools.ppt_to_images", "PPT 转图片", "document_tools.full.ppt_to_images_detail_desc",
                     "将 PPT 转为临时 PDF 后按页输出 PNG 图片", "image", ToolAccent::statusWarning, ppt, convert, "png",
                     [docs](QString i, QString o) { return pptToImagesTool(*docs, i, o); });
  }
  // The editor brings its own page and needs neither a spec nor the services.
  if (toolId == u"md_editor") return new MarkdownEditorPage;
  if (toolId == u"md_to_pdf") {
    return converted("document_tools.md_to_pdf", "Markdown 转 PDF", "document_tools.full.md_to_pdf_detail_desc",
                     "将 Markdown 文档转换为精美的 PDF，支持代码高亮", "picture_as_pdf", ToolAccent::primary, md, convert, "pdf",
                     genericDocumentTool([docs](QString i, QString o) { return docs->markdownToPDF(i, o); }));
  }
  if (toolId == u"md_to_word") {
    return converted("document_tools.md_to_word", "Markdown 转 Word", "document_tools.full.md_to_word_detail_desc",
                     "将 Markdown 转换为 Word 文档，便于办公使用", "description", ToolAccent::primary, md, convert, "docx",
                     genericDocumentTool([docs](QString i, QString o) { return docs->markdownToWord(i, o); }));
  }
  if (toolId == u"text_diff") return new TextDiffPage;
  if (toolId == u"doc_stats") return new DocumentStatsPage;
  // Two ids lead to the same tab: the general text_transform opens on case conversion, just as
  // case_convert does.
  if (toolId == u"text_transform" || toolId == u"case_convert") return new TextTransformPage(Tab::caseConvert);
  if (toolId == u"file_hash") return new FileHashPage;
  // The five text ids from here to width_convert open one page class on different tabs, with
  // file_hash being the only separate page among their neighbours.
  if (toolId == u"pinyin_convert") return new TextTransformPage(Tab::pinyin);
  if (toolId == u"chinese_convert") return new TextTransformPage(Tab::chinese);
  if (toolId == u"text_clean") return new TextTransformPage(Tab::clean);
  if (toolId == u"line_sort") return new TextTransformPage(Tab::lines);
  if (toolId == u"width_convert") return new TextTransformPage(Tab::width);
  // The extension list is empty, here and in the two tools below, because these are not tied to
  // one document format.
  if (toolId == u"doc_info") {
    return converted("document_tools.doc_info", "文档信息", "document_tools.full.doc_info_detail_desc",
                     "查看文档的基本信息（文件大小、格式等）", "info", ToolAccent::statusSuccess, {},
                     t("document_tools.full.view_info", "查看信息"), "txt",
                     [docs, fallback = t("document_tools.full.doc_info_failed", "获取文档信息失败")](QString i, QString o) {
                       return documentInfoTool(*docs, i, o, fallback);
                     });
  }
  // Works like extract_word_text, with its own translated failure message, but calls the general
  // extraction.
  if (toolId == u"extract_text") {
    const QString fallback = t("document_tools.full.extract_text_failed", "提取文本失败");
    return converted("document_tools.full.generic_extract_text", "通用文本提取", "document_tools.full.generic_extract_text_desc",
                     "从任意支持的文档格式中提取纯文本内容", "text_snippet", ToolAccent::statusSuccess, {}, extract, "txt",
                     [docs, fallback](QString i, QString o) { return extractTextTool(*docs, i, o, fallback); });
  }
  // A conversion to PDF under another name: it takes the same route as word_to_html, with pdf as
  // the target format.
  if (toolId == u"doc_preview") {
    return converted("document_tools.doc_preview", "转为 PDF 预览", "document_tools.full.doc_preview_detail_desc",
                     "将文档转换为 PDF 便于预览", "preview", ToolAccent::statusSuccess, {},
                     t("document_tools.full.generate_preview", "生成预览"), "pdf", convertTo("pdf"));
  }
  // No builder knows the id; the host then puts up its placeholder.
  return nullptr;
}

// Answers from a list, without building a page. An id missing here is refused by openTool even if
// a builder handles it, and an id listed here without a builder ends at the placeholder, so a new
// tool needs an entry in both places.
bool documentToolKnown(const QString& toolId) {
  // Built on the first call and reused afterwards.
  static const QStringList known{
      "merge_pdf", "split_pdf", "extract_pdf_pages", "images_to_pdf", "pdf_ocr", "rotate_pdf", "pdf_to_images", "compress_pdf",
      "encrypt_pdf", "decrypt_pdf", "pdf_watermark", "sign_pdf_space", "verify_pdf_space", "word_to_pdf", "word_to_html", "word_to_markdown", "extract_word_text",
      "extract_word_images", "excel_to_pdf", "excel_to_csv", "ppt_to_pdf", "ppt_to_images", "md_editor", "md_to_pdf",
      "md_to_word", "text_diff", "doc_stats", "text_transform", "file_hash", "pinyin_convert", "chinese_convert",
      "case_convert", "text_clean", "line_sort", "width_convert", "doc_info", "extract_text", "doc_preview"};
  return known.contains(toolId);
}

// The two builders share no id, so their order does not change the outcome. For file_hash,
// buildPdfTool returns null and buildDocumentTool makes the FileHashPage; an unknown id gives null
// from both, which the caller must handle.
QWidget* buildDocumentToolPage(const QWidget* context, const QString& toolId, const DocumentToolServices& services) {
  if (QWidget* page = buildPdfTool(context, toolId, services)) return page;
  return buildDocumentTool(context, toolId, services);
}

}  // namespace features::document_tools
