#pragma once

// The application object: runs the start-up sequence once, in a fixed
// order, before any window exists, and keeps the program's windows.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace vuvodozu {

class CardWindow;
class MainWindow;
class SettingsWindow;
class UserDefaults;
class W6AcctSession;
struct CardRoute;

inline constexpr const char *kApplicationVersion = "0.1.0";

class VuvodozuApp : public QObject
{
    Q_OBJECT

public:
    // The steps of start-up in the order they run. Each may be replaced
    // before `start()`; an empty step is skipped.
    struct StartupSteps
    {
        std::function<void()> createDelegate;
        // Only the program itself takes over the earlier product's preferences and data.
        std::function<void()> adoptEarlierPreferences;
        std::function<void()> moveEarlierDataFolder;
        std::function<void()> installMemoryURLCache;
        // The toolbar module's way to the vault and the keyring.
        std::function<void()> installDockHooks;
        // Returns at once; the sweep runs on a background thread.
        std::function<void()> sweepTemporaryFolders;
        std::function<void()> applyAppearance;
        std::function<void()> buildSession;
        std::function<void()> openData;
    };

    explicit VuvodozuApp(QObject *parent = nullptr);
    ~VuvodozuApp() override;

    // The program's own steps that need no application object; the
    // constructor adds building the account session and opening its data.
    static StartupSteps defaultSteps();

    StartupSteps steps;
    // Builds the Settings window's router (a Router); asked at most once.
    std::function<QObject *()> settingsRouterFactory;
    // Runs once the event loop has taken over after `start()`: the update
    // service and the version check-in (which sends nothing without consent
    // and an address).
    std::function<void()> whenLaunched;
    // The suite that keeps the main window's saved place; the standard one when null.
    UserDefaults *sceneDefaults = nullptr;

    // Runs the steps in order; later calls do nothing.
    void start();
    bool hasStarted() const { return m_started; }
    bool hasFinishedLaunching() const { return m_launched; }

    // The account session, once the session step has built it.
    W6AcctSession *session() const;
    // Builds the program's account session, whose openings make the live
    // services of the account, and roots every window in it.
    void buildSession();
    // Opens the data: the session's launch check (the local account here).
    void openData();

    // The Settings window's router, built on first use and kept; null when
    // there is no factory.
    QObject *settingsRouter();

    // The windows are made on first use.
    MainWindow *mainWindow();
    SettingsWindow *settingsWindow();
    // A new card window each time; it is deleted when closed.
    CardWindow *openCardWindow();
    CardWindow *openCardWindow(const CardRoute &route);

    // Linux has no application that lives on without windows unless the
    // toolbar is there to bring one back: closing the last window quits
    // except while the toolbar module runs.
    static void setToolbarModuleRunning(bool running);

private:
    void rootWindows();
    CardWindow *makeCardWindow(const CardRoute *route);
    UserDefaults &defaultsForScenes() const;

    bool m_started = false;
    bool m_launched = false;
    QPointer<W6AcctSession> m_session;
    bool m_routerBuilt = false;
    QPointer<QObject> m_settingsRouter;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};

} // namespace vuvodozu
