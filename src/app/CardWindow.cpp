#include "app/CardWindow.h"

#include <QLabel>

namespace vuvodozu {

CardWindow::CardWindow(QWidget *parent)
    : RootedWindow(parent)
{
    setObjectName(QStringLiteral("card"));
    setWindowTitle(QStringLiteral("Card"));
    resize(kDefaultSize);
    centreOnScreen();

    auto *placeholder = new QLabel(QStringLiteral("The card you open will appear here."));
    placeholder->setAlignment(Qt::AlignCenter);
    setRoot(placeholder);
}

} // namespace vuvodozu
