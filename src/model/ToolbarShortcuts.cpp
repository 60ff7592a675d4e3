#include "model/ToolbarShortcuts.h"

#include <QJsonValue>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace vuvodozu {

namespace {

const QStringList kModifierOrder{u"ctrl"_s, u"alt"_s, u"shift"_s, u"cmd"_s};

const QHash<QString, int> &keyCodes()
{
    static const QHash<QString, int> codes{
        {u"a"_s, 0},  {u"s"_s, 1},  {u"d"_s, 2},  {u"f"_s, 3},  {u"h"_s, 4},  {u"g"_s, 5},      {u"z"_s, 6},
        {u"x"_s, 7},  {u"c"_s, 8},  {u"v"_s, 9},  {u"b"_s, 11}, {u"q"_s, 12}, {u"w"_s, 13},     {u"e"_s, 14},
        {u"r"_s, 15}, {u"y"_s, 16}, {u"t"_s, 17}, {u"1"_s, 18}, {u"2"_s, 19}, {u"3"_s, 20},     {u"4"_s, 21},
        {u"6"_s, 22}, {u"5"_s, 23}, {u"9"_s, 25}, {u"7"_s, 26}, {u"8"_s, 28}, {u"0"_s, 29},     {u"o"_s, 31},
        {u"u"_s, 32}, {u"i"_s, 34}, {u"p"_s, 35}, {u"l"_s, 37}, {u"j"_s, 38}, {u"k"_s, 40},     {u"n"_s, 45},
        {u"m"_s, 46}, {u"space"_s, 49}};
    return codes;
}

const QHash<QString, QString> &commandKeyActions()
{
    static const QHash<QString, QString> actions{
        {u"a"_s, u"Select All"_s}, {u"b"_s, u"Bold"_s},     {u"c"_s, u"Copy"_s},
        {u"e"_s, u"Use Selection for Find"_s},              {u"f"_s, u"Find"_s},
        {u"g"_s, u"Find Next"_s},  {u"h"_s, u"Hide"_s},     {u"i"_s, u"Italic"_s},
        {u"m"_s, u"Minimize"_s},   {u"n"_s, u"New"_s},      {u"o"_s, u"Open"_s},
        {u"p"_s, u"Print"_s},      {u"q"_s, u"Quit"_s},     {u"s"_s, u"Save"_s},
        {u"t"_s, u"Show Fonts or New Tab"_s},               {u"u"_s, u"Underline"_s},
        {u"v"_s, u"Paste"_s},      {u"w"_s, u"Close"_s},    {u"x"_s, u"Cut"_s},
        {u"z"_s, u"Undo"_s}};
    return actions;
}

const QHash<QString, QString> &shiftCommandKeyActions()
{
    static const QHash<QString, QString> actions{
        {u"a"_s, u"Show Apps"_s},          {u"c"_s, u"Show Colors"_s},
        {u"d"_s, u"Desktop in Finder"_s},  {u"e"_s, u"Use Selection for Replace"_s},
        {u"f"_s, u"Recents in Finder"_s},  {u"g"_s, u"Find Previous and Go to Folder"_s},
        {u"h"_s, u"Home in Finder"_s},     {u"n"_s, u"New Folder"_s},
        {u"o"_s, u"Documents in Finder"_s}, {u"p"_s, u"Page Setup"_s},
        {u"q"_s, u"Log Out"_s},            {u"s"_s, u"Save As or Duplicate"_s},
        {u"t"_s, u"Reopen Closed Tab"_s},  {u"u"_s, u"Utilities in Finder"_s},
        {u"v"_s, u"Paste and Match Style"_s}, {u"w"_s, u"Close Window"_s},
        {u"z"_s, u"Redo"_s},               {u"3"_s, u"Screenshot"_s},
        {u"4"_s, u"Screenshot of an Area"_s}, {u"5"_s, u"Screenshot and Recording"_s},
        {u"6"_s, u"Touch Bar Screenshot"_s}};
    return actions;
}

const QHash<QString, QString> &legacyToolShortcuts()
{
    static const QHash<QString, QString> legacy{
        {u"remember"_s, u"shift+cmd+s"_s}, {u"ask"_s, u"shift+cmd+e"_s}, {u"guide"_s, u"shift+cmd+g"_s}};
    return legacy;
}

QSet<QString> mods(std::initializer_list<const char16_t *> words)
{
    QSet<QString> set;
    for (const char16_t *word : words)
        set.insert(QString::fromUtf16(word));
    return set;
}

QString orderedText(const QString &key, const QSet<QString> &modifiers)
{
    QStringList words;
    for (const QString &word : kModifierOrder) {
        if (modifiers.contains(word))
            words.append(word);
    }
    words.append(key);
    return words.join(u'+');
}

QJsonObject vantrelOf(const QJsonObject &settings)
{
    return settings.value(u"vantrel"_s).toObject();
}

} // namespace

