#pragma once

// Notifications posted inside the program, one signal per notification.
// Posters and observers meet on the shared instance; tests make their own.

#include <QObject>

namespace vuvodozu {

class AppNotifications : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Made on first use; main thread only.
  static AppNotifications &shared();

Q_SIGNALS:
  // "VuvodozuShellSyncRefreshRequested": readers that keep their own copy
  // of outside data (notes inbox, task feeds) read again.
  void shellSyncRefreshRequested();
  // "VuvodozuSyncRequested": a manual sync was asked for.
  void syncRequested();
};

} // namespace vuvodozu
