#include "app/AccountRoots.h"

#include "accounts/AccountLive.h"
#include "accounts/AccountState.h"
#include "app/AccountGate.h"
#include "app/Router.h"
#include "platform/UserDefaults.h"
#include "store/Store.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace vuvodozu {
namespace {

using Phase = W6AcctSession::Phase;

bool liveIsOpen(Phase phase, const W6AcctLive *live)
{
    return phase == Phase::open && live && live->state() == W6AcctLive::State::live && live->store();
}

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QWidget *placeholderWidget(const W6AcctPlaceholder &placeholder)
{
    auto *widget = new QWidget;
    widget->setObjectName(QStringLiteral("signInFirst"));
    auto *column = new QVBoxLayout(widget);
    column->addStretch();
    // The platform's person symbol; the desktop theme's avatar stands in for it.
    const QIcon symbol = QIcon::fromTheme(QStringLiteral("avatar-default"));
    if (!symbol.isNull()) {
        auto *icon = new QLabel(widget);
        icon->setPixmap(symbol.pixmap(48, 48));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
    }
    auto *title = centredLabel(placeholder.title, widget);
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    title->setFont(font);
    column->addWidget(title);
    auto *description = centredLabel(placeholder.description, widget);
    description->setObjectName(QStringLiteral("description"));
    description->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(description);
    column->addStretch();
    if (placeholder.exactSize)
        widget->setFixedSize(placeholder.size);
    else
        widget->setMinimumSize(placeholder.size);
    return widget;
}

// The open content until the account's views come: where the data lives.
QWidget *summaryWidget(const W6AcctLive &live, const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    auto *column = new QVBoxLayout(widget);
    auto *label = centredLabel(openContentSummary(live.dataFolder(), live.store()->vuvodozu().size()), widget);
    label->setObjectName(QStringLiteral("summary"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    return widget;
}

} // namespace

Screen CardRoute::effectiveScreen() const
{
    if (item)
        return Screen::workspace;
    return screenFromStoredKey(screen).value_or(Screen::tasks);
}

std::optional<QString> CardRoute::space() const
{
    if (item)
        return item->marfoldId;
    return folder;
}

W6AcctLive *liveServicesOf(const W6AcctSession *session)
{
    return session ? dynamic_cast<W6AcctLive *>(session->runtime()) : nullptr;
}

W6AcctRootShows mainRootShows(Phase phase, const W6AcctLive *live)
{
    return liveIsOpen(phase, live) ? W6AcctRootShows::content : W6AcctRootShows::gate;
}

W6AcctRootShows cardRootShows(Phase phase, const W6AcctLive *live, bool hasRoute)
{
    return liveIsOpen(phase, live) && hasRoute ? W6AcctRootShows::content : W6AcctRootShows::placeholder;
}

W6AcctRootShows settingsRootShows(Phase phase, const W6AcctLive *live)
{
    return liveIsOpen(phase, live) ? W6AcctRootShows::content : W6AcctRootShows::placeholder;
}

W6AcctPlaceholder W6AcctPlaceholder::forCard()
{
    return {QStringLiteral("Sign In First"), QStringLiteral("person.crop.circle"),
            QStringLiteral("This window opens after you sign in to Vuvodozu in the main window."), QSize(420, 260),
            false};
}

W6AcctPlaceholder W6AcctPlaceholder::forSettings()
{
    return {QStringLiteral("Sign In First"), QStringLiteral("person.crop.circle"),
            QStringLiteral("Settings open after you sign in to Vuvodozu in the main window."), QSize(420, 260), true};
}

QString W6AcctSceneStorage::screen(const UserDefaults &defaults)
{
    return defaults.stringValue(QLatin1String(kScreenKey)).value_or(QString());
}

QString W6AcctSceneStorage::folder(const UserDefaults &defaults)
{
    return defaults.stringValue(QLatin1String(kFolderKey)).value_or(QString());
}

void W6AcctSceneStorage::restore(Router &router, const UserDefaults &defaults)
{
    if (const auto saved = screenFromRaw(screen(defaults)))
        router.setScreen(*saved);
    const QString savedFolder = folder(defaults);
    if (!savedFolder.isEmpty())
        router.setSpace(savedFolder);
}

void W6AcctSceneStorage::follow(Router &router, UserDefaults &defaults)
{
    QObject::connect(&router, &Router::screenStoreChanged, &router, [&router, &defaults] {
        defaults.setValue(QLatin1String(kScreenKey), rawValue(router.screenStore()));
    });
    QObject::connect(&router, &Router::spaceStoreChanged, &router, [&router, &defaults] {
        defaults.setValue(QLatin1String(kFolderKey), router.spaceStore().value_or(QString()));
    });
}

QString openContentSummary(const QString &dataFolder, qsizetype spaces)
{
    const QString count = spaces == 1 ? QStringLiteral("1 Space") : QString::number(spaces) + QStringLiteral(" Spaces");
    return QStringLiteral("Your data is in %1.\n%2").arg(QDir::toNativeSeparators(dataFolder), count);
}

W6AcctRoot::W6AcctRoot(W6AcctSession *session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (m_session) {
        connect(m_session, &W6AcctSession::phaseChanged, this, &W6AcctRoot::rebuildIfNeeded);
        connect(m_session, &W6AcctSession::generationChanged, this, &W6AcctRoot::rebuildIfNeeded);
    }
}

void W6AcctRoot::followAccountSlot(AccountState *state)
{
    if (!state)
        return;
    connect(state, &AccountState::currentSlotChanged, this, [session = m_session] {
        // Let the change settle before the session acts on it.
        QTimer::singleShot(0, session, [session] {
            if (session)
                session->followCurrentAccount();
        });
    });
}

void W6AcctRoot::rebuildIfNeeded()
{
    W6AcctLive *live = liveServicesOf(m_session);
    if (live != m_watched) {
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        m_watched = live;
        if (live)
            connect(live, &W6AcctLive::stateChanged, this, &W6AcctRoot::rebuildIfNeeded);
    }
    const Phase phase = m_session ? m_session->phase() : Phase::locked;
    const Key key{decide(phase, live), m_session ? m_session->generation() : 0, live};
    if (m_key == key)
        return;
    m_key = key;
    m_shows = key.shows;

    if (m_content) {
        // A root may be rebuilt from a signal its old content sent.
        m_content->hide();
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_router = nullptr;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (key.shows == W6AcctRootShows::content) {
        Router *router = nullptr;
        m_content = makeContent(*live, router);
        m_router = router;
    } else {
        m_content = makeWaiting(live);
    }
    m_layout->addWidget(m_content);
    // Shown now rather than on the next turn of the event loop.
    if (isVisible())
        m_content->show();
    // A content of one exact size (the settings placeholder) gives the window that size.
    if (m_content->minimumSize() == m_content->maximumSize())
        setFixedSize(m_content->minimumSize());
    ++m_builds;
    Q_EMIT rebuilt();
}

W6AcctWindowRoot::W6AcctWindowRoot(W6AcctSession *session, UserDefaults &defaults, QWidget *parent)
    : W6AcctRoot(session, parent)
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("mainRoot"));
    rebuildIfNeeded();
}

W6AcctRootShows W6AcctWindowRoot::decide(Phase phase, const W6AcctLive *live) const
{
    return mainRootShows(phase, live);
}

QWidget *W6AcctWindowRoot::makeContent(W6AcctLive &live, Router *&router)
{
    QWidget *content = summaryWidget(live, QStringLiteral("mainContent"));
    router = new Router(content);
    new NavHistoryRecorder(router);
    W6AcctSceneStorage::restore(*router, m_defaults);
    W6AcctSceneStorage::follow(*router, m_defaults);
    return content;
}

QWidget *W6AcctWindowRoot::makeWaiting(W6AcctLive *live)
{
    return new W6AcctGateView(session(), live);
}

W6AcctCardWindowRoot::W6AcctCardWindowRoot(W6AcctSession *session, std::optional<CardRoute> route, QWidget *parent)
    : W6AcctRoot(session, parent)
    , m_route(std::move(route))
{
    setObjectName(QStringLiteral("cardRoot"));
    rebuildIfNeeded();
}

void W6AcctCardWindowRoot::setRoute(std::optional<CardRoute> route)
{
    const bool had = m_route.has_value();
    m_route = std::move(route);
    if (had != m_route.has_value())
        rebuildIfNeeded();
}

W6AcctRootShows W6AcctCardWindowRoot::decide(Phase phase, const W6AcctLive *live) const
{
    return cardRootShows(phase, live, m_route.has_value());
}

QWidget *W6AcctCardWindowRoot::makeContent(W6AcctLive &live, Router *&router)
{
    QWidget *content = summaryWidget(live, QStringLiteral("cardContent"));
    router = new Router(content);
    router->setScreen(m_route->effectiveScreen());
    router->setSpace(m_route->space());
    return content;
}

QWidget *W6AcctCardWindowRoot::makeWaiting(W6AcctLive *)
{
    return placeholderWidget(W6AcctPlaceholder::forCard());
}

W6AcctSettingsRoot::W6AcctSettingsRoot(W6AcctSession *session, QObject *router, QWidget *parent)
    : W6AcctRoot(session, parent)
    , m_settingsRouter(router)
{
    setObjectName(QStringLiteral("settingsRoot"));
    rebuildIfNeeded();
}

W6AcctRootShows W6AcctSettingsRoot::decide(Phase phase, const W6AcctLive *live) const
{
    return settingsRootShows(phase, live);
}

QWidget *W6AcctSettingsRoot::makeContent(W6AcctLive &live, Router *&)
{
    // The settings navigate with the window's own router, kept across accounts.
    return summaryWidget(live, QStringLiteral("settingsContent"));
}

QWidget *W6AcctSettingsRoot::makeWaiting(W6AcctLive *)
{
    return placeholderWidget(W6AcctPlaceholder::forSettings());
}

} // namespace vuvodozu
