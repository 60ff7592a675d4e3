#pragma once

// The user's categories as the screens and the category editors see them:
// the stored list under settings "categories", the six built-ins that always
// exist, an entry for every id items use that the list lacks, and the
// catch-all "other" at the end. Pure values; CategoryLive is the one shared,
// lock-guarded copy that code without a store at hand reads.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

// Colour texts as stored: palette names and "#RRGGBB" hex texts.
namespace DataColor {
// The palette name a text denotes ("grey" reads "gray"), or nothing.
std::optional<QString> paletteName(const QString &text);
// "#" and six upper-case hexadecimal digits, or nothing.
std::optional<QString> normalizedHex(const QString &text);
// The stored form of a colour the user picked: its palette name, else its
// normalised hex text; nothing for an empty text or one that is no colour.
std::optional<QString> hexFor(const std::optional<QString> &text);
} // namespace DataColor

struct CategoryEntry
{
    QString id;
    QString name;
    QString color;
    QString symbol;
    qint64 order = 0;
    bool hidden = false;
    bool found = false; // used by items but missing from the stored list

    // The stored object: "hidden" only when true; `found` is never written.
    QJsonObject toJson() const;

    static const QList<CategoryEntry> &builtIns();
    static const CategoryEntry &catchAll();

    friend bool operator==(const CategoryEntry &, const CategoryEntry &) = default;
};

struct CategoryCatalog
{
    QList<CategoryEntry> entries;
    QHash<QString, qsizetype> index; // id to the position of its first entry
    QHash<QString, qint64> counts;   // id to the number of items carrying it
    QSet<QString> used;              // ids with a count above zero

    // The stored entries sorted by order, then the built-ins the list lacks.
    static QList<CategoryEntry> parseEntries(const QJsonValue &stored);
    // parseEntries, then an entry for each used id the list lacks (by id),
    // then "other".
    static CategoryCatalog make(const QJsonValue &stored, const QHash<QString, qint64> &counts);
    static CategoryCatalog assemble(QList<CategoryEntry> entries, QHash<QString, qint64> counts,
                                    std::optional<QSet<QString>> used = std::nullopt);
    // Items per category id in "tasks", "events", "vuvodozu", "costs" and
    // "bundles" of a data object; blank categories are not counted.
    static QHash<QString, qint64> countRawUses(const QJsonObject &data);
    // The catalogue of the store's document as it is now.
    static CategoryCatalog current(const Store &store);

    // "_" and "-" become spaces and each word starts upper-case; "Other"
    // when nothing is left.
    static QString title(const QString &id);

    std::optional<CategoryEntry> entry(const QString &id) const;
    QString name(const QString &id) const;   // the title of the id when unknown
    QString symbol(const QString &id) const; // "tag" when unknown
    QString color(const QString &id) const;  // "gray" when unknown

    // Not hidden and not "other", in catalogue order.
    QList<CategoryEntry> visibleEntries() const;
    QStringList visibleNames() const;
    QStringList visibleOrUsedNames() const;
    QStringList allNames() const;
    // The id when it is offered (or nothing is), else the first offered id.
    QString validName(const QString &id) const;

    friend bool operator==(const CategoryCatalog &, const CategoryCatalog &) = default;
};

// An id for a new category from a typed name: folded, runs of a-z and 0-9
// joined by "-", at most 32 characters, "category" when nothing is left or
// it is "other"; "-2", "-3", ... appended while the id is taken.
QString newCategoryID(const QString &name, const QSet<QString> &taken);

// The process-wide copy of the catalogue that pickers, menus and colours
// read. It never carries counts, so a change of counts alone tells nobody.
class CategoryLive : public QObject
{
    Q_OBJECT

public:
    static CategoryLive &shared();

    // Any thread.
    CategoryCatalog snapshot() const;
    // Makes the catalogue the live copy; `changed` only when it differs.
    void refresh(const CategoryCatalog &catalog);

Q_SIGNALS:
    void changed();

private:
    CategoryLive();

    mutable QMutex m_lock;
    CategoryCatalog m_stored;
};

} // namespace vuvodozu
