#include "app/VuvodozuApp.h"

#include "accounts/DataVault.h"
#include "app/AICloudConnections.h"
#include "app/CardWindow.h"
#include "app/DockHooks.h"
#include "app/EarlierProduct.h"
#include "app/MainWindow.h"
#include "app/MemoryURLCache.h"
#include "app/SettingsWindow.h"
#include "app/TemporarySweep.h"
#include "platform/BundleInfo.h"
#include "platform/PrivateTemp.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>

namespace vuvodozu {

VuvodozuApp::VuvodozuApp(QObject *parent)
    : QObject(parent)
    , steps(defaultSteps())
{
}

VuvodozuApp::~VuvodozuApp() = default;

VuvodozuApp::StartupSteps VuvodozuApp::defaultSteps()
{
    StartupSteps defaults;
    defaults.adoptEarlierPreferences = [] { vuvodozu::adoptEarlierPreferences(BundleInfo::main()); };
    defaults.moveEarlierDataFolder = [] { vuvodozu::moveEarlierDataFolder(BundleInfo::main()); };
    defaults.installMemoryURLCache = [] { vuvodozu::installMemoryURLCache(); };
    defaults.installDockHooks = [] {
        DockHooks::install(applicationDockHooks(std::make_shared<const DataVault>(),
                                                std::make_shared<const AICloudConnections>()));
    };
    defaults.sweepTemporaryFolders = [] {
        const auto folder = privateTemporaryFolder();
        if (!folder) {
            qWarning().noquote() << folder.error();
            return;
        }
        startTemporarySweep(QDateTime::currentDateTimeUtc(), *folder);
    };
    return defaults;
}

void VuvodozuApp::start()
{
    if (m_started)
        return;
    m_started = true;
    // Preferences and the data folder are taken over before anything can read them.
    for (const std::function<void()> *step :
         {&steps.createDelegate, &steps.adoptEarlierPreferences, &steps.moveEarlierDataFolder,
          &steps.installMemoryURLCache, &steps.installDockHooks, &steps.sweepTemporaryFolders,
          &steps.applyAppearance, &steps.buildSession, &steps.openData}) {
        if (*step)
            (*step)();
    }
}

QObject *VuvodozuApp::settingsRouter()
{
    if (!m_routerBuilt && settingsRouterFactory) {
        m_routerBuilt = true;
        m_settingsRouter = settingsRouterFactory();
        if (m_settingsRouter && !m_settingsRouter->parent())
            m_settingsRouter->setParent(this);
    }
    return m_settingsRouter;
}

MainWindow *VuvodozuApp::mainWindow()
{
    if (!m_mainWindow)
        m_mainWindow = std::make_unique<MainWindow>();
    return m_mainWindow.get();
}

SettingsWindow *VuvodozuApp::settingsWindow()
{
    if (!m_settingsWindow) {
        // The Settings content navigates with a router of its own.
        settingsRouter();
        m_settingsWindow = std::make_unique<SettingsWindow>();
    }
    return m_settingsWindow.get();
}

CardWindow *VuvodozuApp::openCardWindow()
{
    auto *window = new CardWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

void VuvodozuApp::setToolbarModuleRunning(bool running)
{
    QGuiApplication::setQuitOnLastWindowClosed(!running);
}

} // namespace vuvodozu
