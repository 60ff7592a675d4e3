#include "app/AppNotifications.h"

namespace vuvodozu {

AppNotifications &AppNotifications::shared() {
  // Lives as long as the process: observers may disconnect late in shutdown.
  static AppNotifications *instance = new AppNotifications;
  return *instance;
}

} // namespace vuvodozu
