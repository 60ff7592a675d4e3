#include "app/AccountLiveServices.h"

#include "accounts/AccountMove.h"
#include "accounts/DataVault.h"
#include "app/ShellSyncMonitor.h"
#include "app/WebsiteIcons.h"
#include "platform/BundleInfo.h"

namespace vuvodozu {

void W6AcctAppServices::open(W6AcctOpenStep step, W6AcctLive &live)
{
    m_core.open(step, live);
    if (step != W6AcctOpenStep::logos || !live.store())
        return;
    // Icons are kept beside the state file, sealed like the rest of the folder.
    Logos::Services services;
    std::shared_ptr<const DataVault> vault = live.environment().store.vault;
    services.vault = vault;
    if (vault) {
        services.diskName = [vault](const QString &folder, const QString &plainName) {
            return vault->diskName(folder, plainName);
        };
    }
    live.setLogos(std::make_unique<Logos>(live.stateFile(), std::move(services)));
}

void W6AcctAppServices::close(W6AcctCloseStep step, W6AcctLive &live)
{
    m_core.close(step, live);
    if (step == W6AcctCloseStep::syncMonitor)
        ShellSyncMonitor::shared().reset();
}

W6AcctLive::Environment programLiveEnvironment(std::function<bool()> launchFinished)
{
    W6AcctLive::Environment environment;
    environment.services = std::make_shared<W6AcctAppServices>();
    environment.dataFolder = [] { return W6AcctMigration::dataFolderRoot(); };
    environment.runsAsOwnBundle = BundleInfo::main().runsAsProgram();
    environment.launchFinished = std::move(launchFinished);
    return environment;
}

} // namespace vuvodozu
