// Writes the demo run's sample documents into a folder, so that the document tools can be tried
// at once: a three-page report and a one-page contract as PDF, a Markdown note and a plain text
// file. Everything is written here; no outside file.
//
//   QT_QPA_PLATFORM=offscreen make_demo_documents OUT_DIR

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {

struct DemoPage {
  QString heading;
  QStringList lines;
};

bool writeDemoPdf(const QString& path, const QString& title, const QList<DemoPage>& pages) {
  QPdfWriter writer(path);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Corvane demo"));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(144);
  QPainter painter;
  if (!painter.begin(&writer)) {
    return false;
  }
  const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      writer.newPage();
    }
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
    int y = page.top() + 130;
    for (const QString& line : pages[i].lines) {
      painter.drawText(QRect(page.left(), y, page.width(), 40), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += 44;
    }
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawText(QRect(page.left(), page.bottom() - 40, page.width(), 40), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 / %2").arg(i + 1).arg(pages.size()));
  }
  return painter.end();
}

bool writeDemoText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

}  // namespace

// The build runs it on the offscreen platform (see the CMake step).
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_documents OUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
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
  return ok ? 0 : 1;
}
