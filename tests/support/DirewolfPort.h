#pragma once

#include <cstdint>
#include <random>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace relaywatch {

// A port for direwolf's KISS server. direwolf takes only ports up to 49151 and falls back to its
// default 8001 (perhaps another direwolf's) for any other, so the system's ephemeral ports will
// not do; it listens on every interface, so the port must be free on all of them.
int freePortForDirewolf()
{
    std::mt19937 random(std::random_device {}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = 20000 + static_cast<int>(random() % 29000);
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool free = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (free)
            return port;
    }
    return -1;
}

} // namespace relaywatch
