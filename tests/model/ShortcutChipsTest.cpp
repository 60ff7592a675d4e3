#include "model/ShortcutChips.h"

#include "model/ToolbarShortcuts.h"
#include "store/Store.h"
#include "support/StoreSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vuvodozu {

void PrintTo(const W7TbShortcuts::Chip &chip, std::ostream *os)
{
    *os << "{label: " << chip.label.value_or(u"-"_s).toStdString()
        << ", warning: " << chip.warning.value_or(u"-"_s).toStdString()
        << ", restorable: " << chip.restorable.value_or(u"-"_s).toStdString() << "}";
}

namespace {

const QString kDefaultSummon = u"ctrl+alt+cmd+space"_s;

QJsonObject vantrel(const char *json)
{
    return QJsonObject{{u"vantrel"_s, test::parseObject(json)}};
}

TEST(ShortcutChipsTest, defaultsAndWhatClearingStores)
{
    const std::vector<std::tuple<QString, std::optional<QString>, std::optional<QString>>> rows{
        {u"summon"_s, kDefaultSummon, u""_s},
        {u"remember"_s, u"ctrl+alt+cmd+r"_s, u""_s},
        {u"ask"_s, u"ctrl+alt+cmd+a"_s, u""_s},
        {u"guide"_s, u"ctrl+alt+cmd+g"_s, u""_s},
        {u"correct"_s, std::nullopt, std::nullopt},
        {u"Ask"_s, std::nullopt, std::nullopt},
    };
    for (const auto &[tool, fallback, cleared] : rows) {
        SCOPED_TRACE(tool.toStdString());
        EXPECT_EQ(W7TbShortcuts::defaultShortcut(tool), fallback);
        EXPECT_EQ(W7TbShortcuts::clearedValue(tool), cleared);
    }
}

struct ChipRow
{
    const char *name;
    const char *vantrel;
    QString tool;
    QSet<QString> refused;
    bool report;
    W7TbShortcuts::Chip chip;
};

TEST(ShortcutChipsTest, chipOfOneTool)
{
    using Chip = W7TbShortcuts::Chip;
    const QString shared = u"Same as Ask — only one of them works."_s;
    const std::vector<ChipRow> rows{
        {"summon never stored", "{}", u"summon"_s, {}, false, Chip{u"⌃⌥⌘Space"_s, {}, {}}},
        {"summon cleared", R"({"summon": ""})", u"summon"_s, {}, false, Chip{{}, {}, kDefaultSummon}},
        {"summon stored as the old default", R"({"summon": "ALT+Space"})", u"summon"_s, {}, false,
         Chip{u"⌃⌥⌘Space"_s, {}, {}}},
        {"a tool on its default", "{}", u"remember"_s, {}, false, Chip{u"⌃⌥⌘R"_s, {}, {}}},
        {"a tool with its own shortcut", R"({"shortcuts": {"remember": "ctrl+alt+cmd+k"}})", u"remember"_s, {}, false,
         Chip{u"⌃⌥⌘K"_s, {}, u"ctrl+alt+cmd+r"_s}},
        {"a cleared default", R"({"shortcuts": {"guide": ""}})", u"guide"_s, {}, false,
         Chip{{}, {}, u"ctrl+alt+cmd+g"_s}},
        {"a tool without a default cleared", R"({"shortcuts": {"correct": ""}})", u"correct"_s, {}, false, Chip{}},
        {"a tool the catalogue lacks", R"({"shortcuts": {"mystery": "ctrl+alt+cmd+m"}})", u"mystery"_s, {}, false,
         Chip{}},
        {"two tools share a shortcut", R"({"shortcuts": {"correct": "cmd+alt+ctrl+A"}})", u"correct"_s, {}, false,
         Chip{u"⌃⌥⌘A"_s, shared, {}}},
        {"the other of the two", R"({"shortcuts": {"correct": "ctrl+alt+cmd+a"}})", u"ask"_s, {}, false,
         Chip{u"⌃⌥⌘A"_s, u"Same as Correct — only one of them works."_s, {}}},
        {"the summon shortcut shared", R"({"summon": "ctrl+alt+cmd+r"})", u"remember"_s, {}, false,
         Chip{u"⌃⌥⌘R"_s, u"Same as Show Toolbar — only one of them works."_s, {}}},
        {"a tool the user named", R"({"shortcuts": {"correct": "ctrl+alt+cmd+a"},
                                      "toolStyle": {"correct": {"label": "\tFix it "}}})",
         u"ask"_s, {}, false, Chip{u"⌃⌥⌘A"_s, u"Same as Fix it — only one of them works."_s, {}}},
        {"a refusal reported wins over a clash", R"({"shortcuts": {"correct": "ctrl+alt+cmd+a"}})", u"ask"_s,
         {u"ask"_s}, true, Chip{u"⌃⌥⌘A"_s, u"In use by another app — pick another shortcut."_s, {}}},
        {"a refusal not reported", R"({"shortcuts": {"correct": "ctrl+alt+cmd+a"}})", u"ask"_s, {u"ask"_s}, false,
         Chip{u"⌃⌥⌘A"_s, u"Same as Correct — only one of them works."_s, {}}},
        {"a system shortcut", R"({"shortcuts": {"rewrite": "cmd+q"}})", u"rewrite"_s, {}, false,
         Chip{u"⌘Q"_s, u"⌘Q is Quit in every app — the toolbar would take it over everywhere."_s, {}}},
        {"no warning without a shortcut", R"({"summon": ""})", u"summon"_s, {u"summon"_s}, true,
         Chip{{}, {}, kDefaultSummon}},
    };
    for (const ChipRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(W7TbShortcuts::chip(row.tool, vantrel(row.vantrel), row.refused, row.report), row.chip);
    }
}

