// File errors reach the operator as Portuguese reasons, whatever failed.
#include "core/FileError.h"
#include "core/SafeFile.h"
#include "core/show/ProjectFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvx;

namespace {

TEST(FileError, ErrnoValuesMapToTheOperatorsWords)
{
    // ENXIO is 6 on Linux and stands for the values with no words of their own: they fall through
    // to the general text with their number in it. Zero gets that text without a number.
    const struct {
        int err;
        const char *text;
    } cases[] = {
        {ENOENT, "arquivo não encontrado"}, {ENOTDIR, "pasta não encontrada"},
        {EACCES, "sem permissão"},          {EPERM, "sem permissão"},
        {ENOSPC, "disco cheio"},            {EDQUOT, "disco cheio"},
        {EISDIR, "é uma pasta"},            {EROFS, "erro: o disco é somente leitura"},
        {EIO, "erro de entrada e saída no disco"}, {ENXIO, "erro ao acessar o arquivo (código 6)"},
        {0, "erro ao acessar o arquivo"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileerror::fromErrno(c.err), QString::fromUtf8(c.text)) << c.err;
}

// Root passes every permission check; the permission cases run as "nobody"
// for their span, as an operator's account would meet them.
class Unprivileged {
public:
    // The group is dropped first, because a process that has given up root's user id may no longer
    // change its group. Only the effective ids change, so the destructor can take root back. For a
    // tester who isn't root the first check stops the chain and nothing changes.
    Unprivileged() : dropped_(::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0) {}
    ~Unprivileged()
    {
        // The user comes back before the group, so the group is changed with root's rights again.
        if (dropped_) {
            [[maybe_unused]] const int u = ::seteuid(0);
            [[maybe_unused]] const int g = ::setegid(0);
        }
    }

private:
    bool dropped_;
};

// A folder anyone may enter, so the unprivileged steps see what is in it
// (the temporary folder itself may be closed to others).
QString openTemporaryFolder()
{
    for (const char *candidate : {"/var/tmp", "/dev/shm"}) {
        struct stat st {};
        // Others need the execute bit to pass through the folder and the write bit to make entries
        // in it.
        if (::stat(candidate, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) && (st.st_mode & S_IWOTH))
            return QString::fromLatin1(candidate);
    }
    return QDir::tempPath();
}

class RealFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir makes its folder for its owner alone; the 0755 below lets the unprivileged
        // steps reach the files inside.
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    QString path(const QString &name) const { return dir.path() + "/" + name; }
    QString makeFile(const QString &name, QFileDevice::Permissions permissions = {})
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("conteúdo");
        file.close();
        // Permissions go on after the content is written; an empty set keeps those the file was
        // created with.
        if (permissions)
            file.setPermissions(permissions);
        return file.fileName();
    }
    QTemporaryDir dir{openTemporaryFolder() + QStringLiteral("/tavrixel-erros-XXXXXX")};
};

TEST_F(RealFiles, EachKindIsNamedOnTheOperatorsPaths)
{
    QDir().mkpath(path("pasta.tavrixel"));
    QDir().mkpath(path("somente-leitura"));
    ::chmod(QFile::encodeName(path("somente-leitura")).constData(), 0555);
    // Its owner's own read-only folder, as an operator's account meets it.
    if (::geteuid() == 0)
        [[maybe_unused]] const int owned = ::chown(QFile::encodeName(path("somente-leitura")).constData(), 65534, 65534);
    // Write-only for its owner, so reading is refused to "nobody" and equally to an ordinary
    // account that runs the tests and owns the file.
    const QString secret = makeFile("fechado.tavrixel", QFileDevice::WriteOwner);
    const QString blocker = makeFile("um-arquivo");

    QString why;
    QByteArray data;
    bool exists = false;
    // Declared after all files are made, so root prepares them. It is destroyed when the body
    // ends, before the fixture removes the folder, which may need root again.
    Unprivileged asOperator;

    EXPECT_EQ(ProjectFile::read(path("sumiu.tavrixel")).why, "arquivo não encontrado");
    EXPECT_EQ(ProjectFile::read(path("pasta.tavrixel")).why, "é uma pasta");
    EXPECT_EQ(ProjectFile::read(secret).why, "sem permissão");

    EXPECT_FALSE(safefile::read(path("pasta.tavrixel"), &data, &exists, &why));
    EXPECT_EQ(why, "é uma pasta");
    EXPECT_FALSE(safefile::read(secret, &data, &exists, &why));
    EXPECT_EQ(why, "sem permissão");

    EXPECT_FALSE(safefile::write(path("pasta.tavrixel"), "x", safefile::Privacy::Normal, &why));
    EXPECT_EQ(why, "é uma pasta");
    EXPECT_FALSE(safefile::write(path("somente-leitura/estado.json"), "x", safefile::Privacy::Secret, &why));
    EXPECT_EQ(why, "sem permissão");
    // A plain file stands where a folder should be, which the system reports as ENOTDIR rather
    // than ENOENT.
    EXPECT_FALSE(safefile::write(blocker + "/estado.json", "x", safefile::Privacy::Secret, &why));
    EXPECT_EQ(why, "pasta não encontrada");

    const ProjectFile::Copied copied =
        ProjectFile::copyMedia(path("sumiu.mov"), path("copia.mov"), [](qint64) {});
    EXPECT_FALSE(copied.ok);
    EXPECT_EQ(copied.why, "arquivo não encontrado");
    // The source exists this time, so the refusal comes from the read-only folder of the
    // destination.
    const ProjectFile::Copied refused =
        ProjectFile::copyMedia(blocker, path("somente-leitura/copia.mov"), [](qint64) {});
    EXPECT_EQ(refused.why, "sem permissão");
}

TEST_F(RealFiles, AFullDiskIsNamed)
{
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered, so the write reaches the device, which answers ENOSPC at once. With a buffer,
    // the 4096 bytes could be accepted and the failure show only at a flush.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    errno = 0;
    EXPECT_EQ(full.write(QByteArray(4096, 'x')), -1);
    // Copied at once, since later calls may overwrite errno.
    const int err = errno;
    EXPECT_EQ(fileerror::reason(full.fileName(), fileerror::Access::write, err), "disco cheio");
}

} // namespace
