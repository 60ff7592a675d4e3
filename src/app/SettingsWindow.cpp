#include "app/SettingsWindow.h"

#include <QLabel>

namespace vuvodozu {

SettingsWindow::SettingsWindow(QWidget *parent)
    : RootedWindow(parent)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));

    auto *placeholder = new QLabel(QStringLiteral("Settings will appear here."));
    placeholder->setAlignment(Qt::AlignCenter);
    setRoot(placeholder);
}

} // namespace vuvodozu
