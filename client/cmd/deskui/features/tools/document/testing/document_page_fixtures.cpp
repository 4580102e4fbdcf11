/*
 * Supplies page tests with scripted dialog answers and with documents to work on. The dialog
 * methods first record the question and then take the next answer from their queue, so a test
 * fills the queues beforehand and reads the record afterwards. The drawing helpers put paragraphs,
 * charts and tables on the pages of a report, varied by a seed taken from the page number, so the
 * same arguments draw the same content. writeGalleryFiles ties the writers together and returns
 * the paths, and the remaining functions return fixed texts in Chinese or English.
 */
#include "features/tools/document/testing/document_page_fixtures.h"

#include "features/tools/document/testing/pdf_test_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace features::document_tools::testing {

// The question is recorded before the queue is looked at, so it shows up in the record even when
// no answer was prepared. Each call uses up one answer.
QStringList ScriptedFileDialogs::openFiles(QWidget*, const QString& title, const QStringList& extensions, bool multiple) {
  asked.append({QStringLiteral("open"), title, extensions, multiple});
  return openAnswers.isEmpty() ? QStringList{} : openAnswers.takeFirst();
}

// A queued nullopt is a cancel too, which lets a test cancel one dialog and still answer the next.
// The fields not given in the record keep their defaults.
std::optional<QString> ScriptedFileDialogs::pickFolder(QWidget*, const QString& title) {
  asked.append({QStringLiteral("folder"), title});
  return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

std::optional<QString> ScriptedFileDialogs::saveFile(QWidget*, const QString& title, const QString& suggestedName,
                                                     const QStringList& extensions, const QString& initialFolder,
                                                     bool confirmOverwrite) {
  // The values are matched to the fields of Asked by position; the false stands for multiple,
  // which a save dialog has no use for.
  asked.append({QStringLiteral("save"), title, extensions, false, suggestedName, initialFolder, confirmOverwrite});
  return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
}

namespace {

const char* const kReportSentences[] = {
    "Revenue grew in every region this quarter, led by the new subscription plans.",
    "Operating costs stayed flat while the support team handled twice the volume.",
    "The mobile release shipped on time and its crash rate fell below one percent.",
    "Customer interviews point to onboarding as the step that needs the most care.",
    "We expect hiring to slow in the second half as the new offices open.",
    "Inventory turns improved after the warehouse moved to daily replenishment.",
};

// Draws four sentences in a row from the list, starting at seed and wrapping after the sixth: seed
// 5 takes entries 5, 0, 1 and 2. It leaves its font size and pen set on the painter and keeps the
// weight it finds, so callers set what they need before and after.
void drawParagraph(QPainter& p, QRectF box, int seed) {
  QFont font = p.font();
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(QColor(0x44, 0x47, 0x4f));
  QString text;
  for (int i = 0; i < 4; ++i) {
    text += QString::fromLatin1(kReportSentences[(seed + i) % 6]) + QLatin1Char(' ');
  }
  p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

void drawChart(QPainter& p, QRectF box, int seed) {
  p.setPen(QColor(0xcc, 0xcf, 0xd6));
  p.drawRect(box);
  const QColor bars[] = {QColor(0x3b, 0x6e, 0xd8), QColor(0x22, 0xa0, 0x8a), QColor(0xe0, 0x8a, 0x2c)};
  const int count = 8;
  // Each of the eight bars takes 1.6 widths, 0.6 of it as the gap on its left, so the last bar
  // ends at the right edge of the box. A box 515 wide gives bars of about 40.
  const double w = box.width() / (count * 1.6);
  for (int i = 0; i < count; ++i) {
    // The remainder runs from 0 to 8, so a bar reaches between 0.25 and 0.89 of the box and stays
    // inside the frame. For seed 1 the first bar has remainder 3 and reaches 0.49.
    const double h = box.height() * (0.25 + 0.08 * ((i * 7 + seed * 3) % 9));
    p.fillRect(QRectF(box.left() + w * 0.6 + i * w * 1.6, box.bottom() - h, w, h - 2), bars[i % 3]);
  }
}

void drawTable(QPainter& p, QRectF box, int seed) {
  const int rows = 6;
  const double rowH = box.height() / rows;
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  for (int r = 0; r < rows; ++r) {
    const QRectF row(box.left(), box.top() + r * rowH, box.width(), rowH);
    p.fillRect(row, r == 0 ? QColor(0xe6, 0xec, 0xf7) : (r % 2 ? QColor(0xfa, 0xfa, 0xfc) : QColor(0xf2, 0xf3, 0xf6)));
    p.setPen(QColor(0x33, 0x36, 0x3d));
    // Row 0 is the header. The figures grow with the row and shift with the seed: row 1 with seed
    // 2 shows 139 and 152. The last column is simply 3 + r and is not computed from the two
    // figures.
    const QStringList cells = r == 0 ? QStringList{QStringLiteral("Region"), QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Change")}
                                     : QStringList{QStringLiteral("Region %1").arg(r), QString::number(120 + r * 17 + seed),
                                                   QString::number(131 + r * 19 + seed), QStringLiteral("+%1%").arg(3 + r)};
    for (int c = 0; c < 4; ++c) {
      p.drawText(QRectF(row.left() + 8 + c * row.width() / 4, row.top(), row.width() / 4 - 8, row.height()),
                 Qt::AlignVCenter | Qt::AlignLeft, cells.at(c));
    }
  }
}

}  // namespace

void writeReportPdf(const QString& path, int pages, const QString& title) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  // At 72 dots per inch one painter unit is one point, and without margins the origin is the
  // corner of the sheet. The coordinates below rely on both: A4 is 595 points wide, so 515 leaves
  // 40 on either side.
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(title);
  QPainter p(&writer);
  p.setRenderHint(QPainter::Antialiasing);
  for (int n = 1; n <= pages; ++n) {
    // The painter has already opened the first page, so a new one is started only between pages.
    if (n > 1) {
      writer.newPage();
    }
    p.fillRect(QRectF(0, 0, 595, 56), QColor(0x1f, 0x3b, 0x73));
    QFont font = p.font();
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(40, 0, 515, 56), Qt::AlignVCenter | Qt::AlignLeft, title);
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(QColor(0x1f, 0x23, 0x2b));
    p.drawText(QRectF(40, 80, 515, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1. Section %1").arg(n));
    // The weight has to be reset before drawParagraph, which takes over the painter's font and
    // changes only its size.
    font.setBold(false);
    p.setFont(font);
    drawParagraph(p, QRectF(40, 130, 515, 120), n);
    // Pages 1, 4, 7 and so on get a chart, pages 2, 5, 8 a table, and pages 3, 6, 9 two more
    // paragraphs. A report of twelve pages has four of each.
    if (n % 3 == 1) {
      drawChart(p, QRectF(40, 270, 515, 220), n);
    } else if (n % 3 == 2) {
      drawTable(p, QRectF(40, 270, 515, 200), n);
    } else {
      drawParagraph(p, QRectF(40, 270, 515, 120), n + 2);
      drawParagraph(p, QRectF(40, 400, 515, 120), n + 4);
    }
    drawParagraph(p, QRectF(40, 540, 515, 200), n + 1);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QColor(0x80, 0x84, 0x8c));
    p.drawText(QRectF(40, 800, 515, 20), Qt::AlignCenter, QString::number(n));
  }
}

// The hue has to lie between 0 and 359, because the first sky colour uses it as given; the derived
// hues are wrapped at 360.
void writePhoto(const QString& path, int width, int height, const char* format, int hue) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor::fromHsv(hue, 120, 240));
  sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 60, 255));
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor::fromHsv((hue + 180) % 360, 40, 255));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(width * 0.72, height * 0.3), height * 0.12, height * 0.12);
  // The layers are painted from back to front: each starts 12 % of the height lower than the one
  // before and is darker and more saturated, so it covers the foot of the previous one.
  for (int layer = 0; layer < 3; ++layer) {
    QPainterPath hills;
    hills.moveTo(0, height);
    // Below a width of 24 the division gives 0, and the step of at least 1 keeps the loop moving.
    for (int x = 0; x <= width; x += std::max(1, width / 24)) {
      const double y = height * (0.55 + layer * 0.12) + std::sin((x + layer * 90.0) / (width / 6.0)) * height * 0.06;
      hills.lineTo(x, y);
    }
    hills.lineTo(width, height);
    hills.closeSubpath();
    p.setBrush(QColor::fromHsv((hue + 100) % 360, 90 + layer * 40, 170 - layer * 40));
    p.drawPath(hills);
  }
  // The painter is ended before the image is saved, so that nothing is still drawing on it.
  p.end();
  if (!image.save(path, format)) {
    throw std::runtime_error("photo not written");
  }
}

