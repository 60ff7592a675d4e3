#include "app/MainWindow.h"
#include "app/VuvodozuApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vuvodozu"));
    QApplication::setOrganizationDomain(QStringLiteral("ozrinvosgrave.cz"));
    QApplication::setApplicationVersion(QString::fromLatin1(vuvodozu::kApplicationVersion));

    vuvodozu::VuvodozuApp application;
    application.start();
    application.mainWindow()->show();
    return QApplication::exec();
}
