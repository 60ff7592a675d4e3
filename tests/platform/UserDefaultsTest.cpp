#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vuvodozu;

// Typed reads must survive a restart, when the ini file hands values back as text.
TEST(UserDefaults, TypedValuesSurviveAReopen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("suite.ini"));
    {
        UserDefaults suite(path);
        suite.setValue(QStringLiteral("a.flag"), true);
        suite.setValue(QStringLiteral("a.count"), 42);
        suite.setValue(QStringLiteral("a.ratio"), 0.5);
        suite.setValue(QStringLiteral("a.name"), QStringLiteral("dark"));
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("a.flag")), true);
    EXPECT_EQ(reopened.integerValue(QStringLiteral("a.count")), 42);
    EXPECT_EQ(reopened.doubleValue(QStringLiteral("a.ratio")), 0.5);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("a.name")), QStringLiteral("dark"));
    EXPECT_FALSE(reopened.boolValue(QStringLiteral("a.name")).has_value());
    EXPECT_FALSE(reopened.contains(QStringLiteral("missing")));
}

TEST(UserDefaults, InMemorySuiteKeepsTypesAndForgetsRemovedKeys)
{
    auto suite = UserDefaults::inMemory();
    suite->setValue(QStringLiteral("k"), 7);
    EXPECT_EQ(suite->integerValue(QStringLiteral("k")), 7);
    EXPECT_FALSE(suite->boolValue(QStringLiteral("k")).has_value());
    suite->remove(QStringLiteral("k"));
    EXPECT_FALSE(suite->value(QStringLiteral("k")).isValid());
}
