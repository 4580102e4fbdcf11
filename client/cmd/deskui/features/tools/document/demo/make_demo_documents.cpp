// Writes the demo run's sample documents into a folder, so that the document tools can be tried
// at once: a three-page report and a one-page contract as PDF, a Markdown note and a plain text
// file; and a small document, workbook and presentation in the Office formats, for the files the
// demo's knowledge base lists. Everything is written here; no outside file.
//
//   QT_QPA_PLATFORM=offscreen make_demo_documents OUT_DIR

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// Each entry of lines is drawn in a single box and isn't wrapped, so it has to fit the page width.
struct DemoPage {
  QString heading;
  QStringList lines;
};

// Returns false if the file can't be opened or the painter can't finish. Pages must fit by
// themselves: lines that run past the bottom are not moved to a new page.
bool writeDemoPdf(const QString& path, const QString& title, const QList<DemoPage>& pages) {
  QPdfWriter writer(path);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Corvane demo"));
  writer.setPageSize(QPageSize(QPageSize::A4));
  // All offsets below are pixels at 144 dpi, two to a point, so the 20-point heading takes about
  // 40 of its 80 pixels. At the writer's much finer default the fixed boxes would be far too small
  // for the text.
  writer.setResolution(144);
  QPainter painter;
  if (!painter.begin(&writer)) {
    return false;
  }
  const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      // Starting the painter already opened the first page, so a break is needed just before the
      // later ones; one before the first would leave a blank page.
      writer.newPage();
    }
    // Painter state carries over from page to page, so from the second page on this copy starts as
    // the body font. Size and weight are therefore set both here and for the body.
    QFont heading = painter.font();
    heading.setPointSize(20);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(QColor(0x1f, 0x3a, 0x5f));
    painter.drawText(QRect(page.left(), page.top(), page.width(), 80), Qt::AlignLeft | Qt::AlignVCenter, pages[i].heading);
    painter.fillRect(QRect(page.left(), page.top() + 90, page.width(), 4), QColor(0x3d, 0x7f, 0xb8));
    QFont body = painter.font();
    body.setPointSize(11);
    body.setBold(false);
    painter.setFont(body);
    painter.setPen(Qt::black);
    // The text starts below the heading box, which ends at 80, and the rule, which covers 90 to
    // 94. Lines follow every 44 pixels, so the third one starts at 130 + 88 = 218.
    int y = page.top() + 130;
    for (const QString& line : pages[i].lines) {
      painter.drawText(QRect(page.left(), y, page.width(), 40), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += 44;
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(QRect(page.left(), page.bottom() - 40, page.width(), 40), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 / %2").arg(i + 1).arg(pages.size()));
  }
  // Ending the painter completes the PDF, so its result decides whether the page drawing counts as
  // written.
  return painter.end();
}

// The file isn't opened in text mode, so line ends stay as given on every platform. A failed write
// returns -1, while an empty text writes 0 bytes and counts as success.
bool writeDemoText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The CRC-32 that zip uses, worked out one byte at a time with a table that is built on the first
// call and then kept. Empty input gives 0, as the starting value and the last XOR cancel out.
std::uint32_t crc32Of(const QByteArray& bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // One step for each bit of the index. For n = 128, seven shifts bring the bit down to 1 and
      // the eighth step leaves 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFU;
  // Just the low eight bits form the index, so it stays within 0 to 255 for non-ASCII UTF-8 bytes
  // too, where char may be negative.
  for (const char byte : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFFU] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFU;
}

// Writes the low byte first, whatever the machine's own byte order: 0x04034b50 in 4 bytes becomes
// 50 4B 03 04. Higher bytes that don't fit are dropped without notice, and bytes must not exceed
// 4, the width of the value.
void putLe(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

// An Office file is a zip of XML parts; stored (not compressed) entries are enough for readers.
bool writeDemoZip(const QString& path, const QList<QPair<QString, QString>>& parts) {
  // The body takes each entry's local header and data, and the directory takes a second header for
  // each entry. They are kept apart because the directory has to follow all the data in the file.
  QByteArray body;
  QByteArray directory;
  for (const auto& [name, text] : parts) {
    // Names and texts are encoded before they are measured, because the headers count bytes and
    // not characters.
    const QByteArray file = name.toUtf8();
    const QByteArray data = text.toUtf8();
    const std::uint32_t crc = crc32Of(data);
    // Taken before anything of this entry is added, so it points at its local header. The first
    // entry is at 0; with its 19-byte name "[Content_Types].xml" and d bytes of data, the second
    // starts at 30 + 19 + d.
    const auto offset = static_cast<std::uint32_t>(body.size());
    // Both kinds of header share most fields in the same order, so one lambda writes either. The
    // fixed part is 30 bytes for the local header and 46 for the central one; a field left out or
    // moved would shift everything a reader finds after it.
    const auto header = [&](QByteArray& out, bool central) {
      putLe(out, central ? 0x02014b50U : 0x04034b50U, 4);
      if (central) putLe(out, 20, 2);   // made by
      putLe(out, 20, 2);                // needed to extract
      putLe(out, 0x0800, 2);            // names in UTF-8
      putLe(out, 0, 2);                 // stored
      putLe(out, 0, 2);                 // time
      // The date is packed as years since 1980, month and day in 7, 4 and 5 bits: 45, 1 and 1
      // here. Being fixed, it also keeps the output the same from run to run.
      putLe(out, 0x5A21, 2);            // 2025-01-01
      putLe(out, crc, 4);
      // The compressed size comes first and then the original size; they are equal because the
      // data is stored as it is.
      putLe(out, static_cast<std::uint32_t>(data.size()), 4);
      putLe(out, static_cast<std::uint32_t>(data.size()), 4);
      putLe(out, static_cast<std::uint32_t>(file.size()), 2);
      putLe(out, 0, 2);                 // extra
      if (central) {
        putLe(out, 0, 2);               // comment
        putLe(out, 0, 2);               // disk
        putLe(out, 0, 2);               // internal attributes
        putLe(out, 0, 4);               // external attributes
        // Lets a reader go from the directory straight to the entry's local header.
        putLe(out, offset, 4);
      }
      out.append(file);
    };
    // The data must follow its local header directly, while the central header goes to the other
    // buffer and carries the offset taken above.
    header(body, false);
    body.append(data);
    header(directory, true);
  }
  QByteArray end;
  // The closing record of 22 bytes, which readers look for from the end of the file to find the
  // directory.
  putLe(end, 0x06054b50U, 4);
  // Two 2-byte disk numbers, both zero for an archive in one piece.
  putLe(end, 0, 4);
  // The number of entries is written twice, once for this disk and once for the whole archive.
  putLe(end, static_cast<std::uint32_t>(parts.size()), 2);
  putLe(end, static_cast<std::uint32_t>(parts.size()), 2);
  putLe(end, static_cast<std::uint32_t>(directory.size()), 4);
  // The directory is written right after the body, so the body's size is also the directory's
  // offset.
  putLe(end, static_cast<std::uint32_t>(body.size()), 4);
  putLe(end, 0, 2);
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(body + directory + end) >= 0;
}

// The two defaults set a type by file extension. The overrides name the parts that need a more
// exact type than plain XML, and must come as finished markup, since they are inserted without
// escaping.
QString contentTypes(const QString& overrides) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>%1</Types>")
      .arg(overrides);
}

QString relationships(const QString& entries) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">%1</Relationships>")
      .arg(entries);
}

