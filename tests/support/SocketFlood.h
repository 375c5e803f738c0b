#pragma once

// An idle-connection flood and a crowd of pollers, each from a child
// process, and a lowered limit of open files: what the control server's
// tests and its benches share.
#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tvx::test {

// A process forked to run `body(ready, stop)`, which ends it: the child
// writes to `ready` and stops once `stop` is readable or closed.
class ChildClients final {
public:
    template <typename Body>
    explicit ChildClients(Body body)
    {
        if (pipe2(ready_, O_CLOEXEC) != 0 || pipe2(stop_, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(stop_[1]);
            body(ready_[1], stop_[0]);
            _exit(1);
        }
        ::close(ready_[1]);
        ::close(stop_[0]);
    }
    ~ChildClients()
    {
        tellStop();
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        ::close(ready_[0]);
    }
    // True once the child has said it is ready.
    bool started()
    {
        char byte = 0;
        return pid_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }
    void tellStop()
    {
        ::close(stop_[1]);
        stop_[1] = -1;
    }
    // What the child writes after `started()`, up to `size` bytes.
    void readRest(void *into, size_t size)
    {
        for (size_t got = 0; got < size;) {
            const ssize_t n = ::read(ready_[0], static_cast<char *>(into) + got, size - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }

private:
    int ready_[2] = {-1, -1};
    int stop_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// A non-blocking connection to 127.0.0.1:`port` from the loopback address
// `from` (host order), begun and not waited for. System calls only.
inline int connectFrom(quint16 port, uint32_t from)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(from);
    bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    return fd;
}

// A child process that keeps `count` connections to the port open without
// sending a byte: from 127.0.0.1 and from 200 other loopback addresses, each
// new one taking the place of the oldest, over and over, until the test is
// done with it. It says once it has opened the first `count`.
class Flood final {
public:
    Flood(quint16 port, int count)
        : child_([port, count](int ready, int stop) { run(port, count, ready, stop); })
    {
    }
    bool started() { return child_.started(); }

private:
    // After a fork from a process with threads: system calls only.
    [[noreturn]] static void run(quint16 port, int count, int ready, int stop)
    {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        static int held[8192];
        for (long i = 0;; ++i) {
            pollfd done{stop, POLLIN, 0};
            if (poll(&done, 1, 0) > 0)
                _exit(0);
            const int slot = int(i % count);
            if (i >= count)
                ::close(held[slot]);
            held[slot] = connectFrom(port, i % 4 == 0 ? INADDR_LOOPBACK : 0x7f000101u + uint32_t(i % 200));
            if (i + 1 == count && ::write(ready, "r", 1) != 1)
                _exit(1);
        }
    }

    ChildClients child_;
};

// A child process of `count` clients asking for "/api/state" as fast as they
// are answered, each from its own loopback address (127.0.1.1, 127.0.1.2, …)
// or all from 127.0.1.1, on a new connection each time, until the test is
// done with it. It says once its clients have had `count` answers or closes
// between them.
class Pollers final {
public:
    Pollers(quint16 port, int count, bool oneAddress = false)
        : child_([port, count, oneAddress](int ready, int stop) { run(port, count, oneAddress, ready, stop); })
    {
    }
    bool started() { return child_.started(); }
    // Stops the clients: how many were answered 200, and how many closed
    // without an answer.
    std::pair<long, long> stop()
    {
        child_.tellStop();
        long counts[2] = {0, 0};
        child_.readRest(counts, sizeof counts);
        return {counts[0], counts[1]};
    }

private:
    // After a fork from a process with threads: system calls only.
    [[noreturn]] static void run(quint16 port, int count, bool oneAddress, int ready, int stop)
    {
        static constexpr char request[] = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        static pollfd fds[1 + 250];
        static char head[250][16];  // the first bytes of each answer
        static int got[250];
        count = std::min(count, 250);
        const auto begin = [&](int i) {
            fds[1 + i] = pollfd{connectFrom(port, 0x7f000101u + (oneAddress ? 0 : uint32_t(i))), POLLOUT, 0};
            got[i] = 0;
        };
        fds[0] = pollfd{stop, POLLIN, 0};
        for (int i = 0; i < count; ++i)
            begin(i);
        long answered = 0, closed = 0;
        bool told = false;
        for (;;) {
            if (poll(fds, nfds_t(1 + count), 1000) < 0)
                continue;
            if (fds[0].revents) {
                const long counts[2] = {answered, closed};
                [[maybe_unused]] const ssize_t n = ::write(ready, counts, sizeof counts);
                _exit(0);
            }
            for (int i = 0; i < count; ++i) {
                pollfd &p = fds[1 + i];
                if (!p.revents)
                    continue;
                bool done = false;
                if (p.events == POLLOUT) {
                    done = ::send(p.fd, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1);
                    p.events = POLLIN;
                } else {
                    char buffer[4096];
                    const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                    for (ssize_t k = 0; k < n && got[i] < 16; ++k)
                        head[i][got[i]++] = buffer[k];
                    done = n <= 0;
                }
                if (!done)
                    continue;
                constexpr char ok[] = "HTTP/1.1 200 ";
                bool isOk = got[i] >= 13;
                for (int k = 0; k < 13 && isOk; ++k)
                    isOk = head[i][k] == ok[k];
                ++(isOk ? answered : closed);
                ::close(p.fd);
                begin(i);
                if (!told && answered + closed >= count) {
                    told = ::write(ready, "r", 1) == 1;
                }
            }
        }
    }

    ChildClients child_;
};

// A child process of `addresses` × `each` connections, from 127.0.2.1,
// 127.0.2.2, …, each sending the whole head of a POST whose body never
// ends, a byte every 2 s, and opening a new connection in place of each one
// the server closes, until the test is done with it. It says once the
// server has closed half as many as it keeps (its share is full).
class SlowBodies final {
public:
    SlowBodies(quint16 port, int addresses, int each)
        : child_([port, addresses, each](int ready, int stop) { run(port, addresses, each, ready, stop); })
    {
    }
    bool started() { return child_.started(); }

private:
    // After a fork from a process with threads: system calls only.
    [[noreturn]] static void run(quint16 port, int addresses, int each, int ready, int stop)
    {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        static constexpr char head[] = "POST /api/panels HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       "Content-Type: application/x-www-form-urlencoded\r\n"
                                       "Content-Length: 60000\r\n\r\n";
        static pollfd fds[1 + 4096];
        static timespec next[4096];  // when the next byte of its body goes
        const int count = std::min(addresses * each, 4096);
        const auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            return t;
        };
        const auto due = [](const timespec &at, const timespec &t) {
            return t.tv_sec > at.tv_sec || (t.tv_sec == at.tv_sec && t.tv_nsec >= at.tv_nsec);
        };
        const auto begin = [&](int i) {
            fds[1 + i] = pollfd{connectFrom(port, 0x7f000201u + uint32_t(i % addresses)), POLLOUT, 0};
        };
        fds[0] = pollfd{stop, POLLIN, 0};
        for (int i = 0; i < count; ++i)
            begin(i);
        long closed = 0;
        bool told = false;
        const timespec start = now();
        for (;;) {
            poll(fds, nfds_t(1 + count), 200);
            if (fds[0].revents)
                _exit(0);
            const timespec t = now();
            for (int i = 0; i < count; ++i) {
                pollfd &p = fds[1 + i];
                bool ended = false;
                if (p.events == POLLOUT && p.revents) {
                    ended = ::send(p.fd, head, sizeof head - 1, MSG_NOSIGNAL) != ssize_t(sizeof head - 1);
                    p.events = POLLIN;
                    next[i] = timespec{t.tv_sec + 2, t.tv_nsec};
                } else if (p.revents) {
                    char buffer[4096];
                    ended = ::read(p.fd, buffer, sizeof buffer) <= 0;
                } else if (p.events == POLLIN && due(next[i], t)) {
                    ended = ::send(p.fd, "d", 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1;
                    next[i].tv_sec += 2;
                }
                if (!ended)
                    continue;
                ++closed;
                ::close(p.fd);
                begin(i);
            }
            // Or, should the server never turn one away, after a minute.
            if (!told && (closed >= count / 2 || t.tv_sec - start.tv_sec > 60))
                told = ::write(ready, "r", 1) == 1;
        }
    }

    ChildClients child_;
};

// The usual soft limit of a desktop session, while this object lives.
class DescriptorLimit final {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    rlim_t hard() const { return saved_.rlim_max; }

private:
    rlimit saved_{};
};

} // namespace tvx::test