// The folder dir has to exist already: the first photo is saved into it before any folder is
// created, and a failed save throws. The damaged PDF at the end also needs the qpdf tools on the
// machine.
GalleryFiles writeGalleryFiles(const QString& dir) {
  const QDir d(dir);
  GalleryFiles files;
  files.images = {d.filePath(QStringLiteral("IMG_2041.jpg")), d.filePath(QStringLiteral("whiteboard-sketch.png")),
                  d.filePath(QStringLiteral("harbour-at-dusk.jpeg"))};
  writePhoto(files.images.at(0), 1600, 1200, "JPEG", 200);
  writePhoto(files.images.at(1), 900, 1200, "PNG", 40);
  writePhoto(files.images.at(2), 1920, 1080, "JPEG", 280);
  files.cutImage = d.filePath(QStringLiteral("IMG_2042-copy.jpg"));
  {
    QFile whole(files.images.at(0));
    QFile cut(files.cutImage);
    if (whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly)) {
      const QByteArray bytes = whole.readAll();
      // The size is multiplied before it is divided, since 6 / 10 alone would be 0 in whole
      // numbers. With the end marker the file closes like a finished JPEG although its picture
      // data stops early.
      cut.write(bytes.left(bytes.size() * 6 / 10) + QByteArray::fromHex("ffd9"));
    }
  }
  files.reportPdf = d.filePath(QStringLiteral("quarterly-report.pdf"));
  writeReportPdf(files.reportPdf, 12, QStringLiteral("Quarterly report"));
  // The report is the first merge input as well and is written once. With its 12 pages and the 6
  // and 3 of the others, a full merge has 21 pages.
  files.mergePdfs = {files.reportPdf, d.filePath(QStringLiteral("appendix-a-figures.pdf")),
                     d.filePath(QStringLiteral("signed-contract.pdf"))};
  writeReportPdf(files.mergePdfs.at(1), 6, QStringLiteral("Appendix A"));
  writeReportPdf(files.mergePdfs.at(2), 3, QStringLiteral("Service contract"));
  files.brokenPdf = d.filePath(QStringLiteral("scanned-invoice-2024-03-with-a-long-name.pdf"));
  QFile broken(files.brokenPdf);
  // The first line is a valid PDF header, so a look at the first bytes accepts the file; there are
  // no objects or cross-reference table behind it.
  if (broken.open(QIODevice::WriteOnly)) broken.write("%PDF-1.7\ncut off in the middle of the transfer\n");
  files.lostPagePdf = d.filePath(QStringLiteral("field-notes-recovered.pdf"));
  writeDamagedPdf(files.lostPagePdf, 8, 3, PdfDamage::missingKid);
  files.outputFolder = d.filePath(QStringLiteral("exports"));
  d.mkpath(files.outputFolder);
  return files;
}

