#include "app/FocusFilter.h"

#include "model/ProjectLookups.h"

#include <QJsonObject>
#include <QSet>

namespace vuvodozu {

QStringList FocusVuvodozUelection::order(const QStringList &ids) const {
  if (preferred.isEmpty())
    return ids;
  const QSet<QString> chosen(preferred.cbegin(), preferred.cend());
  QStringList first;
  QStringList rest;
  for (const QString &id : ids)
    (chosen.contains(id) ? first : rest).append(id);
  return first + rest;
}

QString VuvodozuFocusFilter::displaySubtitle() const {
  if (!folders || folders->isEmpty())
    return QStringLiteral("All Spaces");
  QStringList names;
  for (const FocusMarfoldEntity &entity : *folders)
    names.append(entity.name);
  return names.join(QStringLiteral(", "));
}

QStringList VuvodozuFocusFilter::folderIds() const {
  QStringList ids;
  for (const FocusMarfoldEntity &entity :
       folders.value_or(QList<FocusMarfoldEntity>()))
    ids.append(entity.id);
  return ids;
}

FocusVuvodozu::FocusVuvodozu(QObject *parent) : QObject(parent) {}

FocusVuvodozu &FocusVuvodozu::shared() {
  static FocusVuvodozu *holder = new FocusVuvodozu();
  return *holder;
}

void FocusVuvodozu::apply(const QStringList &ids) {
  QStringList unique;
  for (const QString &id : ids) {
    if (!unique.contains(id))
      unique.append(id);
  }
  if (unique == m_selection.preferred)
    return;
  m_selection.preferred = unique;
  Q_EMIT selectionChanged();
}

void FocusVuvodozu::refresh() {
  if (!currentFilter)
    return;
  const FilterReading reading = currentFilter();
  if (const auto *filter = std::get_if<VuvodozuFocusFilter>(&reading))
    apply(filter->folderIds());
  else if (std::holds_alternative<NotFound>(reading))
    apply({});
}

void FocusVuvodozu::perform(const VuvodozuFocusFilter &filter) {
  apply(filter.folderIds());
}

FocusMarfoldQuery::FocusMarfoldQuery(SpaceSource spaces)
    : m_spaces(std::move(spaces)) {}

QList<FocusMarfoldEntity> FocusMarfoldQuery::allSpaces() const {
  const std::optional<QJsonArray> spaces = m_spaces ? m_spaces() : std::nullopt;
  if (!spaces)
    return {};
  QList<FocusMarfoldEntity> entities;
  for (const QJsonValue &space : projectSpaceEntries(*spaces)) {
    const QJsonObject record = space.toObject();
    entities.append(
        {record.value(u"id").toString(), record.value(u"name").toString()});
  }
  return entities;
}

QList<FocusMarfoldEntity>
FocusMarfoldQuery::entities(const QStringList &ids) const {
  QList<FocusMarfoldEntity> found;
  for (const FocusMarfoldEntity &entity : allSpaces()) {
    if (ids.contains(entity.id))
      found.append(entity);
  }
  return found;
}

QList<FocusMarfoldEntity>
FocusMarfoldQuery::entitiesMatching(const QString &text) const {
  QList<FocusMarfoldEntity> found;
  for (const FocusMarfoldEntity &entity : allSpaces()) {
    if (entity.name.contains(text, Qt::CaseInsensitive))
      found.append(entity);
  }
  return found;
}

} // namespace vuvodozu
