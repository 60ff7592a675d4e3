#pragma once

// The per-account roots of the program's windows. Each window's whole
// content is one root that shows the open account's data or, while no
// account's data can be shown, something that leads to it: the sign-in gate
// in the main window, a "Sign In First" placeholder in card and settings
// windows. The open content is built anew for every `generation` of the
// session, with fresh routers, so an account switch leaves nothing of the
// previous account reachable from any window.
//
// The choice of content is made by plain functions that tests call without
// a display; the root widgets only follow the session and the account's
// live services and rebuild when that choice changes.

#include "accounts/AccountSession.h"
#include "app/Screen.h"
#include "app/WorkspaceShellBack.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QVBoxLayout;

namespace vuvodozu {

class AccountState;
class Router;
class UserDefaults;
class W6AcctLive;

// The card a card window shows: a screen by its stored key, a folder, and
// the item of that folder when the card is one item.
struct CardRoute
{
    QString screen;
    std::optional<QString> folder;
    std::optional<CardRouteItem> item;

    // The workspace when the route names an item, else the named screen
    // (To Do when the key names none).
    Screen effectiveScreen() const;
    // The folder of the route's item, else the route's folder.
    std::optional<QString> space() const;

    friend bool operator==(const CardRoute &, const CardRoute &) = default;
};

enum class W6AcctRootShows { gate, placeholder, content };

// The open account's live services, when the session's runtime is one.
W6AcctLive *liveServicesOf(const W6AcctSession *session);

// Content only while the session is open over live services whose data
// could be read; the main window shows the gate otherwise, card and
// settings windows the placeholder (a card window also without a route).
W6AcctRootShows mainRootShows(W6AcctSession::Phase phase, const W6AcctLive *live);
W6AcctRootShows cardRootShows(W6AcctSession::Phase phase, const W6AcctLive *live, bool hasRoute);
W6AcctRootShows settingsRootShows(W6AcctSession::Phase phase, const W6AcctLive *live);

// What a window shows while it waits for the account.
struct W6AcctPlaceholder
{
    QString title;
    QString symbol;
    QString description;
    QSize size;
    bool exactSize = false; // else `size` is the least size

    static W6AcctPlaceholder forCard();
    static W6AcctPlaceholder forSettings();
};

// The main window's saved place, kept across launches in the defaults.
struct W6AcctSceneStorage
{
    static constexpr const char *kScreenKey = "w4.screen";
    static constexpr const char *kFolderKey = "w4.folder";

    // Both default to the empty text.
    static QString screen(const UserDefaults &defaults);
    static QString folder(const UserDefaults &defaults);
    // Puts a router where the saved place says; unknown screens are left alone.
    static void restore(Router &router, const UserDefaults &defaults);
    // Keeps the router's screen and folder in the defaults as they change.
    static void follow(Router &router, UserDefaults &defaults);
};

// The text of the open content until the views of the account come: the
// account's data folder and how many Spaces it holds.
QString openContentSummary(const QString &dataFolder, qsizetype spaces);

// A root that rebuilds its one child whenever what it should show changes.
class W6AcctRoot : public QWidget
{
    Q_OBJECT

public:
    W6AcctSession *session() const { return m_session; }
    // The shown content, and the router of open content (null otherwise).
    QWidget *content() const { return m_content; }
    Router *router() const { return m_router; }
    W6AcctRootShows shows() const { return m_shows; }
    // How many times the content was built.
    int builds() const { return m_builds; }

    // When the account slot of `state` changes, the session follows it.
    void followAccountSlot(AccountState *state);

Q_SIGNALS:
    void rebuilt();

protected:
    W6AcctRoot(W6AcctSession *session, QWidget *parent);

    virtual W6AcctRootShows decide(W6AcctSession::Phase phase, const W6AcctLive *live) const = 0;
    // The open content; sets `router` when it navigates.
    virtual QWidget *makeContent(W6AcctLive &live, Router *&router) = 0;
    virtual QWidget *makeWaiting(W6AcctLive *live) = 0;
    // Rebuilds when what the root should show changed; subclasses call it
    // once their own members are set.
    void rebuildIfNeeded();

private:
    struct Key
    {
        W6AcctRootShows shows = W6AcctRootShows::gate;
        std::uint64_t generation = 0;
        const W6AcctLive *live = nullptr;
        bool operator==(const Key &) const = default;
    };

    QPointer<W6AcctSession> m_session;
    QPointer<W6AcctLive> m_watched;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    Router *m_router = nullptr;
    W6AcctRootShows m_shows = W6AcctRootShows::gate;
    std::optional<Key> m_key;
    int m_builds = 0;
};

class W6AcctWindowRoot final : public W6AcctRoot
{
    Q_OBJECT

public:
    // `defaults` keeps the window's saved place; it must outlive the root.
    W6AcctWindowRoot(W6AcctSession *session, UserDefaults &defaults, QWidget *parent = nullptr);

protected:
    W6AcctRootShows decide(W6AcctSession::Phase phase, const W6AcctLive *live) const override;
    QWidget *makeContent(W6AcctLive &live, Router *&router) override;
    QWidget *makeWaiting(W6AcctLive *live) override;

private:
    UserDefaults &m_defaults;
};

class W6AcctCardWindowRoot final : public W6AcctRoot
{
    Q_OBJECT

public:
    W6AcctCardWindowRoot(W6AcctSession *session, std::optional<CardRoute> route, QWidget *parent = nullptr);

    const std::optional<CardRoute> &route() const { return m_route; }
    void setRoute(std::optional<CardRoute> route);

protected:
    W6AcctRootShows decide(W6AcctSession::Phase phase, const W6AcctLive *live) const override;
    QWidget *makeContent(W6AcctLive &live, Router *&router) override;
    QWidget *makeWaiting(W6AcctLive *live) override;

private:
    std::optional<CardRoute> m_route;
};

class W6AcctSettingsRoot final : public W6AcctRoot
{
    Q_OBJECT

public:
    // `router` is the settings window's own, made once by the application.
    W6AcctSettingsRoot(W6AcctSession *session, QObject *router, QWidget *parent = nullptr);

    QObject *settingsRouter() const { return m_settingsRouter; }

protected:
    W6AcctRootShows decide(W6AcctSession::Phase phase, const W6AcctLive *live) const override;
    QWidget *makeContent(W6AcctLive &live, Router *&router) override;
    QWidget *makeWaiting(W6AcctLive *live) override;

private:
    QPointer<QObject> m_settingsRouter;
};

} // namespace vuvodozu
