#include "model/Brand.h"

#include <QHash>
#include <QHashFunctions>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

// The marks are simple shapes in the brand colour; the artwork proper is
// design data that can replace these without touching any rule here.
const QString kDisc = u"M12 0a12 12 0 1 0 0 24a12 12 0 1 0 0-24z"_s;
const QString kTile = u"M5.4 0h13.2A5.4 5.4 0 0 1 24 5.4v13.2a5.4 5.4 0 0 1-5.4 5.4H5.4A5.4 5.4 0 0 1 0 18.6V5.4A5.4 5.4 0 0 1 5.4 0z"_s;
const QString kSmallDisc = u"M12 1a11 11 0 1 0 0 22a11 11 0 1 0 0-22z"_s;
const QString kMailDisc = u"M96 20a55 55 0 1 0 0 110a55 55 0 1 0 0-110z"_s;
const QString kTallTile = u"M50 0h100a50 50 0 0 1 50 50v200a50 50 0 0 1-50 50H50A50 50 0 0 1 0 250V50A50 50 0 0 1 50 0z"_s;

struct Row
{
    const char16_t *id;
    const char16_t *label;
    const char16_t *tint; // null: no tint
    Brand::Family family;
};

// Ids of the university brand, kept in one place because the alias and
// keyword tables name it too.
constexpr const char16_t *kUniversity = u"codeuniversity";

