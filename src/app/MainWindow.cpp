#include "app/MainWindow.h"

#include <QLabel>

namespace vuvodozu {

MainWindow::MainWindow(QWidget *parent)
    : RootedWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Vuvodozu"));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);
    centreOnScreen();

    // Until the account's content is rooted here.
    auto *placeholder = new QLabel(QStringLiteral("Your folders, tasks and calendar will appear here."));
    placeholder->setAlignment(Qt::AlignCenter);
    setRoot(placeholder);
}

} // namespace vuvodozu
