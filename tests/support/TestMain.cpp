#include <QCoreApplication>

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    // Every test sees the same zone, one with daylight saving, whatever the machine says.
    qputenv("TZ", "Europe/Prague");
    tzset();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