const QList<VantrelTool> &VantrelTool::all()
{
    static const QList<VantrelTool> tools{
        {u"correct"_s, u"Correct"_s, u"Spelling and grammar, without changing your voice."_s, u"checkmark.circle"_s, true, {}},
        {u"rewrite"_s, u"Rewrite"_s, u"The same thing, said better."_s, u"wand.and.stars"_s, true, {}},
        {u"shorten"_s, u"Shorten"_s, u"Say it in fewer words."_s, u"text.append"_s, true, {}},
        {u"expand"_s, u"Expand"_s, u"Say more, where it is too terse."_s, u"text.badge.plus"_s, true, {}},
        {u"tone"_s, u"Tone"_s, u"Professional, friendly, casual, formal, direct."_s, u"person.wave.2"_s, true, {}},
        {u"simplify"_s, u"Simplify"_s, u"Plainer words, shorter sentences."_s, u"text.alignleft"_s, true, {}},
        {u"formalize"_s, u"Formalize"_s, u"Turn it into something you can send to an office."_s, u"doc.text"_s, true, {}},
        {u"finish"_s, u"Finish"_s, u"Continue from where you stopped."_s, u"text.cursor"_s, true, {}},
        {u"format"_s, u"Format"_s, u"Headings, lists, paragraphs."_s, u"list.bullet"_s, true, {}},
        {u"ask"_s, u"Ask"_s, u"A question about what is in front of you."_s, u"questionmark"_s, true, u"ask"_s},
        {u"summarize"_s, u"Summarize"_s, u"The short version."_s, u"text.line.first.and.arrowtriangle.forward"_s, true, {}},
        {u"explain"_s, u"Explain"_s, u"The same thing in simpler language."_s, u"lightbulb"_s, true, {}},
        {u"translate"_s, u"Translate"_s, u"Into a language you read."_s, u"character.bubble"_s, true, {}},
        {u"reply"_s, u"Reply"_s, u"A draft answer, using what Vuvodozu already knows."_s, u"arrowshape.turn.up.left"_s, true, {}},
        {u"extract"_s, u"Extract"_s, u"Dates, deadlines, people, prices, documents, tasks."_s, u"sparkle.magnifyingglass"_s, true, {}},
        {u"text"_s, u"Text"_s, u"The words in a picture. Read by the system, no model needed."_s, u"text.viewfinder"_s, false, {}},
        {u"analyze"_s, u"Analyze"_s, u"What the picture actually shows. Needs your own API key (Claude, OpenAI or Gemini)."_s, u"eye"_s, true, {}},
        {u"analyzeUi"_s, u"Analyze UI"_s, u"Type, spacing, hierarchy, colour, patterns. Needs your own API key (Claude, OpenAI or Gemini)."_s, u"square.grid.3x3.topleft.filled"_s, true, {}},
        {u"transcript"_s, u"Transcript"_s, u"What was said, searchable."_s, u"text.quote"_s, true, {}},
        {u"note"_s, u"Note"_s, u"A note tied to this moment."_s, u"square.and.pencil"_s, false, {}},
        {u"draw"_s, u"Draw"_s, u"Pause and draw over the frame."_s, u"scribble"_s, false, {}},
        {u"clip"_s, u"Clip"_s, u"Keep a stretch of it."_s, u"scissors"_s, false, {}},
        {u"transcribe"_s, u"Transcribe"_s, u"Write down what is being said."_s, u"waveform"_s, true, {}},
        {u"liveTranscript"_s, u"Live Transcript"_s, u"Who said what in a call or a room, with a summary. Transcribed on this Mac."_s, u"waveform.badge.mic"_s, false, {}},
        {u"dictate"_s, u"Dictate"_s, u"Speak, and the text goes where the cursor is. Transcribed on this Mac."_s, u"mic"_s, false, {}},
        {u"notes"_s, u"Notes"_s, u"Keep the thread of the meeting."_s, u"note.text"_s, true, {}},
        {u"actions"_s, u"Action items"_s, u"Who agreed to do what."_s, u"checklist"_s, true, {}},
        {u"organize"_s, u"Organize"_s, u"A suggested order for what you picked."_s, u"folder.badge.gearshape"_s, true, {}},
        {u"rename"_s, u"Rename"_s, u"Names that say what is inside."_s, u"character.cursor.ibeam"_s, true, {}},
        {u"move"_s, u"Move"_s, u"Put it where it belongs."_s, u"arrow.right.doc.on.clipboard"_s, true, {}},
        {u"prepare"_s, u"Prepare"_s, u"What you already have for this meeting."_s, u"calendar.badge.clock"_s, true, {}},
        {u"related"_s, u"Related"_s, u"Things in Vuvodozu that touch this."_s, u"link"_s, true, {}},
        {u"addInfo"_s, u"Add info"_s, u"Attach something to the event."_s, u"plus.circle"_s, false, {}},
        {u"reschedule"_s, u"Reschedule"_s, u"Move it, and tell the others."_s, u"clock.arrow.circlepath"_s, true, {}},
        {u"save"_s, u"Save"_s, u"Keep it, with the source. Vuvodozu suggests where."_s, u"tray.and.arrow.down"_s, false, u"remember"_s},
        {u"annotate"_s, u"Annotate"_s, u"Highlight, arrows, notes — kept with the original."_s, u"highlighter"_s, false, {}},
        {u"connections"_s, u"Connections"_s, u"What this is related to."_s, u"point.3.connected.trianglepath.dotted"_s, true, {}},
        {u"remember"_s, u"Remember"_s, u"Keep what is on screen."_s, u"bookmark"_s, false, u"remember"_s},
        {u"guide"_s, u"Guide"_s, u"Walk through it step by step."_s, u"figure.walk"_s, true, u"guide"_s},
    };
    return tools;
}

