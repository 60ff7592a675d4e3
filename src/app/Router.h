#pragma once

// The navigation state of one window: which screen shows, which folder
// (space) is selected, whether the folder list replaces the screen, the sheet,
// banner and one-shot highlight, the global search field, and the back and
// forward history. Views never change these on their own; they ask the
// window's router and redraw on its change signals. Nothing of it is saved.
//
// Every observed field notifies only when its value really changes (by its
// type's equality); `contentToggle` holds an action and notifies on every write.

#include "app/NavHistory.h"
#include "app/Screen.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>

namespace vuvodozu {

// A one-shot request to reveal and mark an item. Each request draws a fresh
// token, so asking twice for the same item notifies twice.
struct W4Highlight
{
    QString kind;
    QString id;
    QUuid token;

    friend bool operator==(const W4Highlight &, const W4Highlight &) = default;
};

struct W4Banner
{
    QString text;
    QString symbol;
    QUuid id;

    friend bool operator==(const W4Banner &, const W4Banner &) = default;
};

// The sheet a window presents.
class W4WindowSheet
{
public:
    enum class Kind { newTask, newEvent, newPayment, newFolder, keyboardShortcuts, folderInfo, folderOverview, task, payment };

    static W4WindowSheet newTask() { return W4WindowSheet(Kind::newTask); }
    static W4WindowSheet newEvent() { return W4WindowSheet(Kind::newEvent); }
    static W4WindowSheet newPayment() { return W4WindowSheet(Kind::newPayment); }
    static W4WindowSheet newFolder() { return W4WindowSheet(Kind::newFolder); }
    static W4WindowSheet keyboardShortcuts() { return W4WindowSheet(Kind::keyboardShortcuts); }
    static W4WindowSheet folderInfo(const QString &marfoldID) { return W4WindowSheet(Kind::folderInfo, marfoldID); }
    static W4WindowSheet folderOverview(const QString &marfoldID) { return W4WindowSheet(Kind::folderOverview, marfoldID); }
    static W4WindowSheet task(const QString &taskID) { return W4WindowSheet(Kind::task, taskID); }
    static W4WindowSheet payment(const QString &paymentID) { return W4WindowSheet(Kind::payment, paymentID); }

    Kind kind() const { return m_kind; }
    // The marfold, task or payment id; empty for the cases without one.
    const QString &payload() const { return m_payload; }
    // "newTask", ..., "info:{id}", "overview:{id}", "task:{id}", "payment:{id}".
    QString id() const;

    friend bool operator==(const W4WindowSheet &, const W4WindowSheet &) = default;

private:
    explicit W4WindowSheet(Kind kind, QString payload = {})
        : m_kind(kind)
        , m_payload(std::move(payload))
    {}

    Kind m_kind;
    QString m_payload;
};

size_t qHash(const W4WindowSheet &sheet, size_t seed = 0) noexcept;

// A compact flag and an action that the window shell publishes for the chrome.
struct ShellContentToggle
{
    bool compact = false;
    std::function<void()> action;
};

// What `Router::reveal` does with the selected space.
class SpaceRequest
{
public:
    enum class Kind { leave, clear, select };

    static SpaceRequest leave() { return SpaceRequest(Kind::leave); }
    static SpaceRequest clear() { return SpaceRequest(Kind::clear); }
    static SpaceRequest select(const QString &marfoldID) { return SpaceRequest(Kind::select, marfoldID); }

    Kind kind() const { return m_kind; }
    const QString &marfoldID() const { return m_marfoldID; }

private:
    explicit SpaceRequest(Kind kind, QString marfoldID = {})
        : m_kind(kind)
        , m_marfoldID(std::move(marfoldID))
    {}

    Kind m_kind;
    QString m_marfoldID;
};

class Router : public QObject
{
    Q_OBJECT

public:
    using PlaceTest = NavHistory::PlaceTest;
    using Details = std::map<Screen, NavDetail>;

    explicit Router(QObject *parent = nullptr);
    ~Router() override;

    Screen screenStore() const { return m_screenStore; }
    // The marfold as stored, whatever the screen.
    const std::optional<QString> &spaceStore() const { return m_spaceStore; }
    bool foldersOpen() const { return m_foldersOpen; }
    const std::optional<ShellContentToggle> &contentToggle() const { return m_contentToggle; }
    const std::optional<QString> &pendingThread() const { return m_pendingThread; }
    const std::optional<W4WindowSheet> &sheet() const { return m_sheet; }
    bool globalSearchActive() const { return m_globalSearchActive; }
    const QString &globalSearchQuery() const { return m_globalSearchQuery; }
    const std::optional<QString> &globalSearchSelection() const { return m_globalSearchSelection; }
    const std::optional<W4Highlight> &highlight() const { return m_highlight; }
    int workspaceHome() const { return m_workspaceHome; }
    const std::optional<W4Banner> &banner() const { return m_banner; }
    const NavHistory &history() const { return m_history; }
    const Details &details() const { return m_details; }
    const std::optional<QString> &deletingFolder() const { return m_deletingFolder; }
    bool settleScheduled() const { return m_settleScheduled; }

