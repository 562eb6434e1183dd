#pragma once

#include <chrono>

// Time limits of one request. Silence is limited tightly; the whole exchange only loosely, so a
// large image on a slow line may take as long as it needs while it makes progress, but a reply
// that trickles in a byte at a time cannot hold a request for ever.
struct HttpTimeouts
{
    // From the start of the request until it is on the wire.
    std::chrono::milliseconds connect{8000};
    // The longest silence once connected, while the request goes out or the reply comes in.
    std::chrono::milliseconds receive{90000};
    // The whole exchange, from the start of the request to the last byte of the reply.
    std::chrono::milliseconds total{180000};
    // The same for an upload of a file.
    std::chrono::milliseconds totalUpload{600000};
};