constexpr Row kRows[] = {
    {u"imessage", u"Messages", u"#34DA50", Brand::Family::apple},
    {u"icloud", u"iCloud", u"#3693F3", Brand::Family::apple},
    {u"apple", u"Apple", u"#000000", Brand::Family::apple},
    {u"applenotes", u"Notes", u"#FFD52E", Brand::Family::apple},
    {u"freeform", u"Freeform", u"#0A84FF", Brand::Family::apple},
    {u"applemail", u"Apple Mail", u"#1D8CF0", Brand::Family::apple},
    {u"applereminders", u"Reminders", u"#FF9500", Brand::Family::apple},
    {u"applecalendar", u"Calendar", u"#FF3B30", Brand::Family::apple},
    {u"applecontacts", u"Contacts", u"#C77B3B", Brand::Family::apple},

    {u"notion", u"Notion", nullptr, Brand::Family::work},
    {u"figma", u"Figma", u"#A259FF", Brand::Family::work},
    {u"claude", u"Claude", u"#D97757", Brand::Family::work},
    {u"todoist", u"Todoist", u"#E44332", Brand::Family::work},
    {u"trello", u"Trello", u"#0052CC", Brand::Family::work},
    {u"asana", u"Asana", u"#F06A6A", Brand::Family::work},
    {u"linear", u"Linear", u"#5E6AD2", Brand::Family::work},
    {u"jira", u"Jira", u"#0052CC", Brand::Family::work},
    {u"hubspot", u"HubSpot", u"#FF7A59", Brand::Family::work},
    {u"calendly", u"Calendly", u"#006BFF", Brand::Family::work},
    {u"discord", u"Discord", u"#5865F2", Brand::Family::work},
    {u"zoom", u"Zoom", u"#0B5CFF", Brand::Family::work},
    {u"framer", u"Framer", u"#0055FF", Brand::Family::work},
    {u"github", u"GitHub", u"#181717", Brand::Family::work},
    {u"slack", u"Slack", u"#4A154B", Brand::Family::work},
    {u"luma", u"Luma", u"#000000", Brand::Family::work},
    {u"googlecalendar", u"Google Calendar", u"#4285F4", Brand::Family::work},
    {u"teams", u"Microsoft Teams", u"#5059C9", Brand::Family::work},
    {u"google", u"Google", u"#4285F4", Brand::Family::work},

    {u"iclouddrive", u"iCloud Drive", u"#3693F3", Brand::Family::storage},
    {u"dropbox", u"Dropbox", u"#0061FF", Brand::Family::storage},
    {u"googledrive", u"Google Drive", u"#4285F4", Brand::Family::storage},
    {u"onedrive", u"OneDrive", u"#0078D4", Brand::Family::storage},

    {u"gmx", u"GMX", u"#1C449B", Brand::Family::mail},
    {u"proton", u"Proton Mail", u"#6D4AFF", Brand::Family::mail},
    {u"seznam", u"Seznam.cz", u"#CC0000", Brand::Family::mail},
    {u"fastmail", u"Fastmail", u"#0067B9", Brand::Family::mail},
    {u"outlook", u"Outlook", u"#0078D4", Brand::Family::mail},
    {u"yahoomail", u"Yahoo Mail", u"#6001D2", Brand::Family::mail},
    {u"gmail", u"Gmail", u"#EA4335", Brand::Family::mail},

    {u"youtube", u"YouTube", u"#FF0000", Brand::Family::social},
    {u"instagram", u"Instagram", u"#FF0069", Brand::Family::social},
    {u"facebook", u"Facebook", u"#0866FF", Brand::Family::social},
    {u"tiktok", u"TikTok", u"#000000", Brand::Family::social},
    {u"linkedin", u"LinkedIn", u"#0A66C2", Brand::Family::social},
    {u"x", u"X", u"#000000", Brand::Family::social},
    {u"pinterest", u"Pinterest", u"#BD081C", Brand::Family::social},
    {u"whatsapp", u"WhatsApp", u"#25D366", Brand::Family::social},
    {u"telegram", u"Telegram", u"#26A5E4", Brand::Family::social},
    {u"spotify", u"Spotify", u"#1ED760", Brand::Family::social},

    {u"woocommerce", u"WooCommerce", u"#873EFF", Brand::Family::money},
    {u"stripe", u"Stripe", u"#635BFF", Brand::Family::money},
    {u"shopify", u"Shopify", u"#7AB55C", Brand::Family::money},
    {u"revolut", u"Revolut", u"#191C1F", Brand::Family::money},
    {u"paypal", u"PayPal", u"#002991", Brand::Family::money},
    {u"n26", u"N26", u"#48AC98", Brand::Family::money},
    {u"wise", u"Wise", u"#9FE870", Brand::Family::money},
    {u"flywire", u"Flywire", u"#147BD1", Brand::Family::money},

    {u"searchconsole", u"Search Console", u"#458CF5", Brand::Family::analytics},
    {u"plausible", u"Plausible", u"#5850EC", Brand::Family::analytics},
    {u"matomo", u"Matomo", u"#3152A0", Brand::Family::analytics},
    {u"vercel", u"Vercel", u"#000000", Brand::Family::analytics},
    {u"cloudflare", u"Cloudflare", u"#F38020", Brand::Family::analytics},
    {u"googleanalytics", u"Google Analytics", u"#E37400", Brand::Family::analytics},

    {u"railway", u"Railway", u"#0B0D0E", Brand::Family::school},
    {u"vivuv", u"Vivuv", u"#FE6078", Brand::Family::school},
    {kUniversity, u"CODE University", u"#000000", Brand::Family::school},

    {u"bahn", u"Deutsche Bahn", u"#F01414", Brand::Family::transport},
    {u"bvg", u"BVG", u"#F0D722", Brand::Family::transport},
    {u"sbahn", u"S-Bahn", u"#008D4F", Brand::Family::transport},

    {u"reos", u"REOS", u"#000000", Brand::Family::other},
    {u"flixcheck", u"Flixcheck", u"#64E1AF", Brand::Family::other},
    {u"government", u"Government service", u"#1F3D6E", Brand::Family::other},
};

struct Pair
{
    const char16_t *from;
    const char16_t *to;
};

constexpr Pair kAliases[] = {
    {u"code", kUniversity},
    {u"googlesearchconsole", u"searchconsole"},
    {u"microsoftteams", u"teams"},
    {u"yahoo", u"yahoomail"},
    {u"deutschebahn", u"bahn"},
};

