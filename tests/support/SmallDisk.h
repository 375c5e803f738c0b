#pragma once

#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tvx::test {

// A small tmpfs of its own, filled to the last byte on demand. Mounting needs
// root (or a mount namespace); without it `mounted()` is false and `why()`
// says what refused it, for the test to skip saying so.
class SmallDisk {
public:
    explicit SmallDisk(const char *size = "64k") : folder_(freshFolder(QStringLiteral("disco-pequeno")))
    {
        const QByteArray options = QByteArray("size=") + size + ",mode=0755";
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!mounted_)
            why_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return mounted_; }
    std::string why() const { return "cannot mount a small tmpfs here (" + why_ + "): the full-disk tests need root"; }
    const QString &folder() const { return folder_; }
    QString path(const QString &name) const { return folder_ + "/" + name; }

    // Takes every free block; the filler goes when the test frees space.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(path("enchimento")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        const char one = 'x';
        while (::write(fd, &one, 1) > 0) {
        }
        ::close(fd);
        return true;
    }
    void freeSpace() const { QFile::remove(path("enchimento")); }

private:
    QString folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace tvx::test
