#pragma once

// An idle-connection flood from a child process, and a lowered limit of
// open files: what the control server's test and its flood bench share.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace tvx::test {

// A child process that keeps `count` connections to the port open without
// sending a byte: from 127.0.0.1 and from 200 other loopback addresses, each
// new one taking the place of the oldest, over and over, until the test is
// done with it. It says once it has opened the first `count`.
class Flood final {
public:
    Flood(quint16 port, int count)
    {
        if (pipe2(ready_, O_CLOEXEC) != 0 || pipe2(stop_, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready_[0]);
            ::close(stop_[1]);
            run(port, count, ready_[1], stop_[0]);
        }
        ::close(ready_[1]);
        ::close(stop_[0]);
    }
    ~Flood()
    {
        ::close(stop_[1]);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        ::close(ready_[0]);
    }
    bool started()
    {
        char byte = 0;
        return pid_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }

private:
    // After a fork from a process with threads: system calls only.
    [[noreturn]] static void run(quint16 port, int count, int ready, int stop)
    {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        static int held[8192];
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (long i = 0;; ++i) {
            pollfd done{stop, POLLIN, 0};
            if (poll(&done, 1, 0) > 0)
                _exit(0);
            const int slot = int(i % count);
            if (i >= count)
                ::close(held[slot]);
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(i % 4 == 0 ? INADDR_LOOPBACK : 0x7f000101u + uint32_t(i % 200));
            bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
            connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
            held[slot] = fd;
            if (i + 1 == count && ::write(ready, "r", 1) != 1)
                _exit(1);
        }
    }

    int ready_[2] = {-1, -1};
    int stop_[2] = {-1, -1};
    pid_t pid_ = -1;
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