// The kind is the last segment of the type URI. The target is relative to the folder that holds
// the _rels folder, so "worksheets/sheet1.xml" in xl/_rels/workbook.xml.rels means
// xl/worksheets/sheet1.xml.
QString relationship(const QString& id, const QString& kind, const QString& target) {
  return QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" "
                        "Target=\"%3\"/>")
      .arg(id, kind, target);
}

// Each string becomes a paragraph with a single run. A reader starts at _rels/.rels, which leads
// it to word/document.xml, so the target there, the part name and the override have to agree.
bool writeDemoDocx(const QString& path, const QStringList& paragraphs) {
  QString body;
  // Escaping keeps characters such as & and < in the text from breaking the XML.
  for (const QString& text : paragraphs) body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(text.toHtmlEscaped());
  return writeDemoZip(
      path, {{QStringLiteral("[Content_Types].xml"),
              contentTypes(QStringLiteral("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"))},
             {QStringLiteral("_rels/.rels"),
              relationships(relationship(QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")))},
             {QStringLiteral("word/document.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                             "<w:body>%1</w:body></w:document>")
                  .arg(body)}});
}

// Cells hold their text inline, so no shared string part is needed. Every value is stored as text,
// numbers included.
bool writeDemoXlsx(const QString& path, const QList<QStringList>& rows) {
  QString cells;
  for (qsizetype r = 0; r < rows.size(); ++r) {
    cells += QStringLiteral("<row r=\"%1\">").arg(r + 1);
    // A column is named by one letter, so cells after the 26th, column Z, are left out. Rows count
    // from 1 in the file: r = 1 and c = 1 give cell B2.
    for (qsizetype c = 0; c < rows[r].size() && c < 26; ++c) {
      // The cell text is filled in last, so a percent sign followed by a digit in it can't be
      // taken for a placeholder.
      cells += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>%3</t></is></c>")
                   .arg(QChar(static_cast<char16_t>(u'A' + c))).arg(r + 1).arg(rows[r][c].toHtmlEscaped());
    }
    cells += QStringLiteral("</row>");
  }
  const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
  // The sheet's r:id in the workbook has to match the id in xl/_rels/workbook.xml.rels, which
  // leads on to the worksheet. The final arg call fills both placeholders in one pass, so cell
  // text is not searched for markers.
  return writeDemoZip(
      path,
      {{QStringLiteral("[Content_Types].xml"),
        contentTypes(QStringLiteral(
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"))},
       {QStringLiteral("_rels/.rels"),
        relationships(relationship(QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")))},
       {QStringLiteral("xl/workbook.xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><workbook xmlns=\"%1\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                       "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
            .arg(main)},
       {QStringLiteral("xl/_rels/workbook.xml.rels"),
        relationships(relationship(QStringLiteral("rId1"), QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")))},
       {QStringLiteral("xl/worksheets/sheet1.xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet xmlns=\"%1\">"
                       "<sheetData>%2</sheetData></worksheet>")
            .arg(main, cells)}});
}

// One slide of text boxes; readers lay it out on their default master.
bool writeDemoPptx(const QString& path, const QStringList& lines) {
  // Positions are in EMU, 914400 to the inch, on a slide of 10 by 7.5 inches. Boxes are 0.7 inch
  // high and start every 0.8 inch from 0.5 down, so eight lines fit and a ninth would run over the
  // bottom edge.
  QString shapes;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Shape ids start at 2 because the slide's root group already has 1. Font sizes are in
    // hundredths of a point, so the first line is set in 32 points as a title and the rest in 20.
    shapes += QStringLiteral(
                  "<p:sp><p:nvSpPr><p:cNvPr id=\"%1\" name=\"Text %1\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
                  "<p:spPr><a:xfrm><a:off x=\"457200\" y=\"%2\"/><a:ext cx=\"8229600\" cy=\"640080\"/></a:xfrm>"
                  "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
                  "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"zh-CN\" sz=\"%3\"/><a:t>%4</a:t></a:r></a:p></p:txBody></p:sp>")
                  .arg(i + 2)
                  .arg(457200 + i * 731520)
                  .arg(i == 0 ? 3200 : 2000)
                  .arg(lines[i].toHtmlEscaped());
  }
  const QString ns = QStringLiteral(
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"");
  // Two links have to hold: the package relationships lead to the presentation, and its slide
  // entry's r:id must match the id in ppt/_rels/presentation.xml.rels, which leads to the slide.
  return writeDemoZip(
      path,
      {{QStringLiteral("[Content_Types].xml"),
        contentTypes(QStringLiteral(
            "<Override PartName=\"/ppt/presentation.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
            "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>"))},
       {QStringLiteral("_rels/.rels"),
        relationships(relationship(QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("ppt/presentation.xml")))},
       {QStringLiteral("ppt/presentation.xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><p:presentation %1>"
                       "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst>"
                       "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>")
            .arg(ns)},
       {QStringLiteral("ppt/_rels/presentation.xml.rels"),
        relationships(relationship(QStringLiteral("rId1"), QStringLiteral("slide"), QStringLiteral("slides/slide1.xml")))},
       {QStringLiteral("ppt/slides/slide1.xml"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><p:sld %1><p:cSld><p:spTree>"
                       "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%2"
                       "</p:spTree></p:cSld></p:sld>")
            .arg(ns, shapes)}});
}

}  // namespace

// The build runs it on the offscreen platform (see the CMake step).
int main(int argc, char** argv) {
  // Drawing text needs the application object, so it comes before any PDF. Qt takes argc by
  // reference and removes the options it knows, such as -platform, so the count below sees just
  // the program's own arguments.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_documents OUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // The result isn't looked at here: if the folder can't be made, the files in it can't be opened
  // either, and ok turns false.
  QDir().mkpath(out.path());
  bool ok = writeDemoPdf(
      out.filePath(QString::fromUtf8("季度报告.pdf")), QString::fromUtf8("季度报告"),
      {{QString::fromUtf8("第三季度报告"),
        {QString::fromUtf8("营业收入同比增长 12%，新增客户 48 家。"), QString::fromUtf8("研发投入占收入的 18%。"),
         QStringLiteral("Revenue grew 12% year on year.")}},
       {QString::fromUtf8("市场与销售"),
        {QString::fromUtf8("华东区贡献了 41% 的收入。"), QString::fromUtf8("线上渠道的订单占比升至 35%。")}},
       {QString::fromUtf8("下季度计划"),
        {QString::fromUtf8("完成新版本的发布。"), QString::fromUtf8("扩大华南区的销售团队。")}}});
  // The &= operator always evaluates its right side, so one failed file doesn't stop the later
  // ones from being written.
  ok &= writeDemoPdf(out.filePath("service-agreement.pdf"), QStringLiteral("Service agreement"),
                     {{QStringLiteral("Service agreement"),
                       {QStringLiteral("Between the provider and the customer named below."),
                        QStringLiteral("Term: twelve months from the date of signing."),
                        QStringLiteral("Either party may end it with thirty days' notice.")}}});
  ok &= writeDemoText(out.filePath(QString::fromUtf8("会议纪要.md")),
                      QString::fromUtf8("# 会议纪要\n\n- 时间：周三上午十点\n- 参加：产品、设计、研发\n\n## 结论\n\n"
                                        "1. 下周完成原型评审。\n2. 月底发布测试版。\n"));
  ok &= writeDemoText(out.filePath("notes.txt"),
                      QStringLiteral("Shopping list\n\napples\nbread\n  coffee beans  \n\nCall the plumber on Friday.\n"));
  // The files the demo's knowledge base, search, shares and projects name, in a folder of their own.
  const QDir library(out.filePath(QStringLiteral("library")));
  // The writers below open files but make no folders, so this one has to exist first.
  QDir().mkpath(library.path());
  const auto u8 = [](const char* text) { return QString::fromUtf8(text); };
  ok &= writeDemoDocx(library.filePath(QStringLiteral("architecture-overview.docx")),
                      {QStringLiteral("Architecture overview"),
                       QStringLiteral("The client calls the node agent over gRPC on 127.0.0.1."),
                       QStringLiteral("Heavy work runs in the node agent; the client shows and steers it.")});
  ok &= writeDemoDocx(library.filePath(QStringLiteral("remote-work-policy.docx")),
                      {u8("远程办公制度"), u8("远程办公时必须通过 VPN 访问内部系统。"), u8("每周至少两天到办公室协作。")});
  // The first row holds the column titles; with three rows after it the cells run from A1 to C4.
  ok &= writeDemoXlsx(library.filePath(QStringLiteral("q4-roadmap.xlsx")),
                      {{u8("里程碑"), u8("负责人"), u8("月份")},
                       {u8("新版发布"), u8("产品"), u8("10 月")},
                       {u8("华南扩张"), u8("销售"), u8("11 月")},
                       {u8("年度复盘"), u8("经营"), u8("12 月")}});
  ok &= writeDemoXlsx(library.filePath(QStringLiteral("2027-budget.xlsx")),
                      {{u8("项目"), u8("预算（万元）")}, {u8("研发"), QStringLiteral("420")},
                       {u8("市场"), QStringLiteral("260")}, {u8("运营"), QStringLiteral("180")}});
  ok &= writeDemoPptx(library.filePath(QStringLiteral("quarterly-review.pptx")),
                      {u8("季度经营分析"), u8("营业收入同比增长 12%"), u8("华东区贡献了 41% 的收入")});
  ok &= writeDemoPdf(library.filePath(QStringLiteral("2025-Q1-sales.pdf")), u8("2025 Q1 销售报告"),
                     {{u8("第一季度销售报告"),
                       {u8("第一季度总销售额 1,284 万元。"), u8("华东区同比增长 18%，华南区同比下降 4%。"),
                        u8("新品线占比提升到 18%。")}}});
  ok &= writeDemoPdf(library.filePath(QStringLiteral("product-requirements-v3.pdf")), u8("产品需求说明书 v3"),
                     {{u8("产品需求说明书 v3"), {u8("目标：让团队在本机完成知识检索与问答。"), u8("范围：桌面客户端与本机节点。")}}});
  ok &= writeDemoPdf(library.filePath(QStringLiteral("user-manual-legacy.pdf")), u8("旧版用户手册"),
                     {{u8("旧版用户手册"), {u8("本手册适用于 1.x 版本。"), u8("新版请参阅在线帮助。")}}});
  ok &= writeDemoPdf(library.filePath(QStringLiteral("vpn-guide.pdf")), u8("VPN 接入指南"),
                     {{u8("VPN 接入指南"), {u8("首次连接 VPN 前，请在设置中导入公司证书。"), u8("证书过期时请联系管理员重新签发。")}}});
  ok &= writeDemoPdf(library.filePath(QStringLiteral("employee-handbook.pdf")), u8("员工手册"),
                     {{u8("员工手册"), {u8("工作时间：周一至周五 9:00–18:00。"), u8("请假请在系统中提前提交。")}}});
  // 1 means that at least one file failed, and the others stay in place; 2 above is kept for a
  // wrong call.
  return ok ? 0 : 1;
}
