#include "accounts/RecoveryKey.h"
#include "accounts/VaultTestKeyring.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace vuvodozu {
namespace {

TEST(RecoveryKey, writesThirteenGroupsOfCrockfordBase32)
{
    struct Row
    {
        const char *name;
        QByteArray key;
        QString text;
    };
    const std::vector<Row> rows = {
        {"zeros", QByteArray(32, '\0'), QStringList(13, u"0000"_s).join(u'-')},
        // 256 one bits: 51 full characters and one from the last bit padded with zeros.
        {"ones", QByteArray(32, '\xff'), (QStringList(12, u"ZZZZ"_s) << u"ZZZG"_s).join(u'-')},
        {"countingUp", test::testKey(1),
         u"0410-6105-0R3G-G28A-1C60-T3GF-208H-44RM-2MB1-E60S-38DH-R78Y-3WG0"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recoveryKeyText(row.key), row.text);
        EXPECT_EQ(row.text.size(), 64);
        EXPECT_EQ(keyFromRecoveryText(row.text), row.key);
    }
}

TEST(RecoveryKey, readsWhatAPersonMightTypeAndRefusesTheRest)
{
    const QByteArray key = test::testKey(1);
    const QString text = recoveryKeyText(key);
    QString compact = text;
    compact.remove(u'-');
    struct Row
    {
        const char *name;
        QString typed;
        std::optional<QByteArray> key;
    };
    const std::vector<Row> rows = {
        {"asWritten", text, key},
        {"lowerCase", text.toLower(), key},
        {"noHyphens", compact, key},
        {"spacesAndLineBreaks", u"  "_s + text.left(20) + u"\n"_s + text.mid(20).replace(u'-', u' ') + u"\t"_s, key},
        {"letterOForZero", QString(text).replace(u'0', u'O'), key},
        {"lowerLetterOForZero", QString(text).replace(u'0', u'o'), key},
        {"letterIForOne", QString(text).replace(u'1', u'I'), key},
        {"letterLForOne", QString(text).replace(u'1', u'l'), key},
        {"letterU", u"U"_s + compact.mid(1), std::nullopt},
        {"punctuation", compact.left(51) + u"!"_s, std::nullopt},
        {"51Characters", compact.left(51), std::nullopt},
        {"53Characters", compact + u"0"_s, std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keyFromRecoveryText(row.typed), row.key);
    }
}

} // namespace
} // namespace vuvodozu
