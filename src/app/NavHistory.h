#pragma once

// A window's back and forward history of places, like a browser's. A place is
// a screen, optionally a folder, optionally a detail selected inside it.

#include "app/Screen.h"

#include <QList>
#include <QString>

#include <any>
#include <functional>
#include <optional>
#include <concepts>

namespace vuvodozu {

// What is selected inside a screen: a value of any equality-comparable type,
// with an optional human name for the Back and Forward labels.
class NavDetail
{
public:
    template<typename T>
        requires std::equality_comparable<T>
    static NavDetail make(T value, std::optional<QString> title = std::nullopt)
    {
        NavDetail detail;
        detail.m_value = std::move(value);
        detail.m_title = std::move(title);
        detail.m_same = [](const std::any &own, const std::any &other) {
            const T *theirs = std::any_cast<T>(&other);
            return theirs && *std::any_cast<T>(&own) == *theirs;
        };
        return detail;
    }

    // The value when it is of type T, else none.
    template<typename T>
    std::optional<T> as() const
    {
        if (const T *value = std::any_cast<T>(&m_value))
            return *value;
        return std::nullopt;
    }

    const std::any &value() const { return m_value; }
    const std::optional<QString> &title() const { return m_title; }
    // True exactly when `other` is of this detail's own type and equal to its value.
    bool same(const std::any &other) const { return m_same && m_same(m_value, other); }

    // Titles are not compared.
    friend bool operator==(const NavDetail &left, const NavDetail &right) { return left.same(right.m_value); }

private:
    NavDetail() = default;

    std::any m_value;
    std::optional<QString> m_title;
    bool (*m_same)(const std::any &, const std::any &) = nullptr;
};

struct NavPlace
{
    Screen screen = Screen::tasks;
    std::optional<QString> folder;
    std::optional<NavDetail> detail;

    friend bool operator==(const NavPlace &, const NavPlace &) = default;
};

struct NavStep
{
    NavPlace from;
    NavPlace to;

    friend bool operator==(const NavStep &, const NavStep &) = default;
};

class NavHistory
{
public:
    static constexpr qsizetype kMaxBack = 50;

    using PlaceTest = std::function<bool(const NavPlace &)>;

    // Places to go back to and forward to; the last element is the nearest.
    QList<NavPlace> back;
    QList<NavPlace> forward;
    // Set when the history itself moved the window; the next recorded step is swallowed.
    std::optional<NavPlace> arriving;
    // A change not yet recorded; consecutive changes merge into it.
    std::optional<NavStep> pending;

    // Keeps the first origin of a burst of changes and the latest destination.
    void note(const NavPlace &from, const NavPlace &to);
    // Records a finished step: swallowed while arriving, nothing for a step
    // that ends where it began, never two equal neighbours on `back`, which
    // keeps the newest 50 places; empties `forward`.
    void record(const NavPlace &from, const NavPlace &to);
    // A copy with the pending step recorded.
    NavHistory committed() const;

    bool canGoBack() const;
    bool canGoForward() const;
    std::optional<NavPlace> backPlace() const;
    std::optional<NavPlace> forwardPlace() const;

    // Commits the pending step, then takes places off the end of `back`,
    // discarding those `isValid` rejects and those equal to `current`; the
    // first one left is returned and marked as arriving, and `current` goes
    // onto `forward`. None when nothing usable is left (the discarded places
    // stay gone). A null test accepts every place.
    std::optional<NavPlace> goBack(const NavPlace &current, const PlaceTest &isValid);
    // The same in the other direction.
    std::optional<NavPlace> goForward(const NavPlace &current, const PlaceTest &isValid);

    friend bool operator==(const NavHistory &, const NavHistory &) = default;

private:
    void commitPending();
    std::optional<NavPlace> move(QList<NavPlace> &from, QList<NavPlace> &to, const NavPlace &current,
                                 const PlaceTest &isValid);
};

enum class NavHistoryCommand { back, forward };

QString rawValue(NavHistoryCommand command);
// "Back", or "Back to {title}" with a title; likewise "Forward".
QString label(NavHistoryCommand command, const std::optional<QString> &title);
// The label followed by the shortcut: "Back to Inbox (⌘[)".
QString help(NavHistoryCommand command, const std::optional<QString> &title);
// "Nothing to go back to" / "Nothing to go forward to".
QString unavailableText(NavHistoryCommand command);

} // namespace vuvodozu