// (domain, brand id), tried in order: a specific host comes before a broader
// domain that would also match it.
constexpr Pair kDomains[] = {
    {u"vivuv.cz", u"vivuv"},
    {u"vivuv.com", u"vivuv"},
    {u"flywire.com", u"flywire"},
    {u"code.berlin", kUniversity},
    {u"railway.app", u"railway"},
    {u"slack.com", u"slack"},
    {u"notion.site", u"notion"},
    {u"notion.so", u"notion"},
    {u"github.com", u"github"},
    {u"figma.com", u"figma"},
    {u"framer.com", u"framer"},
    {u"linear.app", u"linear"},
    {u"atlassian.net", u"jira"},
    {u"discord.com", u"discord"},
    {u"discord.gg", u"discord"},
    {u"zoom.us", u"zoom"},
    {u"mail.google.com", u"gmail"},
    {u"gmail.com", u"gmail"},
    {u"drive.google.com", u"googledrive"},
    {u"docs.google.com", u"googledrive"},
    {u"analytics.google.com", u"googleanalytics"},
    {u"search.google.com", u"searchconsole"},
    {u"calendar.google.com", u"googlecalendar"},
    {u"teams.microsoft.com", u"teams"},
    {u"teams.live.com", u"teams"},
    {u"todoist.com", u"todoist"},
    {u"trello.com", u"trello"},
    {u"asana.com", u"asana"},
    {u"seznam.cz", u"seznam"},
    {u"email.cz", u"seznam"},
    {u"gmx.de", u"gmx"},
    {u"gmx.at", u"gmx"},
    {u"gmx.ch", u"gmx"},
    {u"yahoo.com", u"yahoomail"},
    {u"mail.yahoo.com", u"yahoomail"},
    {u"reos.cz", u"reos"},
    {u"reos.com", u"reos"},
    {u"flixcheck.com", u"flixcheck"},
    {u"flixcheck.de", u"flixcheck"},
    {u"woocommerce.com", u"woocommerce"},
    {u"plausible.io", u"plausible"},
    {u"matomo.org", u"matomo"},
    {u"vercel.com", u"vercel"},
    {u"cloudflare.com", u"cloudflare"},
    {u"icloud.com", u"icloud"},
    {u"outlook.com", u"outlook"},
    {u"hotmail.com", u"outlook"},
    {u"live.com", u"outlook"},
    {u"onedrive.com", u"onedrive"},
    {u"sharepoint.com", u"onedrive"},
    {u"dropbox.com", u"dropbox"},
    {u"proton.me", u"proton"},
    {u"protonmail.com", u"proton"},
    {u"fastmail.com", u"fastmail"},
    {u"instagram.com", u"instagram"},
    {u"facebook.com", u"facebook"},
    {u"youtube.com", u"youtube"},
    {u"youtu.be", u"youtube"},
    {u"tiktok.com", u"tiktok"},
    {u"linkedin.com", u"linkedin"},
    {u"pinterest.com", u"pinterest"},
    {u"whatsapp.com", u"whatsapp"},
    {u"telegram.org", u"telegram"},
    {u"t.me", u"telegram"},
    {u"spotify.com", u"spotify"},
    {u"stripe.com", u"stripe"},
    {u"shopify.com", u"shopify"},
    {u"paypal.com", u"paypal"},
    {u"revolut.com", u"revolut"},
    {u"wise.com", u"wise"},
    {u"transferwise.com", u"wise"},
    {u"n26.com", u"n26"},
    {u"bahn.de", u"bahn"},
    {u"sbahn.berlin", u"sbahn"},
    {u"bvg.de", u"bvg"},
    {u"calendly.com", u"calendly"},
    {u"luma.com", u"luma"},
    {u"lu.ma", u"luma"},
    {u"hsforms.com", u"hubspot"},
    {u"hubspot.com", u"hubspot"},
    {u"x.com", u"x"},
    {u"twitter.com", u"x"},
    {u"claude.ai", u"claude"},
    {u"claude.com", u"claude"},
    {u"anthropic.com", u"claude"},
    {u"service.berlin.de", u"government"},
    {u"elster.de", u"government"},
    {u"ausweisapp.bund.de", u"government"},
};

