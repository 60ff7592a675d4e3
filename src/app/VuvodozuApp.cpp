#include "app/VuvodozuApp.h"

#include "accounts/AccountLive.h"
#include "accounts/AccountSessionHooks.h"
#include "accounts/DataVault.h"
#include "app/AICloudConnections.h"
#include "app/AccountLiveServices.h"
#include "app/AccountRoots.h"
#include "app/AppCheckIn.h"
#include "app/AppUpdates.h"
#include "app/AppearanceStore.h"
#include "app/CardWindow.h"
#include "app/DockHooks.h"
#include "app/EarlierProduct.h"
#include "app/MainWindow.h"
#include "app/MemoryURLCache.h"
#include "app/Router.h"
#include "app/SettingsWindow.h"
#include "app/TemporarySweep.h"
#include "platform/BundleInfo.h"
#include "platform/PrivateTemp.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QTimer>

namespace vuvodozu {

VuvodozuApp::VuvodozuApp(QObject *parent)
    : QObject(parent)
    , steps(defaultSteps())
{
    steps.buildSession = [this] { buildSession(); };
    steps.openData = [this] { openData(); };
    settingsRouterFactory = [] { return new Router; };
    whenLaunched = [] {
        AppUpdates::shared();
        AppCheckIn::shared().start();
    };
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
    defaults.applyAppearance = [] { AppearanceStore::shared().applyMode(); };
    return defaults;
}

W6AcctSession *VuvodozuApp::session() const
{
    return m_session;
}

void VuvodozuApp::buildSession()
{
    if (m_session)
        return;
    W6AcctSystem::Environment environment = W6AcctSystem::forThisSystem();
    QPointer<VuvodozuApp> self(this);
    const auto launched = [self] { return self && self->m_launched; };
    environment.makeRuntime = [launched](const W6AcctOpening &opening,
                                         W6AcctSession *session) -> std::unique_ptr<W6AcctRuntime> {
        return std::make_unique<W6AcctLive>(opening, session, programLiveEnvironment(launched));
    };
    // While no account is open, views that follow the sync engine see one that touches no account's files.
    environment.whenGated = [] { W6AcctLive::setCurrentEngine(W6AcctLive::makeSignedOutEngine()); };
    m_session = W6AcctSystem::makeSession(std::move(environment), this);
    rootWindows();
}

void VuvodozuApp::openData()
{
    if (m_session)
        m_session->start();
}

UserDefaults &VuvodozuApp::defaultsForScenes() const
{
    return sceneDefaults ? *sceneDefaults : UserDefaults::standard();
}

void VuvodozuApp::rootWindows()
{
    if (!m_session)
        return;
    if (m_mainWindow)
        m_mainWindow->setRoot(new W6AcctWindowRoot(m_session, defaultsForScenes()));
    if (m_settingsWindow)
        m_settingsWindow->setRoot(new W6AcctSettingsRoot(m_session, settingsRouter()));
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
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, this, [this] {
        m_launched = true;
        if (whenLaunched)
            whenLaunched();
    });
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
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>();
        if (m_session)
            m_mainWindow->setRoot(new W6AcctWindowRoot(m_session, defaultsForScenes()));
    }
    return m_mainWindow.get();
}

SettingsWindow *VuvodozuApp::settingsWindow()
{
    if (!m_settingsWindow) {
        // The Settings content navigates with a router of its own.
        settingsRouter();
        m_settingsWindow = std::make_unique<SettingsWindow>();
        if (m_session)
            m_settingsWindow->setRoot(new W6AcctSettingsRoot(m_session, settingsRouter()));
    }
    return m_settingsWindow.get();
}

CardWindow *VuvodozuApp::openCardWindow()
{
    return makeCardWindow(nullptr);
}

CardWindow *VuvodozuApp::openCardWindow(const CardRoute &route)
{
    return makeCardWindow(&route);
}

CardWindow *VuvodozuApp::makeCardWindow(const CardRoute *route)
{
    auto *window = new CardWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (m_session)
        window->setRoot(new W6AcctCardWindowRoot(m_session, route ? std::optional<CardRoute>(*route) : std::nullopt));
    return window;
}

void VuvodozuApp::setToolbarModuleRunning(bool running)
{
    QGuiApplication::setQuitOnLastWindowClosed(!running);
}

} // namespace vuvodozu
