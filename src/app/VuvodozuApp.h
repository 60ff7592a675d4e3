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

    // The program's own steps (the appearance, session and data steps do
    // nothing until they are wired).
    static StartupSteps defaultSteps();

    StartupSteps steps;
    // Builds the Settings window's router; asked at most once.
    std::function<QObject *()> settingsRouterFactory;

    // Runs the steps in order; later calls do nothing.
    void start();
    bool hasStarted() const { return m_started; }

    // The Settings window's router, built on first use and kept; null when
    // there is no factory.
    QObject *settingsRouter();

    // The windows are made on first use.
    MainWindow *mainWindow();
    SettingsWindow *settingsWindow();
    // A new card window each time; it is deleted when closed.
    CardWindow *openCardWindow();

    // Linux has no application that lives on without windows unless the
    // toolbar is there to bring one back: closing the last window quits
    // except while the toolbar module runs.
    static void setToolbarModuleRunning(bool running);

private:
    bool m_started = false;
    bool m_routerBuilt = false;
    QPointer<QObject> m_settingsRouter;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};

} // namespace vuvodozu