// (keyword, brand id), tried in order; a keyword matches anywhere in the
// lower-cased candidate.
constexpr Pair kKeywords[] = {
    {u"vivuv", u"vivuv"},
    {u"flywire", u"flywire"},
    {kUniversity, kUniversity},
    {u"code university", kUniversity},
    {u"codewiki", kUniversity},
    {u"slack", u"slack"},
    {u"notion", u"notion"},
    {u"linear", u"linear"},
    {u"atlassian", u"jira"},
    {u"jira", u"jira"},
    {u"github", u"github"},
    {u"figma", u"figma"},
    {u"framer", u"framer"},
    {u"discord", u"discord"},
    {u"zoom", u"zoom"},
    {u"railway", u"railway"},
    {u"rails", u"railway"},
    {u"gmail", u"gmail"},
    {u"google drive", u"googledrive"},
    {u"google analytics", u"googleanalytics"},
    {u"search console", u"searchconsole"},
    {u"google calendar", u"googlecalendar"},
    {u"microsoft teams", u"teams"},
    {u"com.microsoft.teams", u"teams"},
    {u"todoist", u"todoist"},
    {u"trello", u"trello"},
    {u"asana", u"asana"},
    {u"seznam", u"seznam"},
    {u"yahoo", u"yahoomail"},
    {u"woocommerce", u"woocommerce"},
    {u"flixcheck", u"flixcheck"},
    {u"com.apple.notes", u"applenotes"},
    {u"apple notes", u"applenotes"},
    {u"com.apple.freeform", u"freeform"},
    {u"freeform", u"freeform"},
    {u"com.apple.ichat", u"imessage"},
    {u"com.apple.mobilesms", u"imessage"},
    {u"imessage", u"imessage"},
    {u"plausible", u"plausible"},
    {u"matomo", u"matomo"},
    {u"vercel", u"vercel"},
    {u"cloudflare", u"cloudflare"},
    {u"com.apple.mail", u"applemail"},
    {u"apple mail", u"applemail"},
    {u"com.apple.reminders", u"applereminders"},
    {u"reminders", u"applereminders"},
    {u"com.apple.ical", u"applecalendar"},
    {u"com.apple.addressbook", u"applecontacts"},
    {u"contacts", u"applecontacts"},
    {u"icloud", u"icloud"},
    {u"outlook", u"outlook"},
    {u"office365", u"outlook"},
    {u"onedrive", u"onedrive"},
    {u"sharepoint", u"onedrive"},
    {u"dropbox", u"dropbox"},
    {u"protonmail", u"proton"},
    {u"fastmail", u"fastmail"},
    {u"instagram", u"instagram"},
    {u"facebook", u"facebook"},
    {u"youtube", u"youtube"},
    {u"tiktok", u"tiktok"},
    {u"linkedin", u"linkedin"},
    {u"pinterest", u"pinterest"},
    {u"whatsapp", u"whatsapp"},
    {u"telegram", u"telegram"},
    {u"spotify", u"spotify"},
    {u"stripe", u"stripe"},
    {u"shopify", u"shopify"},
    {u"paypal", u"paypal"},
    {u"revolut", u"revolut"},
    {u"wise", u"wise"},
    {u"n26", u"n26"},
    {u"deutsche bahn", u"bahn"},
    {u"s-bahn", u"sbahn"},
    {u"bvg", u"bvg"},
    {u"calendly", u"calendly"},
    {u"hubspot", u"hubspot"},
    {u"claude", u"claude"},
    {u"ausweisapp", u"government"},
    {u"elster", u"government"},
    {u".gov", u"government"},
    {u"buergeramt", u"government"},
    {u"bürgeramt", u"government"},
    {u"auslaenderbehoerde", u"government"},
    {u"ausländerbehörde", u"government"},
    {u"behoerde", u"government"},
};

static_assert(std::size(kRows) == 72);
static_assert(std::size(kDomains) == 88);
static_assert(std::size(kKeywords) == 86);

