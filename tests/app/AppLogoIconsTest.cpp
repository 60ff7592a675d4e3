#include "app/AppLogoIcons.h"

#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

// A desktop with some apps installed: entry id -> icon name, icon names
// that the theme has.
class FakeTheme final : public AppIconTheme
{
public:
    QHash<QString, QString> entries;
    QSet<QString> icons;
    mutable QStringList asked;

    std::optional<QString> desktopEntryIcon(const QString &desktopID) const override
    {
        asked.append(desktopID);
        if (!entries.contains(desktopID))
            return std::nullopt;
        return entries.value(desktopID);
    }
    QIcon icon(const QString &iconName) const override
    {
        if (!icons.contains(iconName))
            return QIcon();
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    }
};

TEST(AppLogoPick, DrawsTheInstalledAppElseTheMarkElseTheDefaultSymbol)
{
    struct Row
    {
        const char *name;
        QString logo;
        QHash<QString, QString> entries;
        QSet<QString> icons;
        AppLogoPick::Kind kind;
        QString pickedName;
    };
    const std::vector<Row> rows = {
        {"calendar app of this desktop", u"Calendar"_s, {{u"org.gnome.Calendar"_s, u"org.gnome.Calendar"_s}},
         {u"org.gnome.Calendar"_s}, AppLogoPick::Kind::icon, QString()},
        {"no calendar app: the brand mark", u"Calendar"_s, {}, {}, AppLogoPick::Kind::mark, u"applecalendar"_s},
        {"entry whose icon the theme lacks", u"Calendar"_s, {{u"org.gnome.Calendar"_s, u"missing-icon"_s}}, {},
         AppLogoPick::Kind::mark, u"applecalendar"_s},
        {"second identifier installed", u"telegram"_s, {{u"org.telegram.desktop"_s, u"telegram"_s}},
         {u"telegram"_s}, AppLogoPick::Kind::mark, u"telegram"_s},
        {"app without brand installed", u"signal"_s, {{u"signal-desktop"_s, u"signal-desktop"_s}},
         {u"signal-desktop"_s}, AppLogoPick::Kind::icon, QString()},
        {"app without brand, not installed", u"signal"_s, {}, {}, AppLogoPick::Kind::symbol, u"app.dashed"_s},
        {"symbol passes through", u"bank"_s, {}, {}, AppLogoPick::Kind::symbol, u"building.columns"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTheme theme;
        theme.entries = row.entries;
        theme.icons = row.icons;
        const AppLogoPick pick = pickAppLogo(AppLogoSpec::resolve(row.logo), theme);
        EXPECT_EQ(pick.kind, row.kind);
        EXPECT_EQ(pick.name, row.pickedName);
        EXPECT_EQ(pick.icon.isNull(), row.kind != AppLogoPick::Kind::icon);
    }
}

TEST(AppLogoPick, TriesTheIdentifierItselfBeforeTheDesktopsNames)
{
    FakeTheme theme;
    (void)pickAppLogo(AppLogoSpec::resolve(u"phone"), theme);
    EXPECT_EQ(theme.asked, (QStringList{u"com.apple.mobilephone"_s, u"com.apple.FaceTime"_s}));
    EXPECT_EQ(desktopEntryIDs(u"com.tinyspeck.slackmacgap"_s),
              (QStringList{u"com.tinyspeck.slackmacgap"_s, u"com.slack.Slack"_s, u"slack"_s}));
}

class XdgThemeTest : public ::testing::Test
{
protected:
    void writeEntry(const QString &folder, const QString &id, const QByteArray &text)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(id + u".desktop"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
    QString first = dir.filePath(u"first"_s);
    QString second = dir.filePath(u"second"_s);
};

TEST_F(XdgThemeTest, ReadsTheIconOfTheFirstFolderHoldingTheEntry)
{
    const QString iconFile = dir.filePath(u"app.png"_s);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(iconFile));

    writeEntry(first, u"org.example.Mail"_s,
               "[Desktop Entry]\nName=Mail\nIcon[de]=post\nIcon = mail-client\n[Desktop Action x]\nIcon=other\n");
    writeEntry(second, u"org.example.Mail"_s, "[Desktop Entry]\nIcon=ignored\n");
    writeEntry(second, u"org.example.Files"_s, "[Desktop Entry]\nIcon=" + iconFile.toUtf8() + "\n");
    writeEntry(second, u"org.example.Bare"_s, "[Desktop Entry]\nName=Bare\n[Desktop Action x]\nIcon=other\n");
    const XdgAppIconTheme theme({first, second});

    struct Row
    {
        const char *name;
        QString id;
        std::optional<QString> icon;
    };
    const std::vector<Row> rows = {
        {"first folder wins, localised keys skipped", u"org.example.Mail"_s, u"mail-client"_s},
        {"absolute file", u"org.example.Files"_s, iconFile},
        {"no icon in the entry group", u"org.example.Bare"_s, std::nullopt},
        {"not installed", u"org.example.None"_s, std::nullopt},
        {"id that would leave the folder", u"../second/org.example.Mail"_s, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(theme.desktopEntryIcon(row.id), row.icon);
    }
    EXPECT_FALSE(theme.icon(iconFile).isNull());
    EXPECT_TRUE(theme.icon(dir.filePath(u"absent.png"_s)).isNull());
}

} // namespace
} // namespace vuvodozu
