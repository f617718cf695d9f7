#pragma once

#include <QtGlobal>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Port 127.0.0.1:10809 is shared by everyone on this machine: whoever listens on it, or starts a
// core that does, holds this lock (the same one `flock /tmp/nimbrel-port-10809.lock` takes).
class Port10809Lock {
public:
    Port10809Lock() {
        m_fd = ::open("/tmp/nimbrel-port-10809.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Port10809Lock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Port10809Lock(const Port10809Lock&) = delete;
    Port10809Lock& operator=(const Port10809Lock&) = delete;

    [[nodiscard]] bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
