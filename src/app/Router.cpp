#include "app/Router.h"

#include <QMetaObject>

namespace vuvodozu {

using namespace Qt::StringLiterals;

namespace {

bool showsSpace(Screen screen)
{
    return screen == Screen::projects || screen == Screen::workspace;
}

W4Highlight freshHighlight(const QString &kind, const QString &id)
{
    return W4Highlight{kind, id, QUuid::createUuid()};
}

// Stores a value and tells whether it changed, so a write of the same value
// stays silent.
template<typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

QString W4WindowSheet::id() const
{
    switch (m_kind) {
    case Kind::newTask:
        return u"newTask"_s;
    case Kind::newEvent:
        return u"newEvent"_s;
    case Kind::newPayment:
        return u"newPayment"_s;
    case Kind::newFolder:
        return u"newFolder"_s;
    case Kind::keyboardShortcuts:
        return u"keyboardShortcuts"_s;
    case Kind::folderInfo:
        return u"info:"_s + m_payload;
    case Kind::folderOverview:
        return u"overview:"_s + m_payload;
    case Kind::task:
        return u"task:"_s + m_payload;
    case Kind::payment:
        return u"payment:"_s + m_payload;
    }
    return {};
}

size_t qHash(const W4WindowSheet &sheet, size_t seed) noexcept
{
    const size_t position = ::qHash(static_cast<int>(sheet.kind()), seed);
    if (sheet.kind() < W4WindowSheet::Kind::folderInfo)
        return position;
    return ::qHash(sheet.payload(), position);
}

Router::Router(QObject *parent)
    : QObject(parent)
{}

Router::~Router() = default;

std::optional<QString> Router::space() const
{
    if (!showsSpace(m_screenStore))
        return std::nullopt;
    return m_spaceStore;
}

NavTarget Router::target() const
{
    return m_foldersOpen ? NavTarget::folders() : NavTarget::screen(m_screenStore);
}

NavPlace Router::currentPlace() const
{
    const auto detail = m_details.find(m_screenStore);
    return NavPlace{m_screenStore, space(),
                    detail == m_details.end() ? std::nullopt : std::optional<NavDetail>(detail->second)};
}

void Router::setScreen(Screen screen)
{
    if (assign(m_screenStore, screen))
        Q_EMIT screenStoreChanged();
    if (!showsSpace(screen) && m_spaceStore)
        setSpace(std::nullopt);
}

void Router::setSpace(const std::optional<QString> &marfoldID)
{
    if (assign(m_spaceStore, marfoldID))
        Q_EMIT spaceStoreChanged();
}

void Router::show(const NavTarget &target)
{
    const std::optional<Screen> screen = target.shownScreen();
    if (!screen) {
        setFoldersOpen(true);
        return;
    }
    if (*screen != m_screenStore)
        setScreen(*screen);
    setFoldersOpen(false);
}

void Router::showSpace(const std::optional<QString> &marfoldID, std::optional<Screen> screen)
{
    setSpace(marfoldID);
    if (!screen)
        return;
    setScreen(*screen);
    setFoldersOpen(false);
}

void Router::openWorkspace(const std::optional<QString> &marfoldID)
{
    if (!marfoldID) {
        showSpace(std::nullopt, Screen::tasks);
        return;
    }
    setSpace(marfoldID);
    show(NavTarget::screen(Screen::workspace));
    setWorkspaceHome(m_workspaceHome + 1);
}

void Router::highlightPerson(const QString &personID)
{
    setFoldersOpen(false);
    show(NavTarget::screen(Screen::workspace));
    setHighlight(freshHighlight(u"person"_s, personID));
}

void Router::showContacts(const std::optional<QString> &marfoldID)
{
    setFoldersOpen(false);
    setSpace(marfoldID);
    show(NavTarget::screen(Screen::workspace));
    setHighlight(freshHighlight(u"contacts"_s, marfoldID.value_or(QString())));
}

void Router::reveal(const QString &kind, const QString &itemID, Screen screen, const SpaceRequest &spaceRequest)
{
    if (kind == u"mail") {
        highlightPerson(u"thread:"_s + itemID);
        return;
    }
    if (kind == u"contact") {
        highlightPerson(itemID);
        return;
    }
    switch (spaceRequest.kind()) {
    case SpaceRequest::Kind::leave:
        break;
    case SpaceRequest::Kind::clear:
        setSpace(std::nullopt);
        break;
    case SpaceRequest::Kind::select:
        setSpace(spaceRequest.marfoldID());
        break;
    }
    setFoldersOpen(false);
    if (screen != m_screenStore)
        setScreen(screen);
    setHighlight(freshHighlight(kind, itemID));
}

void Router::showBanner(const QString &text, const QString &symbol)
{
    setBanner(W4Banner{text, symbol, QUuid::createUuid()});
}

void Router::setFoldersOpen(bool open)
{
    if (assign(m_foldersOpen, open))
        Q_EMIT foldersOpenChanged();
}

void Router::setHighlight(const std::optional<W4Highlight> &highlight)
{
    if (assign(m_highlight, highlight))
        Q_EMIT highlightChanged();
}

void Router::setSheet(const std::optional<W4WindowSheet> &sheet)
{
    if (assign(m_sheet, sheet))
        Q_EMIT sheetChanged();
}

void Router::setGlobalSearchActive(bool active)
{
    if (assign(m_globalSearchActive, active))
        Q_EMIT globalSearchActiveChanged();
}

void Router::setPendingThread(const std::optional<QString> &conversationID)
{
    if (assign(m_pendingThread, conversationID))
        Q_EMIT pendingThreadChanged();
}

void Router::setGlobalSearchQuery(const QString &query)
{
    if (assign(m_globalSearchQuery, query))
        Q_EMIT globalSearchQueryChanged();
}

void Router::setGlobalSearchSelection(const std::optional<QString> &resultID)
{
    if (assign(m_globalSearchSelection, resultID))
        Q_EMIT globalSearchSelectionChanged();
}

void Router::setContentToggle(std::optional<ShellContentToggle> toggle)
{
    // An action cannot be compared, so every write counts as a change.
    m_contentToggle = std::move(toggle);
    Q_EMIT contentToggleChanged();
}

void Router::setBanner(const std::optional<W4Banner> &banner)
{
    if (assign(m_banner, banner))
        Q_EMIT bannerChanged();
}

void Router::setDeletingFolder(const std::optional<QString> &marfoldID)
{
    if (assign(m_deletingFolder, marfoldID))
        Q_EMIT deletingFolderChanged();
}

void Router::setWorkspaceHome(int value)
{
    if (assign(m_workspaceHome, value))
        Q_EMIT workspaceHomeChanged();
}

void Router::setHistory(const NavHistory &history)
{
    if (assign(m_history, history))
        Q_EMIT historyChanged();
}

void Router::setDetails(const Details &details)
{
    if (assign(m_details, details))
        Q_EMIT detailsChanged();
}

void Router::setDetail(const std::optional<NavDetail> &detail, Screen screen)
{
    const auto old = m_details.find(screen);
    const bool hadOld = old != m_details.end();
    if (!hadOld && !detail)
        return;
    if (hadOld && detail && old->second.same(detail->value()))
        return;
    if (detail)
        m_details.insert_or_assign(screen, *detail);
    else
        m_details.erase(old);
    Q_EMIT detailsChanged();
}

void Router::noteStep(const NavPlace &before, const NavPlace &after)
{
    m_history.note(before, after);
    Q_EMIT historyChanged();
    if (m_settleScheduled)
        return;
    m_settleScheduled = true;
    // Queued with the router as context: a router destroyed before the turn
    // ends takes the queued settle with it.
    QMetaObject::invokeMethod(this, &Router::settle, Qt::QueuedConnection);
}

void Router::settle()
{
    m_settleScheduled = false;
    if (!m_history.pending)
        return;
    const NavStep step = std::move(*m_history.pending);
    m_history.pending.reset();
    m_history.record(step.from, step.to);
    Q_EMIT historyChanged();
}

void Router::goBack()
{
    travel(true);
}

void Router::goForward()
{
    travel(false);
}

void Router::travel(bool back)
{
    const NavPlace before = currentPlace();
    const NavHistory old = m_history;
    const std::optional<NavPlace> place =
        back ? m_history.goBack(before, m_placeValid) : m_history.goForward(before, m_placeValid);
    if (!(m_history == old))
        Q_EMIT historyChanged();
    if (!place)
        return;

    if (place->folder != space())
        setSpace(place->folder);
    setDetail(place->detail, place->screen);
    show(NavTarget::screen(place->screen));

    // Arriving where the window already was notes no change, so nothing
    // would clear the mark and it would swallow the next real step.
    if (currentPlace() == before && m_history.arriving) {
        m_history.arriving.reset();
        Q_EMIT historyChanged();
    }
}

NavHistoryRecorder::NavHistoryRecorder(Router *router)
    : QObject(router)
    , m_router(router)
    , m_last(router->currentPlace())
{
    connect(router, &Router::screenStoreChanged, this, &NavHistoryRecorder::placeMayHaveChanged);
    connect(router, &Router::spaceStoreChanged, this, &NavHistoryRecorder::placeMayHaveChanged);
    connect(router, &Router::detailsChanged, this, &NavHistoryRecorder::placeMayHaveChanged);
}

void NavHistoryRecorder::placeMayHaveChanged()
{
    NavPlace now = m_router->currentPlace();
    if (now == m_last)
        return;
    const NavPlace before = std::exchange(m_last, std::move(now));
    m_router->noteStep(before, m_last);
}

} // namespace vuvodozu
