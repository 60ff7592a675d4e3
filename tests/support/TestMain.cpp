#ifdef VUVODOZU_GUI_TESTS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char **argv)
{
    // Every test sees the same zone, one with daylight saving, whatever the machine says.
    qputenv("TZ", "Europe/Prague");
    tzset();
#ifdef VUVODOZU_GUI_TESTS
    // Windows are built offscreen; a test can grab one to a picture.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
