#include "app/NavHistory.h"

namespace vuvodozu {

using namespace Qt::StringLiterals;

void NavHistory::note(const NavPlace &from, const NavPlace &to)
{
    if (pending) {
        pending->to = to;
        return;
    }
    pending = NavStep{from, to};
}

void NavHistory::record(const NavPlace &from, const NavPlace &to)
{
    // The window arriving where a back or forward move sent it is not a new step.
    if (arriving) {
        arriving.reset();
        return;
    }
    if (from == to)
        return;
    if (back.isEmpty() || back.last() != from)
        back.append(from);
    if (back.size() > kMaxBack)
        back.remove(0, back.size() - kMaxBack);
    forward.clear();
}

void NavHistory::commitPending()
{
    if (!pending)
        return;
    const NavStep step = std::move(*pending);
    pending.reset();
    record(step.from, step.to);
}

NavHistory NavHistory::committed() const
{
    NavHistory copy = *this;
    copy.commitPending();
    return copy;
}

bool NavHistory::canGoBack() const
{
    return !committed().back.isEmpty();
}

bool NavHistory::canGoForward() const
{
    return !committed().forward.isEmpty();
}

std::optional<NavPlace> NavHistory::backPlace() const
{
    const NavHistory copy = committed();
    if (copy.back.isEmpty())
        return std::nullopt;
    return copy.back.last();
}

std::optional<NavPlace> NavHistory::forwardPlace() const
{
    const NavHistory copy = committed();
    if (copy.forward.isEmpty())
        return std::nullopt;
    return copy.forward.last();
}

std::optional<NavPlace> NavHistory::move(QList<NavPlace> &from, QList<NavPlace> &to, const NavPlace &current,
                                         const PlaceTest &isValid)
{
    commitPending();
    while (!from.isEmpty()) {
        NavPlace place = from.takeLast();
        if ((isValid && !isValid(place)) || place == current)
            continue;
        to.append(current);
        arriving = place;
        return place;
    }
    return std::nullopt;
}

std::optional<NavPlace> NavHistory::goBack(const NavPlace &current, const PlaceTest &isValid)
{
    return move(back, forward, current, isValid);
}

std::optional<NavPlace> NavHistory::goForward(const NavPlace &current, const PlaceTest &isValid)
{
    return move(forward, back, current, isValid);
}

QString rawValue(NavHistoryCommand command)
{
    switch (command) {
    case NavHistoryCommand::back:
        return u"back"_s;
    case NavHistoryCommand::forward:
        return u"forward"_s;
    }
    return u"back"_s;
}

QString label(NavHistoryCommand command, const std::optional<QString> &title)
{
    const bool back = command == NavHistoryCommand::back;
    if (!title)
        return back ? u"Back"_s : u"Forward"_s;
    return (back ? u"Back to "_s : u"Forward to "_s) + *title;
}

QString help(NavHistoryCommand command, const std::optional<QString> &title)
{
    const QString shortcut = command == NavHistoryCommand::back ? u"⌘["_s : u"⌘]"_s;
    return label(command, title) + u" ("_s + shortcut + u')';
}

QString unavailableText(NavHistoryCommand command)
{
    switch (command) {
    case NavHistoryCommand::back:
        return u"Nothing to go back to"_s;
    case NavHistoryCommand::forward:
        return u"Nothing to go forward to"_s;
    }
    return u"Nothing to go back to"_s;
}

} // namespace vuvodozu
