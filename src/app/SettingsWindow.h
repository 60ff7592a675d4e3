#pragma once

#include "app/RootedWindow.h"

namespace vuvodozu {

// The program's settings, one window per process.
class SettingsWindow : public RootedWindow
{
    Q_OBJECT

public:
    explicit SettingsWindow(QWidget *parent = nullptr);
};

} // namespace vuvodozu
