#include "app/CardWindow.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "app/VuvodozuApp.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <memory>

namespace vuvodozu {
namespace {

using namespace Qt::StringLiterals;

struct WindowRow
{
    const char *name;
    std::function<std::unique_ptr<RootedWindow>()> make;
    QString title;
    QString objectName;
    std::optional<QSize> size;
    std::optional<QSize> minimum; // none: the window can shrink below 360 by 240
};

std::vector<WindowRow> windowRows()
{
    return {
        {"main", [] { return std::make_unique<MainWindow>(); }, u"Vuvodozu"_s, u"main"_s, QSize(1180, 780),
         QSize(544, 480)},
        {"card", [] { return std::make_unique<CardWindow>(); }, u"Card"_s, u"card"_s, QSize(760, 820), std::nullopt},
        {"settings", [] { return std::make_unique<SettingsWindow>(); }, u"Settings"_s, u"settings"_s, std::nullopt,
         std::nullopt},
    };
}

TEST(WindowsTest, eachWindowOpensWithItsTitleSizeAndMinimum)
{
    for (const WindowRow &row : windowRows()) {
        SCOPED_TRACE(row.name);
        const auto window = row.make();
        window->show();
        EXPECT_EQ(window->windowTitle(), row.title);
        EXPECT_EQ(window->objectName(), row.objectName);
        if (row.size) {
            EXPECT_EQ(window->size(), *row.size);
        }
        EXPECT_NE(window->root(), nullptr);
        window->resize(360, 240);
        EXPECT_EQ(window->size(), row.minimum.value_or(QSize(360, 240)).expandedTo(QSize(360, 240)));
        window->close();
    }
}

TEST(WindowsTest, theMainWindowOpensInTheMiddleOfTheScreenOrAtItsCornerWhenLarger)
{
    MainWindow window;
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = window.geometry();
    EXPECT_TRUE(free.contains(placed.topLeft()));
    if (placed.width() <= free.width()) {
        EXPECT_EQ(placed.center().x(), free.center().x());
    } else {
        EXPECT_EQ(placed.left(), free.left());
    }
    if (placed.height() <= free.height()) {
        EXPECT_EQ(placed.center().y(), free.center().y());
    } else {
        EXPECT_EQ(placed.top(), free.top());
    }
}

TEST(WindowsTest, reRootingReplacesTheOldContent)
{
    for (const WindowRow &row : windowRows()) {
        SCOPED_TRACE(row.name);
        const auto window = row.make();
        QPointer<QWidget> first = new QLabel(u"first account"_s);
        window->setRoot(first);
        QPointer<QWidget> second = new QLabel(u"second account"_s);

        window->setRoot(second);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(window->root(), second.data());
        EXPECT_EQ(second->window(), window.get());
        // The earlier content is gone, not hidden behind the new one.
        EXPECT_TRUE(first.isNull());
    }
}

TEST(WindowsTest, theSettingsWindowBuildsTheRouterOnceAndCardWindowsAreNewEachTime)
{
    VuvodozuApp app;
    int built = 0;
    app.settingsRouterFactory = [&built] {
        ++built;
        return new QObject;
    };

    SettingsWindow *settings = app.settingsWindow();
    QObject *router = app.settingsRouter();

    EXPECT_EQ(app.settingsWindow(), settings);
    EXPECT_EQ(app.settingsRouter(), router);
    EXPECT_NE(router, nullptr);
    EXPECT_EQ(built, 1);

    QPointer<CardWindow> first = app.openCardWindow();
    QPointer<CardWindow> second = app.openCardWindow();
    EXPECT_NE(first.data(), second.data());
    first->show();
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    delete second.data();
}

} // namespace
} // namespace vuvodozu
