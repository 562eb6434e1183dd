#pragma once

#include <chrono>

// Time limits of one request. There is deliberately no limit on sending: a large image on a slow
// line may take as long as it needs while it makes progress.
struct HttpTimeouts
{
    // From the start of the request until it is on the wire.
    std::chrono::milliseconds connect{8000};
    // The longest silence once connected, while the request goes out or the reply comes in.
    std::chrono::milliseconds receive{90000};
};