TEST(ShortcutChipsTest, conflictNamesFollowTheGivenOrder)
{
    const QJsonObject settings = vantrel(R"({"toolStyle": {"ask": {"label": "  "}, "guide": {"label": "Walk"}}})");
    EXPECT_EQ(W7TbShortcuts::conflictNames({u"summon"_s, u"guide"_s, u"ask"_s, u"liveTranscript"_s, u"own-tool"_s},
                                           settings),
              u"Show Toolbar, Walk, Ask, Live Transcript, own-tool"_s);
}

struct RecordingRow
{
    const char *name;
    W7TbRecording start;
    int keyCode;
    QSet<QString> modifiers;
    std::optional<QString> characters;
    W7TbRecording::Outcome outcome;
    W7TbRecording end;
};

TEST(ShortcutChipsTest, recordingOneKeyPress)
{
    using Kind = W7TbRecording::Outcome::Kind;
    const QSet<QString> all3{u"ctrl"_s, u"alt"_s, u"cmd"_s};
    const W7TbRecording listening{true, {}, {}};
    const W7TbRecording noted{true, u"old problem"_s, u"old note"_s};
    const QString letters = u"The toolbar can use letters, digits and Space."_s;
    const QString single = u"Add ⌘, ⌥, ⌃ or ⇧ — a single key would fire while you type."_s;
    const std::vector<RecordingRow> rows{
        {"not listening", W7TbRecording{false, {}, u"kept"_s}, 15, all3, u"r"_s, {}, W7TbRecording{false, {}, u"kept"_s}},
        {"delete clears", noted, 51, {}, std::nullopt, {Kind::cleared, {}}, W7TbRecording{}},
        {"forward delete clears", noted, 117, {}, std::nullopt, {Kind::cleared, {}}, W7TbRecording{}},
        {"escape keeps the note", noted, 53, {}, std::nullopt, {}, W7TbRecording{false, {}, u"old note"_s}},
        {"a key outside the table", noted, 122, all3, std::nullopt, {}, W7TbRecording{true, letters, u"old note"_s}},
        {"no modifier", listening, 15, {u"fn"_s}, u"r"_s, {}, W7TbRecording{true, single, {}}},
        {"a system shortcut", listening, 12, {u"cmd"_s}, u"q"_s, {},
         W7TbRecording{true, u"⌘Q is Quit in every app — the toolbar would take it over everywhere."_s, {}}},
        {"saved in the fixed order", noted, 40, {u"cmd"_s, u"shift"_s, u"ctrl"_s}, u"k"_s,
         {Kind::shortcut, u"ctrl+shift+cmd+k"_s}, W7TbRecording{}},
        {"another layout's letter", listening, 6, all3, u"Y"_s, {Kind::shortcut, u"ctrl+alt+cmd+z"_s},
         W7TbRecording{false, {}, u"Saved as ⌃⌥⌘Z — keys count by their place on a US keyboard."_s}},
        {"the same letter in capitals", listening, 6, all3, u"Z"_s, {Kind::shortcut, u"ctrl+alt+cmd+z"_s},
         W7TbRecording{}},
        {"characters unknown", noted, 29, all3, std::nullopt, {Kind::shortcut, u"ctrl+alt+cmd+0"_s}, W7TbRecording{}},
        {"space never gets a note", noted, 49, all3, u" "_s, {Kind::shortcut, u"ctrl+alt+cmd+space"_s},
         W7TbRecording{}},
    };
    for (const RecordingRow &row : rows) {
        SCOPED_TRACE(row.name);
        W7TbRecording recording = row.start;
        const W7TbRecording::Outcome outcome = recording.handle(row.keyCode, row.modifiers, row.characters);
        EXPECT_EQ(outcome.kind, row.outcome.kind);
        EXPECT_EQ(outcome.shortcut, row.outcome.shortcut);
        EXPECT_EQ(recording.listening, row.end.listening);
        EXPECT_EQ(recording.problem, row.end.problem);
        EXPECT_EQ(recording.note, row.end.note);
    }
}

TEST(ShortcutChipsTest, showingAndHidingTheToolbarIsOneSetting)
{
    QTemporaryDir dir;
    auto store = test::openStoreOn(dir.filePath(u"acct/state.json"_s), test::documentWithData({}));
    setToolbarVisible(*store, false);
    EXPECT_EQ(store->setting({u"vantrel"_s, u"hidden"_s}), std::optional(QJsonValue(true)));
    setToolbarVisible(*store, true);
    EXPECT_EQ(store->setting({u"vantrel"_s, u"hidden"_s}), std::optional(QJsonValue(false)));
}

} // namespace
} // namespace vuvodozu
