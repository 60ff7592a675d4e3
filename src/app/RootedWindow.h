#pragma once

// A top-level window whose whole content is one root widget. Switching
// accounts replaces the root of every window, so the content is built anew
// for the account that is open.

#include <QMainWindow>

namespace vuvodozu {

class RootedWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit RootedWindow(QWidget *parent = nullptr);

    // Takes ownership of `root` and shows it as the content. The earlier
    // root is hidden at once and deleted once control is back in the event
    // loop, so a root may ask to be replaced from its own signal handler.
    // Null leaves the window empty.
    void setRoot(QWidget *root);
    QWidget *root() const;

protected:
    // Puts the window in the middle of its screen's free area; one larger
    // than that area starts at its top-left corner instead.
    void centreOnScreen();
};

} // namespace vuvodozu
