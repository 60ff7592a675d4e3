#pragma once

// The toolbar's tool catalogue and its keyboard shortcuts as texts such as
// "ctrl+alt+cmd+space": reading them, showing them (⌃⌥⌘Space), making one
// from a key press, refusing combinations the system or every app already
// uses, and finding tools that share one.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

struct VantrelTool
{
    QString id;
    QString label;
    QString note;
    QString symbol;
    bool needsModel = false;
    std::optional<QString> mode; // "ask", "remember" or "guide"

    static const QList<VantrelTool> &all();
    // Exact, case-sensitive.
    static std::optional<VantrelTool> withID(const QString &id);

    friend bool operator==(const VantrelTool &, const VantrelTool &) = default;
};

inline const QString kDefaultSummonShortcut = QStringLiteral("ctrl+alt+cmd+space");

struct ParsedShortcut
{
    QString key;
    QSet<QString> modifiers;

    friend bool operator==(const ParsedShortcut &, const ParsedShortcut &) = default;
};

// Any order and letter case; nothing without a known key last or without a modifier.
std::optional<ParsedShortcut> toolbarShortcutParse(const QString &text);
// ⌃⌥⇧⌘ then "Space" or the upper-cased key; an unreadable text unchanged.
QString toolbarShortcutDisplay(const QString &text);
// The sentence when the combination belongs to the system or every app.
std::optional<QString> toolbarShortcutProblem(const QString &key, const QSet<QString> &modifiers);

// A key press made into a shortcut, or why not.
struct ToolbarShortcutCapture
{
    enum class Kind { shortcut, refused, unsupportedKey, noModifier };
    Kind kind = Kind::unsupportedKey;
    QString text; // the shortcut, or the refusal sentence

    friend bool operator==(const ToolbarShortcutCapture &, const ToolbarShortcutCapture &) = default;
};
// Key codes are those of the US (ANSI) layout; letters, digits and space only.
ToolbarShortcutCapture toolbarShortcutText(int keyCode, const QSet<QString> &modifiers);
// The key name at a US key code ("a", "7", "space"), or nothing.
std::optional<QString> toolbarKeyName(int keyCode);

// From the settings object: the summon shortcut ("" stored: none; absent or
// "alt+space": the default) and each tool's shortcut (defaults, then stored
// texts of known tools; "" removes one).
std::optional<QString> toolbarSummonShortcut(const QJsonObject &settings);
QHash<QString, QString> toolbarToolShortcuts(const QJsonObject &settings);
// The default shortcut of "remember", "ask" and "guide".
std::optional<QString> toolbarDefaultToolShortcut(const QString &toolId);
// The other ids ("summon" included) whose shortcut is the same key and
// modifiers, sorted.
QStringList toolbarShortcutConflicts(const QString &toolId, const QJsonObject &settings);

} // namespace vuvodozu
