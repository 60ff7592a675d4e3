#include "app/MainWindow.h"
#include "app/VuvodozuApp.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;

TEST(StartupTest, startsInOrderThenOpensTheMainWindowAtItsDefaultSize)
{
    ASSERT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);

    VuvodozuApp app;
    QStringList ran;
    const auto record = [&ran](const QString &name) { return [&ran, name] { ran.append(name); }; };
    app.steps.createDelegate = record(u"delegate"_s);
    app.steps.adoptEarlierPreferences = record(u"preferences"_s);
    app.steps.moveEarlierDataFolder = record(u"data folder"_s);
    app.steps.installMemoryURLCache = record(u"url cache"_s);
    app.steps.installDockHooks = record(u"dock hooks"_s);
    app.steps.sweepTemporaryFolders = record(u"sweep"_s);
    app.steps.applyAppearance = record(u"appearance"_s);
    app.steps.buildSession = record(u"session"_s);
    app.steps.openData = record(u"open data"_s);
    app.whenLaunched = record(u"launched"_s);
    int routersBuilt = 0;
    app.settingsRouterFactory = [&routersBuilt] {
        ++routersBuilt;
        return new QObject;
    };

    app.start();
    app.start();

    EXPECT_EQ(ran, (QStringList{u"delegate"_s, u"preferences"_s, u"data folder"_s, u"url cache"_s, u"dock hooks"_s,
                                u"sweep"_s, u"appearance"_s, u"session"_s, u"open data"_s}));
    // The settings router waits until the Settings window asks for it.
    EXPECT_EQ(routersBuilt, 0);
    EXPECT_FALSE(app.hasFinishedLaunching());

    MainWindow *window = app.mainWindow();
    window->show();
    QCoreApplication::processEvents();
    // Launching has finished once the event loop ran, once.
    EXPECT_TRUE(app.hasFinishedLaunching());
    EXPECT_EQ(ran.count(u"launched"_s), 1);
    EXPECT_EQ(ran.last(), u"launched"_s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1180, 780));
    EXPECT_EQ(window->minimumSize(), QSize(544, 480));

    QTemporaryDir folder;
    const QString picture = folder.filePath(u"main.png"_s);
    ASSERT_TRUE(window->grab().save(picture, "PNG"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage image(picture);
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1180, 780));
    window->close();
}

} // namespace
} // namespace vuvodozu