QString text(const char16_t *chars)
{
    return QString::fromUtf16(chars);
}

// Most marks sit on a 24-unit grid with the usual margin; a few use their
// artwork's own frame.
Brand makeBrand(const Row &row)
{
    Brand brand;
    brand.id = text(row.id);
    brand.label = text(row.label);
    if (row.tint)
        brand.tint = text(row.tint);
    brand.family = row.family;
    const QString fill = brand.tint.value_or(u"currentColor"_s);

    static const QHash<QString, std::pair<QRectF, QString>> ownFrames = {
        {u"applemail"_s, {QRectF(0, 0, 24, 24), kTile}},
        {u"applereminders"_s, {QRectF(0, 0, 24, 24), kTile}},
        {u"applecalendar"_s, {QRectF(0, 0, 24, 24), kTile}},
        {u"applecontacts"_s, {QRectF(0, 0, 24, 24), kTile}},
        {u"government"_s, {QRectF(0, 0, 24, 24), kTile}},
        {u"google"_s, {QRectF(1, 1, 22, 22), kSmallDisc}},
        {u"gmail"_s, {QRectF(41, 20, 110, 110), kMailDisc}},
        {u"figma"_s, {QRectF(-87.5, -37.5, 375, 375), kTallTile}},
    };
    if (const auto found = ownFrames.constFind(brand.id); found != ownFrames.cend()) {
        brand.box = found->first;
        brand.paths = {BrandPath{found->second, fill}};
        return brand;
    }
    brand.box = Brand::paddedBox(24, 24);
    brand.paths = {BrandPath{kDisc, fill}};
    return brand;
}

struct Catalogue
{
    QList<Brand> brands;
    QHash<QString, qsizetype> byID;
    QHash<QString, QString> aliases;
};

// Built once, safely against threads racing to first use (function-local
// statics are initialised exactly once).
const Catalogue &theCatalogue()
{
    static const Catalogue catalogue = [] {
        Catalogue made;
        for (const Row &row : kRows) {
            Brand brand = makeBrand(row);
            if (brand.id == u"iclouddrive") {
                // The drive wears the cloud's mark.
                const Brand cloud = made.brands.at(made.byID.value(u"icloud"_s));
                brand.box = cloud.box;
                brand.paths = cloud.paths;
                brand.tint = cloud.tint;
            }
            made.byID.insert(brand.id, made.brands.size());
            made.brands.append(std::move(brand));
        }
        for (const Pair &alias : kAliases)
            made.aliases.insert(text(alias.from), text(alias.to));
        return made;
    }();
    return catalogue;
}

std::optional<Brand> brandWithExactID(QStringView id)
{
    const Catalogue &catalogue = theCatalogue();
    const auto found = catalogue.byID.constFind(id.toString());
    if (found == catalogue.byID.cend())
        return std::nullopt;
    return catalogue.brands.at(*found);
}

bool hostMatchesDomain(QStringView host, QStringView domain)
{
    if (host == domain)
        return true;
    return host.size() > domain.size() && host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == u'.';
}

// The domain walk: nothing when no row matches; a matching row decides,
// even when its id is not in the catalogue.
std::optional<std::optional<Brand>> domainDecision(const QString &host)
{
    for (const Pair &row : kDomains) {
        if (hostMatchesDomain(host, QStringView(row.from)))
            return brandWithExactID(QStringView(row.to));
    }
    return std::nullopt;
}

std::optional<std::optional<Brand>> keywordDecision(const QString &candidate)
{
    const QString lowered = candidate.toLower();
    for (const Pair &row : kKeywords) {
        if (lowered.contains(QStringView(row.from)))
            return brandWithExactID(QStringView(row.to));
    }
    return std::nullopt;
}

} // namespace

const QList<Brand> &Brand::catalogue()
{
    return theCatalogue().brands;
}

std::optional<Brand> Brand::withID(QStringView id)
{
    const Catalogue &catalogue = theCatalogue();
    const auto alias = catalogue.aliases.constFind(id.toString());
    if (alias != catalogue.aliases.cend())
        return brandWithExactID(*alias);
    return brandWithExactID(id);
}

