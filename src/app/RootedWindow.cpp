#include "app/RootedWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace vuvodozu {

RootedWindow::RootedWindow(QWidget *parent)
    : QMainWindow(parent)
{
}

void RootedWindow::setRoot(QWidget *root)
{
    // QMainWindow hides the earlier central widget and deletes it later.
    setCentralWidget(root);
}

QWidget *RootedWindow::root() const
{
    return centralWidget();
}

void RootedWindow::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), free);
    // A window larger than the screen keeps its top-left corner (and title) on it.
    placed.moveTopLeft(QPoint(std::max(placed.left(), free.left()), std::max(placed.top(), free.top())));
    setGeometry(placed);
}

} // namespace vuvodozu
