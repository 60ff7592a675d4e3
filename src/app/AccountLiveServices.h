#pragma once

// The live services of an open account as the application builds them: the
// core library's, plus those of the application layer (the website icon
// cache, the shell's sync monitor).

#include "accounts/AccountLive.h"

#include <memory>

namespace vuvodozu {

class W6AcctAppServices final : public W6AcctServices
{
public:
    void open(W6AcctOpenStep step, W6AcctLive &live) override;
    void close(W6AcctCloseStep step, W6AcctLive &live) override;

private:
    W6AcctCoreServices m_core;
};

// The environment of the program's own openings: the vault is managed only
// when the program runs as itself; `launchFinished` tells whether the
// application had finished launching.
W6AcctLive::Environment programLiveEnvironment(std::function<bool()> launchFinished);

} // namespace vuvodozu
