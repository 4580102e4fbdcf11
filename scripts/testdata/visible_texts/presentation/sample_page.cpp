// A page with one instance of every fault the checker knows and the look-alikes it must let pass.
// Each line with a fault says so in an "expect:" comment.
#include "sample_page.h"

#include <QLabel>

namespace {

struct Tab {
  const char* key;
  const char* label;
};
const Tab kTabs[] = {
    {"sample.tab.os", "系统"},
    {"sample.tab.cpu", "处理器"},  // expect: untranslated
};
constexpr auto kHintKey = "sample.hint";  // expect: untranslated
constexpr auto kHint = "提示";

}  // namespace

SamplePage::SamplePage(QWidget* parent) : QWidget(parent) {
  title_->setText(core::i18n::tr(this, QStringLiteral("sample.title"), QString::fromUtf8("标题")));
  title_->setToolTip(QStringLiteral("Open the title"));  // expect: literal
  auto* plain = new QLabel(QString::fromUtf8("未翻译"), this);  // expect: literal
  auto* brand = new QLabel(QStringLiteral("Corvane"), this);  // visible-text-ok: brand name
  // visible-text-ok: unit symbol beside a number
  size_->setText(QString::number(size) + QStringLiteral(" MB"));
  sep_->setText(QStringLiteral(" · "));
  count_->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
  rich_->setText(QStringLiteral("<b>%1</b>").arg(name));
  state_->setText(busy ? QStringLiteral("Busy") : name);  // expect: literal
  tabs_->addTab(QString::fromUtf8("软件"), builder);  // expect: literal
  button_->setAccessibleName(QStringLiteral("sample_button"));  // expect: literal
  button_->setObjectName(QStringLiteral("sample_button"));
  button_->setProperty("tone", QStringLiteral("secondary"));
  icon_->setPixmap(icon(QStringLiteral("desktop_windows")));
  facts << QStringLiteral("检测中…");  // expect: stray
  facts << QStringLiteral("内核 ") + kernel;  // expect: stray
  logger().w(QStringLiteral("端口文件不存在"));
  if (message.contains(QStringLiteral("数据状态："))) {
    return;
  }
  line_->setText(tr(table, QStringLiteral("sample.no_fallback")));
  other_->setText(tr(table, QStringLiteral("sample.missing")));  // expect: untranslated
  other_->setText(tr(table, QStringLiteral("sample.missing_args"), std::nullopt, args));  // expect: untranslated
  english_->setText(tr(table, QStringLiteral("sample.english_only"), QStringLiteral("English")));
  legacy_->setText(tr("Qt's own lookup"));  // expect: qttr
  legacy_->setText(QObject::tr("Another"));  // expect: qttr
  joined_->setText(QString::fromUtf8("第一段"  // expect: literal
                                     "第二段"));
  list_->setText(items.join(QString::fromUtf8("、")));
  QFileDialog::getOpenFileNames(this, {}, {}, QStringLiteral("Images (*.png *.jpg)"));  // expect: literal
  QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("*.wav *.mp3"));
  QFileDialog::getOpenFileName(this, {}, {}, tr(this, QStringLiteral("sample.title"), QStringLiteral("图片")) +
                                                 QStringLiteral(" (*.png *.JPG)"));
  QFileDialog::getExistingDirectory(this, QStringLiteral("Choose a folder"));  // expect: literal
  // Dates and sizes: the interface's locale words them; the system's, the C locale and a date's
  // own names ("Dec", "Mon") do not.
  when_->setText(QLocale().toString(modified, QLocale::ShortFormat));
  when_->setText(locale.toString(modified.date(), QStringLiteral("ddd MMM d")));
  when_->setText(QLocale::system().toString(modified, QLocale::ShortFormat));  // expect: date
  when_->setText(QLocale::c().toString(modified.date(), QLocale::ShortFormat));  // expect: date
  when_->setText(modified.date().toString(QStringLiteral("d MMM yyyy")));  // expect: date
  when_->setText(modified.toString(Qt::TextDate));  // expect: date
  when_->setText(modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  stamp_ = modified.toString(Qt::ISODate);
  size_->setText(QLocale().formattedDataSize(bytes));
  size_->setText(QLocale::system().formattedDataSize(bytes));  // expect: size
}