// In the last line 重, 行 and 长 have more than one reading, which the words around them decide.
QString galleryChinesePoem() {
  return QStringLiteral("床前明月光，疑是地上霜。\n举头望明月，低头思故乡。\n\n重庆的银行在长江边上。");
}

// Each line writes its words in another style: with spaces, with inner capitals, with hyphens, and
// in capitals with underscores.
QString galleryEnglishIdentifiers() {
  return QStringLiteral("user profile settings\nparseHTMLText\nlast-login-at\nMAX_RETRY_COUNT");
}

// Pairs with galleryDiffRight, called with the same language. Both languages carry the same steps
// line for line, so an edit to one belongs in the other too.
QString galleryDiffLeft(bool english) {
  if (english) {
    return QStringLiteral(
        "# Release checklist\n"
        "1. Freeze the branch\n"
        "2. Run the full test suite\n"
        "3. Update the changelog\n"
        "4. Tag the release\n"
        "5. Build the installers\n"
        "6. Announce on the mailing list\n"
        "Owner: Dana\n");
  }
  return QStringLiteral(
      "# 发布检查清单\n"
      "1. 冻结分支\n"
      "2. 运行全部测试\n"
      "3. 更新变更日志\n"
      "4. 打上版本标签\n"
      "5. 构建安装包\n"
      "6. 在邮件列表中公告\n"
      "负责人：王芳\n");
}

// Against the left text, steps 2 and 5 are reworded, a new step 6 is inserted and the old step 6
// becomes 7. A comparison therefore meets changed, added and unchanged lines.
QString galleryDiffRight(bool english) {
  if (english) {
    return QStringLiteral(
        "# Release checklist\n"
        "1. Freeze the branch\n"
        "2. Run the full test suite on every platform\n"
        "3. Update the changelog\n"
        "4. Tag the release\n"
        "5. Sign and build the installers\n"
        "6. Upload the checksums\n"
        "7. Announce on the mailing list\n"
        "Owner: Dana\n");
  }
  return QStringLiteral(
      "# 发布检查清单\n"
      "1. 冻结分支\n"
      "2. 在所有平台上运行全部测试\n"
      "3. 更新变更日志\n"
      "4. 打上版本标签\n"
      "5. 签名并构建安装包\n"
      "6. 上传校验和\n"
      "7. 在邮件列表中公告\n"
      "负责人：王芳\n");
}

// Adjacent literals are joined without a break, so a new line comes only from \n and a paragraph
// from \n\n. The Chinese text ends in two Latin words, which makes it a mixed text for counts.
QString galleryArticle(bool english) {
  if (english) {
    return QStringLiteral(
        "Working offline\n\n"
        "The desktop client keeps working when the network is gone. Documents you open stay on this "
        "machine, and every tool writes its output beside the input instead of replacing it.\n\n"
        "Why it matters: a quick edit on a train, a merge of scanned pages at a customer's desk, or a "
        "checksum before you hand a file over. None of these should wait for a server.\n\n"
        "The tools are small on purpose. Each one does one job, shows what it did, and never "
        "overwrites a file you already have. Local tools, local files, local speed!\n");
  }
  return QStringLiteral(
      "离线工作\n\n"
      "没有网络时，桌面客户端依然可以正常使用。你打开的文档始终留在本机，每个工具都把结果写在原文件旁边，"
      "而不会覆盖原文件。\n\n"
      "为什么重要？在火车上快速修改一份文档，在客户那里合并扫描的页面，或者在交出文件之前核对校验值，"
      "这些都不应该等待服务器。\n\n"
      "这些工具刻意保持小巧：每个工具只做一件事，清楚地告诉你它做了什么，并且绝不覆盖已有的文件。"
      "本地工具、本地文件、本地速度！Local first.\n");
}

}  // namespace features::document_tools::testing
