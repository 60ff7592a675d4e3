#include "model/ShortcutChips.h"

#include "model/ToolbarShortcuts.h"
#include "store/Store.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QString kSummon = u"summon"_s;

constexpr int kDeleteKey = 51;
constexpr int kForwardDeleteKey = 117;
constexpr int kEscapeKey = 53;

QJsonObject vantrelOf(const QJsonObject &settings)
{
    return settings.value(u"vantrel"_s).toObject();
}

std::optional<QString> currentShortcut(const QString &toolId, const QJsonObject &settings)
{
    if (toolId == kSummon)
        return toolbarSummonShortcut(settings);
    const QHash<QString, QString> tools = toolbarToolShortcuts(settings);
    const auto found = tools.constFind(toolId);
    if (found == tools.cend())
        return std::nullopt;
    return *found;
}

bool storedExplicitly(const QString &toolId, const QJsonObject &settings)
{
    const QJsonObject vantrel = vantrelOf(settings);
    if (toolId == kSummon)
        return vantrel.value(kSummon).isString();
    const QJsonValue shortcuts = vantrel.value(u"shortcuts"_s);
    return shortcuts.isObject() && shortcuts.toObject().value(toolId).isString();
}

// The user's own name for a tool: its style's "label", trimmed of spaces and tabs.
std::optional<QString> ownToolName(const QString &toolId, const QJsonObject &settings)
{
    const QJsonValue label = vantrelOf(settings).value(u"toolStyle"_s).toObject().value(toolId).toObject().value(u"label"_s);
    if (!label.isString())
        return std::nullopt;
    QString text = label.toString();
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> W7TbShortcuts::defaultShortcut(const QString &toolId)
{
    if (toolId == kSummon)
        return kDefaultSummonShortcut;
    return toolbarDefaultToolShortcut(toolId);
}

std::optional<QString> W7TbShortcuts::clearedValue(const QString &toolId)
{
    if (defaultShortcut(toolId))
        return QString(u""_s);
    return std::nullopt;
}

W7TbShortcuts::Chip W7TbShortcuts::chip(const QString &toolId, const QJsonObject &settings,
                                        const QSet<QString> &refused, bool reportRefusals)
{
    Chip chip;
    const auto current = currentShortcut(toolId, settings);
    if (current)
        chip.label = toolbarShortcutDisplay(*current);

    const auto fallback = defaultShortcut(toolId);
    if (fallback && storedExplicitly(toolId, settings) && current != fallback)
        chip.restorable = fallback;

    if (!current)
        return chip;
    if (reportRefusals && refused.contains(toolId)) {
        chip.warning = u"In use by another app — pick another shortcut."_s;
        return chip;
    }
    if (const QStringList others = toolbarShortcutConflicts(toolId, settings); !others.isEmpty()) {
        chip.warning = u"Same as "_s + conflictNames(others, settings) + u" — only one of them works."_s;
        return chip;
    }
    if (const auto parsed = toolbarShortcutParse(*current))
        chip.warning = toolbarShortcutProblem(parsed->key, parsed->modifiers);
    return chip;
}

QString W7TbShortcuts::conflictNames(const QStringList &toolIds, const QJsonObject &settings)
{
    QStringList names;
    for (const QString &id : toolIds) {
        if (id == kSummon) {
            names.append(u"Show Toolbar"_s);
        } else if (const auto own = ownToolName(id, settings)) {
            names.append(*own);
        } else if (const auto tool = VantrelTool::withID(id)) {
            names.append(tool->label);
        } else {
            names.append(id);
        }
    }
    return names.join(u", "_s);
}

W7TbRecording::Outcome W7TbRecording::handle(int keyCode, const QSet<QString> &modifiers,
                                             const std::optional<QString> &characters)
{
    using Kind = Outcome::Kind;
    if (!listening)
        return {};
    if (keyCode == kDeleteKey || keyCode == kForwardDeleteKey) {
        listening = false;
        problem.reset();
        note.reset();
        return {Kind::cleared, {}};
    }
    if (keyCode == kEscapeKey) {
        listening = false;
        problem.reset();
        return {};
    }

    const ToolbarShortcutCapture capture = toolbarShortcutText(keyCode, modifiers);
    switch (capture.kind) {
    case ToolbarShortcutCapture::Kind::unsupportedKey:
        problem = u"The toolbar can use letters, digits and Space."_s;
        return {};
    case ToolbarShortcutCapture::Kind::noModifier:
        problem = u"Add ⌘, ⌥, ⌃ or ⇧ — a single key would fire while you type."_s;
        return {};
    case ToolbarShortcutCapture::Kind::refused:
        problem = capture.text;
        return {};
    case ToolbarShortcutCapture::Kind::shortcut:
        break;
    }

    listening = false;
    problem.reset();
    const QString key = toolbarKeyName(keyCode).value_or(QString());
    // Another layout may put another letter at this place; the shortcut
    // follows the place, so say which key it really is.
    if (key != u"space" && characters && characters->toLower() != key)
        note = u"Saved as "_s + toolbarShortcutDisplay(capture.text) + u" — keys count by their place on a US keyboard."_s;
    else
        note.reset();
    return {Kind::shortcut, capture.text};
}

void setToolbarVisible(Store &store, bool visible)
{
    store.setSetting({u"vantrel"_s, u"hidden"_s}, QJsonValue(!visible));
}

} // namespace vuvodozu
