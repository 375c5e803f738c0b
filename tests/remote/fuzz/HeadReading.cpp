// Heads fed to the connection gate; for each one it hands to the library,
// the library must read the same method, target, Content-Length and body
// as the gate did. The library runs here without threads or a network: a
// daemon with no listener of its own, fed one end of a socket pair and run
// by hand until the request has come whole. Any difference aborts, with
// the head, which becomes a row of the gate's table test.
#include "remote/ConnectionGate.h"

#include <microhttpd.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// What the library read of the one request under way.
struct Read {
    std::string method, target, length, body;
    bool whole = false;
};
Read library;

void *onTarget(void *, const char *uri, MHD_Connection *)
{
    library.target = uri ? uri : "";
    return &library;
}

MHD_Result onRequest(void *, MHD_Connection *connection, const char *, const char *method, const char *,
                     const char *upload, size_t *uploadSize, void **context)
{
    if (*context == &library) {
        library.method = method;
        const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
        library.length = length ? length : "-";
        *context = &library.body;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        library.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    library.whole = true;
    static char empty[] = "";
    MHD_Response *response = MHD_create_response_from_buffer(0, empty, MHD_RESPMEM_PERSISTENT);
    const MHD_Result queued = MHD_queue_response(connection, 200, response);
    MHD_destroy_response(response);
    return queued;
}

// The server's two daemons, with the memory each connection of theirs has.
MHD_Daemon *daemonWith(size_t memory)
{
    return MHD_start_daemon(MHD_USE_NO_LISTEN_SOCKET | MHD_USE_SUPPRESS_DATE_NO_CLOCK, 0, nullptr, nullptr, &onRequest,
                            nullptr, MHD_OPTION_URI_LOG_CALLBACK, &onTarget, nullptr, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                            memory, MHD_OPTION_END);
}

[[noreturn]] void differ(std::string_view head, const char *what, const std::string &gate, const std::string &library)
{
    std::fprintf(stderr, "the gate and the library read the %s differently: \"%s\" and \"%s\"\nhead: ", what,
                 gate.c_str(), library.c_str());
    for (const char c : head)
        std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '\\' ? "%c" : "\\x%02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static MHD_Daemon *quick = daemonWith(tvx::ConnectionGate::quickMemory);
    static MHD_Daemon *full = daemonWith(tvx::ConnectionGate::fullMemory);
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const tvx::ConnectionGate::Reading gate = tvx::ConnectionGate::judge(bytes, true);
    if (gate.kind != tvx::ConnectionGate::Reading::quick && gate.kind != tvx::ConnectionGate::Reading::full)
        return 0;
    // The body the head announces, whole: what comes after the head, cut
    // or filled up to its length.
    const std::string_view head = bytes.substr(0, gate.headSize);
    std::string body(bytes.substr(gate.headSize, size_t(std::max(0LL, gate.length))));
    body.resize(size_t(std::max(0LL, gate.length)), 'b');
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    library = Read{};
    const std::string request = std::string(head) + body;
    sockaddr_storage peer{};
    peer.ss_family = AF_INET;
    MHD_Daemon *mhd = gate.kind == tvx::ConnectionGate::Reading::full ? full : quick;
    if (::send(pair[0], request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())
        || MHD_add_connection(mhd, pair[1], reinterpret_cast<sockaddr *>(&peer), sizeof(sockaddr_in)) != MHD_YES) {
        ::close(pair[0]);
        return 0;
    }
    for (int turn = 0; turn < 64 && !library.whole; ++turn)
        MHD_run(mhd);
    ::close(pair[0]);
    for (int turn = 0; turn < 8; ++turn)
        MHD_run(mhd);
    if (!library.whole)
        differ(head, "request", "whole", "not whole");
    if (library.method != gate.method)
        differ(head, "method", std::string(gate.method), library.method);
    if (library.target != gate.target)
        differ(head, "target", std::string(gate.target), library.target);
    const long long length = library.length == "-" ? -1 : std::strtoll(library.length.c_str(), nullptr, 10);
    if (length != gate.length)
        differ(head, "Content-Length", std::to_string(gate.length), library.length);
    if (library.body != body)
        differ(head, "body", body, library.body);
    return 0;
}
