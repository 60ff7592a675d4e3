#pragma once

#include "FolderSpring.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace vuvodozu {

// Owns one window's `FolderSpring` and its single wait, and applies the
// spring's decisions to the window's folder-list flag. The sidebar row and
// the folder picker report the pointer (or a drag) entering and leaving
// their zones. Main thread only.
class FolderHoverDriver final : public QObject
{
    Q_OBJECT

public:
    // Reads and writes whether the folder list is shown; kept as functions
    // so the driver does not depend on the router itself.
    struct FoldersOpen {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    using Now = std::function<FolderSpring::Instant()>;

    explicit FolderHoverDriver(FoldersOpen foldersOpen, Now now = {}, QObject *parent = nullptr);

    void enter(FolderSpring::Zone zone);
    void leave(FolderSpring::Zone zone);

    // What the pending wait was started with; none while nothing waits.
    std::optional<FolderSpring::Duration> pendingWait() const { return m_pendingWait; }
    const FolderSpring &spring() const { return m_spring; }

    // The end of the wait: applies the spring's decision and waits again if
    // needed. Does nothing when the wait was cancelled meanwhile.
    void wake();

private:
    void reschedule();
    bool foldersOpen() const;

    FoldersOpen m_foldersOpen;
    Now m_now;
    FolderSpring m_spring;
    QTimer m_timer;
    std::optional<FolderSpring::Duration> m_pendingWait;
};

} // namespace vuvodozu
