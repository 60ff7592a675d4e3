#pragma once

// The shortcut chips of the toolbar editor and the recorder behind them. The
// shortcuts live in settings "vantrel": "summon" for the shortcut that shows
// the toolbar and "shortcuts" (tool id to text) for the tools; "" stored
// means the user cleared a default, an absent key means the default. The
// tool id "summon" stands for the summon shortcut.

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vuvodozu {

class Store;

namespace W7TbShortcuts {

// What the editor shows for one tool.
struct Chip
{
    std::optional<QString> label;      // the shortcut as shown; none without one
    std::optional<QString> warning;    // why it may not work
    std::optional<QString> restorable; // the default a reset would put back

    friend bool operator==(const Chip &, const Chip &) = default;
};

// "ctrl+alt+cmd+space" for "summon", the tool's default, or nothing.
std::optional<QString> defaultShortcut(const QString &toolId);
// What clearing stores: "" where a default exists (so it stays cleared),
// nothing (remove the key) for the others.
std::optional<QString> clearedValue(const QString &toolId);
// `refused` holds the tools the system would not register; those warn only
// while `reportRefusals` is set.
Chip chip(const QString &toolId, const QJsonObject &settings, const QSet<QString> &refused, bool reportRefusals);
// The tools' names joined by ", ": "Show Toolbar" for "summon", the user's own
// name, the catalogue's label, else the id.
QString conflictNames(const QStringList &toolIds, const QJsonObject &settings);

} // namespace W7TbShortcuts

// One recording in the editor.
struct W7TbRecording
{
    bool listening = false;
    std::optional<QString> problem; // why the last key press was not taken
    std::optional<QString> note;    // a remark on the shortcut just saved

    struct Outcome
    {
        enum class Kind { ignored, cleared, shortcut };
        Kind kind = Kind::ignored;
        QString shortcut; // for `shortcut`

        friend bool operator==(const Outcome &, const Outcome &) = default;
    };

    // One key press: Delete clears, Escape stops, anything else is made into
    // a shortcut or refused with `problem` set while listening goes on.
    // `characters` is what the key types without modifiers, when known.
    Outcome handle(int keyCode, const QSet<QString> &modifiers, const std::optional<QString> &characters);

    friend bool operator==(const W7TbRecording &, const W7TbRecording &) = default;
};

// Settings "vantrel" "hidden" = !visible.
void setToolbarVisible(Store &store, bool visible);

} // namespace vuvodozu