    // The selected marfold on the two screens that show one (projects and
    // workspace); none elsewhere.
    std::optional<QString> space() const;
    NavTarget target() const;
    NavPlace currentPlace() const;

    // Whether a place kept in the history can still be shown; null accepts every place.
    const PlaceTest &placeValid() const { return m_placeValid; }
    void setPlaceValid(PlaceTest test) { m_placeValid = std::move(test); }

    // Leaving projects and workspace clears the selected space; switching
    // between the two keeps it.
    void setScreen(Screen screen);
    void setSpace(const std::optional<QString> &marfoldID);
    // The folder list keeps the screen and space behind it; showing a screen closes it.
    void show(const NavTarget &target);
    void showSpace(const std::optional<QString> &marfoldID, std::optional<Screen> screen);
    // With an id, always sends the workspace back to the marfold's top level.
    void openWorkspace(const std::optional<QString> &marfoldID);
    // A person, or "thread:{conversation id}", on the workspace screen.
    void highlightPerson(const QString &personID);
    void showContacts(const std::optional<QString> &marfoldID);
    // Kinds "mail" and "contact" go to the person highlight and ignore the
    // screen and space request.
    void reveal(const QString &kind, const QString &itemID, Screen screen, const SpaceRequest &spaceRequest);
    void showBanner(const QString &text, const QString &symbol);

    void setFoldersOpen(bool open);
    void setHighlight(const std::optional<W4Highlight> &highlight);
    void setSheet(const std::optional<W4WindowSheet> &sheet);
    void setGlobalSearchActive(bool active);
    void setPendingThread(const std::optional<QString> &conversationID);
    void setGlobalSearchQuery(const QString &query);
    void setGlobalSearchSelection(const std::optional<QString> &resultID);
    void setContentToggle(std::optional<ShellContentToggle> toggle);
    void setBanner(const std::optional<W4Banner> &banner);
    void setDeletingFolder(const std::optional<QString> &marfoldID);
    void setWorkspaceHome(int value);
    void setHistory(const NavHistory &history);
    void setDetails(const Details &details);

    // Records the detail open on a screen; none removes it.
    void setDetail(const std::optional<NavDetail> &detail, Screen screen);
    // Reports a change of place. Changes within one turn of the main queue
    // are recorded as one step, from the first place to the last.
    void noteStep(const NavPlace &before, const NavPlace &after);
    void goBack();
    void goForward();

Q_SIGNALS:
    void screenStoreChanged();
    void spaceStoreChanged();
    void foldersOpenChanged();
    void contentToggleChanged();
    void pendingThreadChanged();
    void sheetChanged();
    void globalSearchActiveChanged();
    void globalSearchQueryChanged();
    void globalSearchSelectionChanged();
    void highlightChanged();
    void workspaceHomeChanged();
    void bannerChanged();
    void historyChanged();
    void detailsChanged();
    void deletingFolderChanged();

private:
    void settle();
    void travel(bool back);

    Screen m_screenStore = Screen::tasks;
    std::optional<QString> m_spaceStore;
    bool m_foldersOpen = false;
    std::optional<ShellContentToggle> m_contentToggle;
    std::optional<QString> m_pendingThread;
    std::optional<W4WindowSheet> m_sheet;
    bool m_globalSearchActive = false;
    QString m_globalSearchQuery;
    std::optional<QString> m_globalSearchSelection;
    std::optional<W4Highlight> m_highlight;
    int m_workspaceHome = 0;
    std::optional<W4Banner> m_banner;
    NavHistory m_history;
    Details m_details;
    PlaceTest m_placeValid;
    bool m_settleScheduled = false;
    std::optional<QString> m_deletingFolder;
};

// Watches a router's current place and reports every change to its history
// with `noteStep`, the one caller of it. Lives as long as the router or less.
class NavHistoryRecorder : public QObject
{
    Q_OBJECT

public:
    explicit NavHistoryRecorder(Router *router);

private:
    void placeMayHaveChanged();

    Router *m_router;
    NavPlace m_last;
};

} // namespace vuvodozu
