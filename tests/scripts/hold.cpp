// Holds what another program waits for, for the script tests:
//   hold <seconds> lock <file>...   the files' write locks, taken with fcntl as dpkg and apt take theirs
//   hold <seconds> listen <port>    a listening socket on 127.0.0.1:<port>
// Prints "held" once it holds them, then keeps them for <seconds> (or until killed).
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool lockFile(const char* path) {
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) {
        std::fprintf(stderr, "hold: cannot lock %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

bool listenOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A test server that just stopped on this port leaves it in TIME_WAIT; a
    // server takes such a port, and so does the holder.
    const int reuse = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        std::fprintf(stderr, "hold: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[2], "lock") != 0 && std::strcmp(argv[2], "listen") != 0)) {
        std::fprintf(stderr, "usage: hold <seconds> lock <file>... | hold <seconds> listen <port>\n");
        return 2;
    }
    const bool locks = std::strcmp(argv[2], "lock") == 0;
    for (int i = 3; i < argc; ++i)
        if (!(locks ? lockFile(argv[i]) : listenOn(std::atoi(argv[i]))))
            return 1;
    std::printf("held\n");
    std::fflush(stdout);
    ::sleep(static_cast<unsigned>(std::atoi(argv[1])));
    return 0;
}
