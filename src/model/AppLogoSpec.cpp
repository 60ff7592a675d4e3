#include "model/AppLogoSpec.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QHash<QString, QString> &logoAliases()
{
    static const QHash<QString, QString> table = {
        {u"email"_s, u"applemail"_s},       {u"calendar"_s, u"applecalendar"_s}, {u"reminders"_s, u"applereminders"_s},
        {u"contacts"_s, u"applecontacts"_s}, {u"notes"_s, u"applenotes"_s},      {u"messages"_s, u"imessage"_s},
        {u"sms"_s, u"imessage"_s},           {u"icloudmail"_s, u"icloud"_s},       {u"gmailimap"_s, u"gmail"_s},
        {u"outlookimap"_s, u"outlook"_s},    {u"outlookcalendar"_s, u"outlook"_s}, {u"protonbridge"_s, u"proton"_s},
        {u"microsoftteams"_s, u"teams"_s},
    };
    return table;
}

// Names whose logo is always the app's own icon, never the brand mark.
const QSet<QString> &systemApps()
{
    static const QSet<QString> names = {
        u"applemail"_s, u"applecalendar"_s, u"applereminders"_s, u"applecontacts"_s,
        u"applenotes"_s, u"freeform"_s,     u"imessage"_s,       u"facetime"_s,
        u"email"_s,     u"calendar"_s,      u"reminders"_s,      u"contacts"_s,
        u"notes"_s,     u"messages"_s,      u"sms"_s,            u"phone"_s,
    };
    return names;
}

const QHash<QString, QStringList> &appBundles()
{
    static const QHash<QString, QStringList> table = [] {
        const QList<std::pair<QStringList, QStringList>> groups = {
            {{u"email"_s, u"applemail"_s, u"imap"_s}, {u"com.apple.mail"_s}},
            {{u"calendar"_s, u"applecalendar"_s}, {u"com.apple.iCal"_s}},
            {{u"messages"_s, u"imessage"_s, u"sms"_s}, {u"com.apple.MobileSMS"_s}},
            {{u"reminders"_s, u"applereminders"_s}, {u"com.apple.reminders"_s}},
            {{u"contacts"_s, u"applecontacts"_s}, {u"com.apple.AddressBook"_s}},
            {{u"notes"_s, u"applenotes"_s}, {u"com.apple.Notes"_s}},
            {{u"facetime"_s}, {u"com.apple.FaceTime"_s}},
            {{u"phone"_s}, {u"com.apple.mobilephone"_s, u"com.apple.FaceTime"_s}},
            {{u"whatsapp"_s}, {u"net.whatsapp.WhatsApp"_s, u"desktop.WhatsApp"_s}},
            {{u"slack"_s}, {u"com.tinyspeck.slackmacgap"_s}},
            {{u"telegram"_s}, {u"ru.keepcoder.Telegram"_s, u"org.telegram.desktop"_s}},
            {{u"discord"_s}, {u"com.hnc.Discord"_s}},
            {{u"zoom"_s}, {u"us.zoom.xos"_s}},
            {{u"notion"_s}, {u"notion.id"_s}},
            {{u"outlook"_s}, {u"com.microsoft.Outlook"_s}},
            {{u"teams"_s}, {u"com.microsoft.teams2"_s, u"com.microsoft.teams"_s}},
            {{u"linear"_s}, {u"com.linear"_s}},
            {{u"figma"_s}, {u"com.figma.Desktop"_s}},
            {{u"signal"_s}, {u"org.whispersystems.signal-desktop"_s}},
            {{u"beeper"_s}, {u"com.automattic.beeper.desktop"_s}},
            {{u"github"_s}, {u"com.github.GitHubClient"_s}},
            {{u"framer"_s}, {u"com.framer.electron"_s}},
            {{u"craft"_s}, {u"com.lukilabs.lukiapp"_s}},
            {{u"fantastical"_s}, {u"com.flexibits.fantastical2.mac"_s}},
            {{u"todoist"_s}, {u"com.todoist.mac.Todoist"_s}},
            {{u"trello"_s}, {u"com.atlassian.trello"_s}},
            {{u"asana"_s}, {u"com.electron.asana"_s}},
            {{u"clickup"_s}, {u"com.clickup.desktop-app"_s}},
            {{u"things"_s}, {u"com.culturedcode.ThingsMac"_s}},
            {{u"microsofttodo"_s, u"mstodo"_s}, {u"com.microsoft.to-do-mac"_s}},
            {{u"spotify"_s}, {u"com.spotify.client"_s}},
            {{u"dropbox"_s}, {u"com.getdropbox.dropbox"_s}},
            {{u"googledrive"_s}, {u"com.google.drivefs"_s}},
            {{u"onedrive"_s}, {u"com.microsoft.OneDrive"_s}},
            {{u"proton"_s}, {u"ch.protonmail.desktop"_s}},
            {{u"vuvodozu"_s}, {u"cz.ozrinvosgrave.vuvodozu"_s}},
        };
        QHash<QString, QStringList> made;
        for (const auto &[keys, bundles] : groups) {
            for (const QString &key : keys)
                made.insert(key, bundles);
        }
        return made;
    }();
    return table;
}