QRectF Brand::paddedBox(qreal width, qreal height)
{
    const qreal margin = std::max(width, height) / 8;
    return QRectF(-margin, -margin, width + 2 * margin, height + 2 * margin);
}

std::optional<QString> Brand::candidateHost(const QString &candidate)
{
    qsizetype start = 0;
    qsizetype end = candidate.size();
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isBlank(candidate.at(start)))
        ++start;
    while (end > start && isBlank(candidate.at(end - 1)))
        --end;
    QString host = candidate.mid(start, end - start).toLower();

    const QUrl url(host, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        host = url.host(QUrl::FullyEncoded);
    } else if (const qsizetype slash = host.indexOf(u'/'); slash >= 0) {
        host.truncate(slash);
    }
    if (host.startsWith(u"www."))
        host.remove(0, 4);
    if (!host.contains(u'.') || host.contains(u' '))
        return std::nullopt;
    return host;
}

std::optional<Brand> Brand::match(const std::optional<QString> &bundleID, const std::optional<QString> &url,
                                  const std::optional<QString> &domain, const std::optional<QString> &name)
{
    if (name) {
        if (auto brand = withID(*name))
            return brand;
    }
    for (const auto *candidate : {&url, &domain, &name}) {
        if (!*candidate)
            continue;
        const auto host = candidateHost(**candidate);
        if (!host)
            continue;
        if (auto decided = domainDecision(*host))
            return *decided;
    }
    for (const auto *candidate : {&bundleID, &url, &domain, &name}) {
        if (!*candidate || (*candidate)->isEmpty())
            continue;
        if (auto decided = keywordDecision(**candidate))
            return *decided;
    }
    return std::nullopt;
}

QString rawValue(Brand::Family family)
{
    switch (family) {
    case Brand::Family::apple:
        return u"apple"_s;
    case Brand::Family::work:
        return u"work"_s;
    case Brand::Family::storage:
        return u"storage"_s;
    case Brand::Family::mail:
        return u"mail"_s;
    case Brand::Family::social:
        return u"social"_s;
    case Brand::Family::money:
        return u"money"_s;
    case Brand::Family::analytics:
        return u"analytics"_s;
    case Brand::Family::school:
        return u"school"_s;
    case Brand::Family::transport:
        return u"transport"_s;
    case Brand::Family::other:
        return u"other"_s;
    }
    return {};
}

std::optional<Brand::Family> brandFamilyFromRaw(QStringView raw)
{
    for (const Brand::Family family : kBrandFamilies) {
        if (rawValue(family) == raw)
            return family;
    }
    return std::nullopt;
}

size_t qHash(const BrandPath &path, size_t seed)
{
    return qHashMulti(seed, path.d, path.fill);
}

size_t qHash(const Brand &brand, size_t seed)
{
    const QRectF box = brand.box.normalized();
    seed = qHashMulti(seed, brand.id, brand.label, box.x(), box.y(), box.width(), box.height());
    seed = qHashRange(brand.paths.cbegin(), brand.paths.cend(), seed);
    seed = qHashMulti(seed, brand.text.has_value(), brand.text.value_or(QString()), brand.textColor);
    return qHashMulti(seed, brand.tint.has_value(), brand.tint.value_or(QString()), rawValue(brand.family));
}

// ---- memo

std::size_t BrandMatchMemo::KeyHash::operator()(const Key &key) const
{
    std::size_t seed = 0;
    for (const auto *part : {&key.bundleID, &key.url, &key.domain, &key.name})
        seed = qHashMulti(seed, part->has_value(), part->value_or(QString()));
    return seed;
}

BrandMatchMemo &BrandMatchMemo::shared()
{
    static BrandMatchMemo memo;
    return memo;
}

std::optional<std::optional<Brand>> BrandMatchMemo::cached(const Key &key) const
{
    const std::lock_guard guard(m_lock);
    const auto found = m_known.find(key);
    if (found == m_known.end())
        return std::nullopt;
    return found->second;
}

