#pragma once

#include "app/RootedWindow.h"

namespace vuvodozu {

// The main window: "Vuvodozu", 1180 by 780 when first shown, never smaller
// than 544 by 480, in the middle of the screen.
class MainWindow : public RootedWindow
{
    Q_OBJECT

public:
    static constexpr QSize kDefaultSize{1180, 780};
    static constexpr QSize kMinimumSize{544, 480};

    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace vuvodozu
