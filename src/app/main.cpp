#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vuvodozu"));
    QApplication::setOrganizationDomain(QStringLiteral("ozrinvosgrave.cz"));

    // The start-up sequence opens the account and its windows; until it
    // exists the program shows its empty main window.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vuvodozu"));
    window.setMinimumSize(544, 480);
    window.resize(1180, 780);
    window.show();
    return QApplication::exec();
}