void BrandMatchMemo::remember(const Key &key, const std::optional<Brand> &brand)
{
    const std::lock_guard guard(m_lock);
    // No eviction order: a full memo simply starts over (clear keeps the buckets).
    if (m_known.size() >= kCapacity)
        m_known.clear();
    m_known.insert_or_assign(key, brand);
}

std::size_t BrandMatchMemo::count() const
{
    const std::lock_guard guard(m_lock);
    return m_known.size();
}

std::optional<Brand> BrandMatchMemo::lookup(const Key &key)
{
    if (auto known = cached(key))
        return *known;
    auto brand = Brand::match(key.bundleID, key.url, key.domain, key.name);
    remember(key, brand);
    return brand;
}

// ---- provenance

bool operator==(const ItemSourceKind &a, const ItemSourceKind &b)
{
    if (a.m_case != b.m_case)
        return false;
    switch (a.m_case) {
    case ItemSourceKind::Case::connected:
        return a.m_connected == b.m_connected;
    case ItemSourceKind::Case::service:
        return a.m_service == b.m_service;
    case ItemSourceKind::Case::email:
    case ItemSourceKind::Case::suggested:
    case ItemSourceKind::Case::seed:
    case ItemSourceKind::Case::manual:
        return true;
    }
    return true;
}

size_t qHash(const ItemSourceKind &kind, size_t seed)
{
    switch (kind.kind()) {
    case ItemSourceKind::Case::connected:
        return qHashMulti(seed, int(kind.kind()), int(kind.connectedKind()));
    case ItemSourceKind::Case::service:
        return qHashMulti(seed, int(kind.kind()), kind.serviceName());
    case ItemSourceKind::Case::email:
    case ItemSourceKind::Case::suggested:
    case ItemSourceKind::Case::seed:
    case ItemSourceKind::Case::manual:
        break;
    }
    return qHashMulti(seed, int(kind.kind()));
}

namespace {

std::optional<Brand> serviceBrand(const QString &name, BrandMatchMemo &memo)
{
    return memo.lookup(BrandMatchMemo::Key{std::nullopt, name, std::nullopt, name});
}

} // namespace

std::optional<QString> ItemSourceKind::brandID(BrandMatchMemo &memo) const
{
    switch (m_case) {
    case Case::connected:
        switch (m_connected) {
        case ConnectedSourceKind::calendar:
            return u"applecalendar"_s;
        case ConnectedSourceKind::reminders:
            return u"applereminders"_s;
        case ConnectedSourceKind::folder:
            return std::nullopt;
        case ConnectedSourceKind::notion:
            return u"notion"_s;
        }
        return std::nullopt;
    case Case::service:
        if (const auto brand = serviceBrand(m_service, memo))
            return brand->id;
        return std::nullopt;
    case Case::email:
        return u"applemail"_s;
    case Case::suggested:
    case Case::seed:
    case Case::manual:
        return std::nullopt;
    }
    return std::nullopt;
}

QString ItemSourceKind::label(BrandMatchMemo &memo) const
{
    switch (m_case) {
    case Case::connected:
        switch (m_connected) {
        case ConnectedSourceKind::calendar:
            return u"From Apple Calendar"_s;
        case ConnectedSourceKind::reminders:
            return u"From Apple Reminders"_s;
        case ConnectedSourceKind::folder:
            return u"From a connected folder"_s;
        case ConnectedSourceKind::notion:
            return u"From Notion"_s;
        }
        return {};
    case Case::service:
        if (const auto brand = serviceBrand(m_service, memo))
            return u"From "_s + brand->label;
        return u"From "_s + m_service;
    case Case::email:
        return u"From an email"_s;
    case Case::suggested:
        return u"Suggested by Vantrel"_s;
    case Case::seed:
        return u"Came with your starting data"_s;
    case Case::manual:
        return u"Added by you"_s;
    }
    return {};
}

} // namespace vuvodozu
