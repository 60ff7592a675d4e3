#include "StateGenerator.h"

#include "store/JsonDocumentWriter.h"

#include <QJsonArray>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace vuvodozu::bench {
namespace {

const char *const kWords[] = {"call", "bank", "renew", "passport", "invoice", "garden", "car", "service", "school",
                              "dentist", "insurance", "tax", "return", "book", "flight", "hotel", "plan", "review",
                              "contract", "lease", "pay", "order", "parts", "meeting", "notes", "project", "draft"};
const char *const kStatuses[] = {"todo", "todo", "todo", "waiting", "done", "done", "cancelled", "in_progress"};
const char *const kCategories[] = {"personal", "work", "home", "health", "finance", "other"};

class Maker
{
public:
    explicit Maker(unsigned seed) : m_random(seed) {}

    int below(int n) { return int(m_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    QString word() { return QLatin1StringView(kWords[below(int(std::size(kWords)))]); }
    QString words(int count)
    {
        QString out;
        for (int i = 0; i < count; ++i) {
            if (i)
                out += u' ';
            out += word();
        }
        return out;
    }
    QString id(const char *prefix)
    {
        return QLatin1StringView(prefix) + u'-' + QString::number(m_random.generate(), 16).rightJustified(8, u'0');
    }
    QString dateTime()
    {
        return u"20%1-%2-%3T%4:%5:00Z"_s.arg(23 + below(4))
            .arg(1 + below(12), 2, 10, QChar(u'0'))
            .arg(1 + below(28), 2, 10, QChar(u'0'))
            .arg(below(24), 2, 10, QChar(u'0'))
            .arg(below(60), 2, 10, QChar(u'0'));
    }
    QString day() { return dateTime().left(10); }
    QString category() { return QLatin1StringView(kCategories[below(int(std::size(kCategories)))]); }

private:
    QRandomGenerator m_random;
};

QJsonObject source(Maker &m)
{
    return QJsonObject{{u"id"_s, m.id("src")},
                       {u"kind"_s, m.chance(50) ? u"mail"_s : u"chat"_s},
                       {u"label"_s, m.words(3)},
                       {u"locator"_s, u"message://%1"_s.arg(m.id("msg"))}};
}

QJsonObject task(Maker &m, int index, const QString &folderId)
{
    QJsonArray steps;
    for (int s = 0, n = m.below(5); s < n; ++s)
        steps.append(QJsonObject{{u"id"_s, u"step-%1"_s.arg(s)}, {u"title"_s, m.words(3)}, {u"done"_s, m.chance(40)}});
    QJsonArray links;
    if (m.chance(60))
        links.append(QJsonObject{{u"label"_s, m.words(2)}, {u"url"_s, u"https://example.com/%1/%2"_s.arg(m.word()).arg(index)}});
    QJsonArray sources;
    if (m.chance(50))
        sources.append(source(m));
    QJsonObject t{{u"id"_s, u"task-%1"_s.arg(index, 8, 10, QChar(u'0'))},
                  {u"title"_s, m.words(2 + m.below(5))},
                  {u"category"_s, m.category()},
                  {u"status"_s, QLatin1StringView(kStatuses[m.below(int(std::size(kStatuses)))])},
                  {u"createdAt"_s, m.dateTime()},
                  {u"marfoldId"_s, folderId},
                  {u"origin"_s, u"manual"_s},
                  {u"steps"_s, steps},
                  {u"links"_s, links},
                  {u"sources"_s, sources}};
    if (m.chance(50))
        t.insert(u"dueAt"_s, m.chance(50) ? m.day() : m.dateTime());
    if (m.chance(40))
        t.insert(u"description"_s, m.words(12));
    if (m.chance(30))
        t.insert(u"priority"_s, m.chance(50) ? u"high"_s : u"low"_s);
    if (m.chance(20))
        t.insert(u"notes"_s, m.words(20));
    return t;
}

} // namespace

QJsonObject generateState(const StateShape &shape)
{
    Maker m(shape.seed);
    QStringList folderIds;
    for (int f = 0; f < shape.folders; ++f)
        folderIds.append(u"mf-%1"_s.arg(f, 6, 10, QChar(u'0')));

    QJsonArray tasks;
    QList<QJsonArray> folderTasks(shape.folders);
    for (int i = 0; i < shape.tasks; ++i) {
        const int folder = m.below(shape.folders);
        const QJsonObject t = task(m, i, folderIds[folder]);
        folderTasks[folder].append(t.value(u"id"_s));
        tasks.append(t);
    }

    QJsonArray folders;
    for (int f = 0; f < shape.folders; ++f) {
        QJsonArray places{QJsonObject{{u"id"_s, m.id("pl")}, {u"label"_s, m.words(2)}, {u"address"_s, m.words(4)}}};
        folders.append(QJsonObject{{u"id"_s, folderIds[f]},
                                   {u"name"_s, m.words(2)},
                                   {u"category"_s, m.category()},
                                   {u"taskIds"_s, folderTasks[f]},
                                   {u"places"_s, places},
                                   {u"notes"_s, m.words(10)},
                                   {u"createdAt"_s, m.dateTime()}});
    }

    QJsonArray events;
    for (int i = 0; i < shape.events; ++i) {
        const QString start = m.dateTime();
        events.append(QJsonObject{{u"id"_s, u"ev-%1"_s.arg(i)},
                                  {u"title"_s, m.words(3)},
                                  {u"startsAt"_s, start},
                                  {u"endsAt"_s, start},
                                  {u"allDay"_s, m.chance(20)},
                                  {u"location"_s, m.words(2)},
                                  {u"marfoldId"_s, folderIds[m.below(shape.folders)]},
                                  {u"status"_s, u"planned"_s},
                                  {u"sources"_s, QJsonArray{source(m)}},
                                  {u"plannerAvailable"_s, QJsonValue::Null},
                                  {u"projectId"_s, QJsonValue::Null},
                                  {u"optional"_s, QJsonValue::Null},
                                  {u"attendance"_s, QJsonValue::Null}});
    }

    QJsonArray costs;
    for (int i = 0; i < shape.costs; ++i) {
        QJsonObject c{{u"id"_s, u"cost-%1"_s.arg(i)},
                      {u"label"_s, m.words(3)},
                      {u"amount"_s, double(m.below(100000)) / 100.0},
                      {u"currency"_s, m.chance(70) ? u"CZK"_s : u"EUR"_s},
                      {u"dueAt"_s, m.day()},
                      {u"marfoldId"_s, folderIds[m.below(shape.folders)]},
                      {u"kind"_s, m.chance(30) ? u"recurring"_s : u"one_time"_s}};
        if (m.chance(40))
            c.insert(u"payment"_s, QJsonObject{{u"status"_s, u"sent"_s}, {u"sentAt"_s, m.dateTime()}});
        costs.append(c);
    }

    QJsonArray audit;
    for (int i = 0; i < shape.auditEntries; ++i) {
        audit.append(QJsonObject{{u"id"_s, QString::number(shape.auditEntries - i)},
                                 {u"at"_s, m.dateTime()},
                                 {u"actor"_s, u"user"_s},
                                 {u"summary"_s, u"Changed "_s + m.words(3)},
                                 {u"target"_s, QJsonObject{{u"kind"_s, u"task"_s}, {u"id"_s, u"task-%1"_s.arg(i)}}}});
    }

    QJsonObject data{{u"tasks"_s, tasks},   {u"vuvodozu"_s, folders}, {u"events"_s, events},
                     {u"costs"_s, costs},   {u"audit"_s, audit},      {u"mail"_s, QJsonArray()},
                     {u"bundles"_s, QJsonArray()}, {u"discrepancies"_s, QJsonArray()},
                     {u"integrations"_s, QJsonArray()}, {u"accounts"_s, QJsonArray()},
                     {u"annotations"_s, QJsonArray()}, {u"resources"_s, QJsonArray()},
                     {u"relations"_s, QJsonArray()}};
    return QJsonObject{{u"schemaVersion"_s, 58}, {u"data"_s, data}, {u"settings"_s, QJsonObject{{u"shell"_s, QJsonObject()}}}};
}

QJsonObject withTasks(const QJsonObject &tree, const QJsonArray &tasks)
{
    QJsonObject data = tree.value(u"data").toObject();
    data.insert(u"tasks"_s, tasks);
    QJsonObject edited = tree;
    edited.insert(u"data"_s, data);
    return edited;
}

QJsonObject oneTaskEdited(const QJsonObject &tree)
{
    QJsonArray tasks = tree.value(u"data").toObject().value(u"tasks").toArray();
    const qsizetype middle = tasks.size() / 2;
    QJsonObject task = tasks.at(middle).toObject();
    task.insert(u"title"_s, u"Renamed"_s);
    tasks.replace(middle, task);
    return withTasks(tree, tasks);
}

QByteArray generateStateBytes(const StateShape &shape)
{
    return writeJsonDocument(generateState(shape)).value();
}

} // namespace vuvodozu::bench