std::optional<VantrelTool> VantrelTool::withID(const QString &id)
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> map;
        for (qsizetype i = 0; i < all().size(); ++i)
            map.insert(all().at(i).id, i);
        return map;
    }();
    const auto found = index.constFind(id);
    if (found == index.cend())
        return std::nullopt;
    return all().at(*found);
}

std::optional<ParsedShortcut> toolbarShortcutParse(const QString &text)
{
    const QStringList pieces = text.toLower().split(u'+', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || !keyCodes().contains(pieces.last()))
        return std::nullopt;
    ParsedShortcut parsed{pieces.last(), {}};
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (kModifierOrder.contains(pieces.at(i)))
            parsed.modifiers.insert(pieces.at(i));
    }
    if (parsed.modifiers.isEmpty())
        return std::nullopt;
    return parsed;
}

QString toolbarShortcutDisplay(const QString &text)
{
    const auto parsed = toolbarShortcutParse(text);
    if (!parsed)
        return text;
    static const std::array<std::pair<const char16_t *, const char16_t *>, 4> signs{
        {{u"ctrl", u"⌃"}, {u"alt", u"⌥"}, {u"shift", u"⇧"}, {u"cmd", u"⌘"}}};
    QString shown;
    for (const auto &[word, sign] : signs) {
        if (parsed->modifiers.contains(QString::fromUtf16(word)))
            shown += QString::fromUtf16(sign);
    }
    return shown + (parsed->key == u"space" ? u"Space"_s : parsed->key.toUpper());
}

std::optional<QString> toolbarShortcutProblem(const QString &key, const QSet<QString> &modifiers)
{
    const QString shown = toolbarShortcutDisplay(orderedText(key, modifiers));
    const auto is = [&modifiers](std::initializer_list<const char16_t *> words) { return modifiers == mods(words); };

    if (key == u"space") {
        if (is({u"cmd"}))
            return shown + u" opens Spotlight."_s;
        if (is({u"alt", u"cmd"}))
            return shown + u" opens a Finder search window."_s;
        if (is({u"ctrl"}) || is({u"ctrl", u"alt"}))
            return shown + u" switches the input source."_s;
        if (is({u"ctrl", u"cmd"}))
            return shown + u" opens Emoji & Symbols."_s;
        if (is({u"alt"}) || is({u"alt", u"shift"}) || is({u"shift"}))
            return shown + u" types a character (⌥Space is a non-breaking space)."_s;
    }
    if (modifiers.contains(u"cmd"_s) || modifiers.contains(u"ctrl"_s)) {
        if (is({u"cmd"})) {
            if (const auto action = commandKeyActions().constFind(key); action != commandKeyActions().cend())
                return shown + u" is "_s + *action + u" in every app — the toolbar would take it over everywhere."_s;
            return u"⌘ with one key belongs to the app in front — add ⌃ or ⌥ as well."_s;
        }
        if (is({u"shift", u"cmd"})) {
            if (const auto action = shiftCommandKeyActions().constFind(key); action != shiftCommandKeyActions().cend())
                return shown + u" is "_s + *action + u" in macOS — the toolbar would take it over everywhere."_s;
        }
        if (is({u"ctrl", u"cmd"}) && key == u"q")
            return shown + u" locks the screen."_s;
        if (is({u"ctrl", u"cmd"}) && key == u"f")
            return shown + u" enters full screen."_s;
        if (is({u"alt", u"cmd"}) && key == u"d")
            return shown + u" shows or hides the Dock."_s;
        if (is({u"alt", u"cmd"}) && key == u"h")
            return shown + u" hides the other apps."_s;
        if (is({u"alt", u"cmd"}) && key == u"m")
            return shown + u" minimizes all windows."_s;
        if (is({u"alt", u"cmd"}) && key == u"w")
            return shown + u" closes all windows."_s;
        return std::nullopt;
    }
    if (modifiers.contains(u"alt"_s))
        return shown + u" types a special character — add ⌘ or ⌃."_s;
    return shown + u" types a capital letter — add ⌘, ⌥ or ⌃."_s;
}

