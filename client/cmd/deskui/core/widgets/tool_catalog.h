#pragma once

// Pieces of the tool catalogues (image, document, video and conversion hubs) and the
// home page: the search scope and field, sections that filter themselves, tool cards,
// feature cards and the data-processing source badge.

#include "core/theme/hct.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QLabel;

namespace core::widgets {

class ElidedText;
class WrapLayout;

// Holds a catalogue page's query; sections below it filter themselves on every change.
class ToolCatalogSearchScope final : public QWidget {
  Q_OBJECT

 public:
  explicit ToolCatalogSearchScope(QWidget* parent = nullptr);
  void setQuery(const QString& query);
  [[nodiscard]] QString query() const { return query_; }

  // The nearest scope's query trimmed and lower-cased; empty without a scope.
  [[nodiscard]] static QString queryOf(const QWidget* context);
  [[nodiscard]] static ToolCatalogSearchScope* of(const QWidget* context);
  // The entries that match the query, in their order.
  [[nodiscard]] static QList<QWidget*> visibleTools(const QWidget* context, const QString& sectionTitle,
                                                    const QList<QWidget*>& entries);

 signals:
  void queryChanged(const QString& query);

 private:
  QString query_;
};

// Whether a tool (title and description) shows for a query already trimmed and lower-cased.
[[nodiscard]] bool toolMatchesQuery(const QString& query, const QString& sectionTitle, const QString& title,
                                    const QString& description);

class ToolCatalogSearchField final : public QWidget {
  Q_OBJECT

 public:
  ToolCatalogSearchField(const QString& hint, std::function<void(const QString&)> onChanged,
                         QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_ = nullptr;
};

class ToolCard final : public QAbstractButton {
  Q_OBJECT

 public:
  ToolCard(QString icon, const QString& title, const QString& description, std::function<void()> onTap,
           const QString& badge = {}, int width = 180, QWidget* parent = nullptr);
  [[nodiscard]] QString title() const { return title_; }
  [[nodiscard]] QString description() const { return description_; }
  // A new language: the same card, focus and all.
  void setTexts(const QString& title, const QString& description);
  [[nodiscard]] QString badge() const { return badge_; }
  // The corner badge's wording (empty: none), repainted on the same card.
  void setBadge(const QString& badge);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString icon_;
  QString title_;
  QString description_;
  QString badge_;
  int width_;
  QLabel* iconLabel_ = nullptr;
  ElidedText* titleText_ = nullptr;
  ElidedText* descriptionText_ = nullptr;
  bool hovered_ = false;
};

class ToolSection final : public QWidget {
  Q_OBJECT

 public:
  ToolSection(const QString& title, const QString& icon, core::theme::Argb accent, QList<QWidget*> entries,
              QWidget* parent = nullptr);
  [[nodiscard]] QString title() const { return title_; }
  // A new language or theme: texts and colours set in place (filtered again by the new title).
  void setTitle(const QString& title);
  void setAccent(core::theme::Argb accent);
  // Shows the entries that match the nearest scope's query; hides itself when none does.
  void refilter();

 protected:
  bool event(QEvent* event) override;

 private:
  QString title_;
  QWidget* header_ = nullptr;
  QWidget* iconTile_ = nullptr;
  ElidedText* titleText_ = nullptr;
  QList<QWidget*> entries_;
  QPointer<ToolCatalogSearchScope> scope_;
  QMetaObject::Connection scopeConnection_;
};

class FeatureCard final : public QAbstractButton {
  Q_OBJECT

 public:
  FeatureCard(const QString& icon, const QString& title, const QString& description, core::theme::Argb accent,
              std::function<void()> onTap, const QString& key, QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {280, 168}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString icon_;
  core::theme::Argb accent_;
  bool hovered_ = false;
};

enum class DataProcessingBoundary { unspecified, localDevice, lan, dhtP2p, cloud };

struct SourceBadgeStyle {
  const char* key;
  QString fallback;
  core::theme::Argb color;
};
[[nodiscard]] SourceBadgeStyle sourceBadgeStyleOf(DataProcessingBoundary boundary);

class SourceBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit SourceBadge(DataProcessingBoundary boundary, QWidget* parent = nullptr);
  [[nodiscard]] QString text() const { return text_; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QFont badgeFont() const;
  DataProcessingBoundary boundary_;
  QString text_;
};

}  // namespace core::widgets