const QHash<QString, QStringList> &secondBundles()
{
    static const QHash<QString, QStringList> table = {
        {u"freeform"_s, {u"com.apple.freeform"_s}},
        {u"applenotes"_s, {u"com.apple.Notes"_s}},
    };
    return table;
}

const QHash<QString, QString> &symbols()
{
    static const QHash<QString, QString> table = {
        {u"folders"_s, u"folder"_s},         {u"sheets"_s, u"tablecells"_s},
        {u"office"_s, u"doc.richtext"_s},    {u"imapother"_s, u"envelope"_s},
        {u"imap"_s, u"envelope"_s},          {u"caldav"_s, u"calendar"_s},
        {u"carddav"_s, u"person.crop.circle"_s}, {u"file"_s, u"doc"_s},
        {u"bank"_s, u"building.columns"_s},  {u"link"_s, u"link"_s},
        {u"web"_s, u"globe"_s},
    };
    return table;
}

std::optional<QStringList> row(const QHash<QString, QStringList> &table, const QString &key)
{
    const auto found = table.constFind(key);
    if (found == table.cend())
        return std::nullopt;
    return *found;
}

QStringList systemAppBundles(const QString &key, const std::optional<Brand> &brand)
{
    if (auto bundles = row(appBundles(), key))
        return *bundles;
    if (brand) {
        if (auto bundles = row(appBundles(), brand->id))
            return *bundles;
        if (auto bundles = row(secondBundles(), brand->id))
            return *bundles;
    }
    return row(secondBundles(), key).value_or(QStringList());
}

} // namespace

AppLogoSpec AppLogoSpec::resolve(QStringView name)
{
    AppLogoSpec spec;
    spec.key = name.trimmed().toString().toLower();
    const QString id = logoAliases().value(spec.key, spec.key);
    const std::optional<Brand> brand = Brand::withID(id);

    if (systemApps().contains(spec.key) || (brand && systemApps().contains(brand->id))) {
        spec.source = AppLogoSource::appIcon(systemAppBundles(spec.key, brand),
                                             brand ? std::optional<QString>(brand->id) : std::nullopt);
        return spec;
    }
    if (brand) {
        spec.source = AppLogoSource::mark(brand->id);
        spec.darkMonochrome = brand->id == u"paypal" || brand->id == u"gmx";
        return spec;
    }
    if (const auto bundles = row(appBundles(), spec.key); bundles && !bundles->isEmpty()) {
        spec.source = AppLogoSource::appIcon(*bundles);
        return spec;
    }
    spec.source = AppLogoSource::symbol(symbols().value(spec.key, kDefaultSymbol.toString()));
    return spec;
}

QString AppLogoSpec::providerKey(const ConnectionProvider &provider, BrandMatchMemo &memo)
{
    const QString k = provider.id.toLower();
    if (systemApps().contains(k) || Brand::withID(k) || logoAliases().contains(k))
        return k;
    if (provider.brand && Brand::withID(*provider.brand))
        return *provider.brand;
    if (provider.domain) {
        if (const auto brand = memo.lookup({std::nullopt, std::nullopt, provider.domain, std::nullopt}))
            return brand->id;
    }
    if (const auto brand = memo.lookup({std::nullopt, std::nullopt, std::nullopt, provider.name}))
        return brand->id;
    return k;
}

AppLogoSpec AppLogoSpec::forProvider(const ConnectionProvider &provider, BrandMatchMemo &memo)
{
    AppLogoSpec spec = resolve(providerKey(provider, memo));
    if (spec.source.kind == AppLogoSource::Kind::symbol && !symbols().contains(spec.key))
        spec.source = AppLogoSource::symbol(provider.symbol);
    return spec;
}

} // namespace vuvodozu
