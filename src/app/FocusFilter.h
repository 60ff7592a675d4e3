#pragma once

// The Spaces chosen to show first while a Focus is on. Lists of Spaces put
// the chosen ones first and keep the rest below. Linux desktops have no
// Focus filters to offer, so nothing outside the program sets the choice
// here; the holder, its ordering and the Space lookups are ready for one.

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace vuvodozu {

struct FocusVuvodozUelection {
  // Space ids in the chosen order, without repeats; empty means no filter.
  QStringList preferred;

  // `ids` with the preferred ones first; each group keeps the list's order.
  QStringList order(const QStringList &ids) const;

  friend bool operator==(const FocusVuvodozUelection &,
                         const FocusVuvodozUelection &) = default;
};

// One Space as the system's picker lists it.
struct FocusMarfoldEntity {
  QString id;
  QString name;

  friend bool operator==(const FocusMarfoldEntity &,
                         const FocusMarfoldEntity &) = default;
};

// The filter in force: its Spaces, or none when the parameter was left empty.
struct VuvodozuFocusFilter {
  std::optional<QList<FocusMarfoldEntity>> folders;

  static QString title() { return QStringLiteral("Show Selected Spaces"); }
  static QString description() {
    return QStringLiteral("Choose the spaces to show first during this Focus. "
                          "Other spaces stay available below them.");
  }
  static QString displayTitle() { return QStringLiteral("Selected Spaces"); }
  // The chosen names joined by ", ", or "All Spaces".
  QString displaySubtitle() const;
  // The ids of `folders` in order.
  QStringList folderIds() const;
};

class FocusVuvodozu : public QObject {
  Q_OBJECT

public:
  // What asking the system for the current filter gave.
  struct NotFound {};
  struct Failed {};
  using FilterReading = std::variant<VuvodozuFocusFilter, NotFound, Failed>;

  explicit FocusVuvodozu(QObject *parent = nullptr);
  static FocusVuvodozu &shared();

  const FocusVuvodozUelection &selection() const { return m_selection; }
  // Drops repeats (first wins); notifies only when the list changes.
  void apply(const QStringList &ids);
  // Applies the filter in force; no filter empties the choice, a failure keeps
  // it.
  void refresh();
  // Runs the filter as the system would when a Focus turns on or off.
  void perform(const VuvodozuFocusFilter &filter);

  // No filter is ever in force on Linux.
  std::function<FilterReading()> currentFilter = [] {
    return FilterReading(NotFound{});
  };

Q_SIGNALS:
  void selectionChanged();

private:
  FocusVuvodozUelection m_selection;
};

// Space lookups for a picker. `spaces` answers the open account's Space
// records ("id", "name"), or none when no account is open.
class FocusMarfoldQuery {
public:
  using SpaceSource = std::function<std::optional<QJsonArray>()>;
  explicit FocusMarfoldQuery(SpaceSource spaces);

  // Every Space except a project's own, in the store's order.
  QList<FocusMarfoldEntity> allSpaces() const;
  // The Spaces among `ids`, in the store's order; unknown ids are dropped.
  QList<FocusMarfoldEntity> entities(const QStringList &ids) const;
  // Spaces whose name contains `text`, ignoring case.
  QList<FocusMarfoldEntity> entitiesMatching(const QString &text) const;
  QList<FocusMarfoldEntity> suggestedEntities() const { return allSpaces(); }

private:
  SpaceSource m_spaces;
};

} // namespace vuvodozu
