#include "support/TestDatabase.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using testing_support::RestartableServer;
using testing_support::TestDatabase;

namespace {

// Unsets an environment variable for one test and puts the old value back.
class ScopedUnset {
public:
    explicit ScopedUnset(const char* name)
        : m_name(name), m_old(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name)) {
        qunsetenv(name);
    }
    ~ScopedUnset() {
        if (m_was)
            qputenv(m_name, m_old);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_was;
};

std::pair<int, int> outgoingPortRange() {
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!file.open(QIODevice::ReadOnly))
        return {32768, 60999};
    const QStringList range = QString::fromLatin1(file.readAll()).simplified().split(u' ');
    return {range.value(0).toInt(), range.value(1).toInt()};
}

// A server of a test's own that is stopped and started again must keep its
// port: one the kernel may hand to a client socket meanwhile is lost to it.
TEST(RestartableServerPort, WithoutSparePortsItListensOutsideTheOutgoingRangeOnAClaimedPort) {
    const ScopedUnset noSpares("DESK_TEST_SPARE_PORTS");
    RestartableServer server;
    const int port = server.address().port;
    const auto [low, high] = outgoingPortRange();
    EXPECT_TRUE(port < low || port > high) << port << " lies in " << low << "-" << high;

    // Claimed like a spare port: another test process cannot take it.
    const QByteArray lock = "/tmp/desk-spare-port-" + QByteArray::number(port) + ".lock";
    const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);

    // And the server answers there, also after a restart.
    server.stop();
    server.start();
    TestDatabase db{server.address()};
    EXPECT_EQ(db.scalar(QStringLiteral("select @@port")).toInt(), port);
}

} // namespace
