#pragma once

// The marks of outside services and apps that items come from, the rules
// that find the mark for whatever is known about a source (an app
// identifier, an address, a domain, a service name), a process-wide memo of
// those answers, and the provenance of an item with its "From …" line.
// Pure data and lookups; drawing belongs to the views. Any thread may call.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vuvodozu {

// One vector shape of a mark. `d` is SVG path data; `fill` is "#RRGGBB" or
// "currentColor" (the colour the mark is drawn in).
struct BrandPath
{
    QString d;
    QString fill;

    friend bool operator==(const BrandPath &, const BrandPath &) = default;
};

struct Brand
{
    enum class Family { apple, work, storage, mail, social, money, analytics, school, transport, other };

    QString id;    // stable lower-case key
    QString label; // the name shown to the user
    QRectF box;    // view box of the artwork in its own units
    QList<BrandPath> paths;
    std::optional<QString> text;
    QString textColor = QStringLiteral("currentColor");
    std::optional<QString> tint; // "#RRGGBB"
    Family family = Family::other;

    friend bool operator==(const Brand &, const Brand &) = default;

    // The built-in catalogue, unique by id, built once.
    static const QList<Brand> &catalogue();
    // The catalogue brand for an id after the alias table; ids are matched
    // exactly (no trimming, no case folding). None for an unknown id.
    static std::optional<Brand> withID(QStringView id);
    // The brand for what is known about a source: a name that is an id wins,
    // then the domain table over url, domain and name (as hosts), then the
    // keyword table over bundleID, url, domain and name. None when nothing
    // matches. Not memoised: callers go through BrandMatchMemo::lookup.
    static std::optional<Brand> match(const std::optional<QString> &bundleID, const std::optional<QString> &url,
                                      const std::optional<QString> &domain, const std::optional<QString> &name);

    // The view box of an artwork of the given size: a margin of one eighth of
    // its larger side on every side (24 x 24 gives (-3, -3, 30, 30)).
    static QRectF paddedBox(qreal width, qreal height);
    // The host a match candidate stands for: trimmed of spaces and tabs,
    // lower-cased, the host of an address, else what precedes the first "/",
    // without a leading "www."; none unless it has a "." and no space.
    static std::optional<QString> candidateHost(const QString &candidate);
};

inline constexpr std::array<Brand::Family, 10> kBrandFamilies = {
    Brand::Family::apple,     Brand::Family::work,  Brand::Family::storage, Brand::Family::mail,
    Brand::Family::social,    Brand::Family::money, Brand::Family::analytics, Brand::Family::school,
    Brand::Family::transport, Brand::Family::other};

// The case name; an unknown text gives no family.
QString rawValue(Brand::Family family);
std::optional<Brand::Family> brandFamilyFromRaw(QStringView raw);

size_t qHash(const BrandPath &path, size_t seed = 0);
// Mixes every field, with the box standardised.
size_t qHash(const Brand &brand, size_t seed = 0);

// Remembered answers of Brand::match, shared by all threads: one lock, and
// at most kCapacity entries; a store that finds it full empties it first.
class BrandMatchMemo
{
public:
    struct Key
    {
        std::optional<QString> bundleID;
        std::optional<QString> url;
        std::optional<QString> domain;
        std::optional<QString> name;

        friend bool operator==(const Key &, const Key &) = default;
    };

    static constexpr std::size_t kCapacity = 4096;

    BrandMatchMemo() = default;
    BrandMatchMemo(const BrandMatchMemo &) = delete;
    BrandMatchMemo &operator=(const BrandMatchMemo &) = delete;

    // The process's memo.
    static BrandMatchMemo &shared();

    // None when the key was not asked yet; otherwise the remembered answer,
    // which itself is none for a remembered miss.
    std::optional<std::optional<Brand>> cached(const Key &key) const;
    void remember(const Key &key, const std::optional<Brand> &brand);
    std::size_t count() const;

    // The memoised match: the remembered answer, or Brand::match remembered.
    // The match itself runs outside the lock.
    std::optional<Brand> lookup(const Key &key);

private:
    struct KeyHash
    {
        std::size_t operator()(const Key &key) const;
    };

    mutable std::mutex m_lock;
    std::unordered_map<Key, std::optional<Brand>, KeyHash> m_known;
};

// The kind of a connected source an item was read from.
enum class ConnectedSourceKind { calendar, reminders, folder, notion };

// Where an item came from.
class ItemSourceKind
{
public:
    enum class Case { connected, service, email, suggested, seed, manual };

    static ItemSourceKind connected(ConnectedSourceKind kind) { return ItemSourceKind(Case::connected, kind, {}); }
    static ItemSourceKind service(QString name) { return ItemSourceKind(Case::service, {}, std::move(name)); }
    static ItemSourceKind email() { return ItemSourceKind(Case::email, {}, {}); }
    static ItemSourceKind suggested() { return ItemSourceKind(Case::suggested, {}, {}); }
    static ItemSourceKind seed() { return ItemSourceKind(Case::seed, {}, {}); }
    static ItemSourceKind manual() { return ItemSourceKind(Case::manual, {}, {}); }

    Case kind() const { return m_case; }
    // Meaningful for `connected` only.
    ConnectedSourceKind connectedKind() const { return m_connected; }
    // Meaningful for `service` only.
    const QString &serviceName() const { return m_service; }

    // The brand id of the source's mark, or none (a hand-made, suggested or
    // starting item, a watched folder, a service that matches no brand).
    std::optional<QString> brandID(BrandMatchMemo &memo = BrandMatchMemo::shared()) const;
    // The provenance line, e.g. "From Apple Reminders"; always a text.
    QString label(BrandMatchMemo &memo = BrandMatchMemo::shared()) const;

    friend bool operator==(const ItemSourceKind &a, const ItemSourceKind &b);

private:
    ItemSourceKind(Case c, ConnectedSourceKind connected, QString service)
        : m_case(c), m_connected(connected), m_service(std::move(service))
    {
    }

    Case m_case;
    ConnectedSourceKind m_connected = ConnectedSourceKind::calendar;
    QString m_service;
};

size_t qHash(const ItemSourceKind &kind, size_t seed = 0);

} // namespace vuvodozu