std::optional<QString> toolbarKeyName(int keyCode)
{
    for (auto it = keyCodes().cbegin(); it != keyCodes().cend(); ++it) {
        if (it.value() == keyCode)
            return it.key();
    }
    return std::nullopt;
}

ToolbarShortcutCapture toolbarShortcutText(int keyCode, const QSet<QString> &modifiers)
{
    using Kind = ToolbarShortcutCapture::Kind;
    const auto key = toolbarKeyName(keyCode);
    if (!key)
        return {Kind::unsupportedKey, {}};
    QSet<QString> held;
    for (const QString &word : kModifierOrder) {
        if (modifiers.contains(word))
            held.insert(word);
    }
    if (held.isEmpty())
        return {Kind::noModifier, {}};
    if (auto problem = toolbarShortcutProblem(*key, held))
        return {Kind::refused, *problem};
    return {Kind::shortcut, orderedText(*key, held)};
}

std::optional<QString> toolbarSummonShortcut(const QJsonObject &settings)
{
    const QJsonValue summon = vantrelOf(settings).value(u"summon"_s);
    if (!summon.isString())
        return kDefaultSummonShortcut;
    const QString text = summon.toString();
    if (text.isEmpty())
        return std::nullopt;
    if (text.toLower() == u"alt+space")
        return kDefaultSummonShortcut;
    return text;
}

std::optional<QString> toolbarDefaultToolShortcut(const QString &toolId)
{
    static const QHash<QString, QString> defaults{
        {u"remember"_s, u"ctrl+alt+cmd+r"_s}, {u"ask"_s, u"ctrl+alt+cmd+a"_s}, {u"guide"_s, u"ctrl+alt+cmd+g"_s}};
    const auto found = defaults.constFind(toolId);
    if (found == defaults.cend())
        return std::nullopt;
    return *found;
}

QHash<QString, QString> toolbarToolShortcuts(const QJsonObject &settings)
{
    QHash<QString, QString> shortcuts;
    for (const QString &id : {u"remember"_s, u"ask"_s, u"guide"_s})
        shortcuts.insert(id, *toolbarDefaultToolShortcut(id));
    const QJsonObject stored = vantrelOf(settings).value(u"shortcuts"_s).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it.value().isString() || !VantrelTool::withID(it.key()))
            continue;
        const QString text = it.value().toString();
        if (text.isEmpty()) {
            shortcuts.remove(it.key());
            continue;
        }
        const auto legacy = legacyToolShortcuts().constFind(it.key());
        if (legacy != legacyToolShortcuts().cend() && *legacy == text.toLower())
            shortcuts.insert(it.key(), *toolbarDefaultToolShortcut(it.key()));
        else
            shortcuts.insert(it.key(), text);
    }
    return shortcuts;
}

QStringList toolbarShortcutConflicts(const QString &toolId, const QJsonObject &settings)
{
    QHash<QString, QString> all = toolbarToolShortcuts(settings);
    if (const auto summon = toolbarSummonShortcut(settings))
        all.insert(u"summon"_s, *summon);
    const auto own = all.constFind(toolId);
    if (own == all.cend())
        return {};
    const auto parsed = toolbarShortcutParse(*own);
    if (!parsed)
        return {};
    QStringList clashes;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key() != toolId && toolbarShortcutParse(it.value()) == parsed)
            clashes.append(it.key());
    }
    std::sort(clashes.begin(), clashes.end());
    return clashes;
}

} // namespace vuvodozu
