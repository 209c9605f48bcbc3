#pragma once

// A desk's link to the server through a relay on loopback that can fail the
// way a real link does: lose the COMMIT of a save (before the server, or its
// answer after the server committed), hold the COMMIT on the way and deliver
// it late, or go silent (nothing forwarded, nothing closed) once the desk has
// begun a transaction, or at a chosen statement. Afterwards it can refuse new
// links for a while, as a server that does not answer yet. It can also answer
// a chosen statement with an error, as a server that lacks what it reads.

#include <QtGlobal>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testing_support {

class LinkRelay {
public:
    enum class Cut {
        None,
        // The COMMIT (or the statement named below) never reaches the
        // server; both sides are closed.
        BeforeCommit,
        // The server commits; its answer is dropped and both sides closed.
        AnswerOfCommit,
        // The COMMIT waits in the relay (see holdMs), then goes to the server.
        HoldCommit,
        // Once the desk's START TRANSACTION is answered, the link forwards
        // nothing more and closes nothing (a cable pulled, a frozen switch).
        SilentInTransaction,
        // Once the desk's START TRANSACTION is answered, inTransaction runs
        // (say, to freeze the desk's process); the link goes on.
        CallInTransaction,
    };

    explicit LinkRelay(int serverPort) : m_serverPort(serverPort) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] { acceptLinks(); });
    }
    ~LinkRelay() {
        m_stop = true;
        m_accepting.join();
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_pumps)
            t.join();
        std::lock_guard lock(m_mutex);
        for (int fd : m_open)
            ::close(fd);
        ::close(m_listen);
    }
    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    int port() const { return m_port; }

    std::atomic<Cut> cut{Cut::None};
    // The statement whose packet the COMMIT cuts act on (its beginning); set before the cut.
    std::string statement = "COMMIT";
    // A held COMMIT goes on after holdMs, or once releaseHeld is set.
    std::atomic<int> holdMs{0};
    std::atomic<bool> releaseHeld{false};
    std::atomic<bool> refuseAfterCut{false};
    std::atomic<bool> refusing{false};
    std::atomic<int> cuts{0};
    // Links refused so far.
    std::atomic<int> refused{0};
    // A held COMMIT was handed to the server (what it answered is in heldCommitAnswered).
    std::atomic<bool> heldCommitDelivered{false};
    std::atomic<bool> heldCommitAnswered{false};
    // Run by Cut::CallInTransaction, on the relay's thread; set before the cut.
    std::function<void()> inTransaction;

    // What happens at the desk's first statement that contains `marker`
    // (letter case aside); set marker (and atStatement, refusal) before at.
    enum class At {
        None,
        // The statement reaches the server; its answer and all that follows
        // is dropped, nothing closed (the link dies as the answer is on its way).
        SilentAfter,
        // Neither the statement nor anything after it reaches the server;
        // nothing closed (the link dies as the desk sends it).
        SilentBefore,
        // The statement is answered; then atStatement runs (say, to freeze the desk).
        CallAfter,
        // atStatement runs first (it may wait, say while the desk is frozen);
        // then the statement goes on to the server.
        CallBefore,
        // Every such statement, until at is set otherwise: the server never
        // sees it and the desk gets the error `refusal` instead; the link goes on.
        Refuse,
    };
    struct Refusal {
        unsigned short code = 1109;
        std::string state = "42S02";
        std::string text = "Unknown table";
    };
    std::atomic<At> at{At::None};
    std::string marker;
    std::function<void()> atStatement;
    Refusal refusal;
    // Statements acted on so far.
    std::atomic<int> atCount{0};

private:
    void acceptLinks() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int desk = ::accept(m_listen, nullptr, nullptr);
            if (desk < 0)
                continue;
            if (refusing) {
                ::close(desk);
                ++refused;
                continue;
            }
            const int server = connectToServer();
            std::lock_guard lock(m_mutex);
            m_open.push_back(desk);
            m_open.push_back(server);
            m_pumps.emplace_back([this, desk, server] { pump(desk, server); });
        }
    }
    int connectToServer() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(m_serverPort));
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return fd;
    }
    // A COM_QUERY packet whose statement begins with the given text.
    static bool isQuery(const char* data, ssize_t n, const char* text) {
        const auto length = ssize_t(std::strlen(text));
        return n >= 5 + length && data[4] == 0x03 && std::memcmp(data + 5, text, size_t(length)) == 0;
    }
    // A COM_QUERY packet whose statement contains the given text, letter case aside.
    static bool isQueryWith(const char* data, ssize_t n, const std::string& text) {
        if (n < 5 || data[4] != 0x03 || text.empty())
            return false;
        const auto lower = [](char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); };
        const char* end = data + n;
        return std::search(data + 5, end, text.begin(), text.end(),
                           [&](char a, char b) { return lower(a) == lower(b); }) != end;
    }
    // The server's error answer to the desk's statement (sequence 1).
    void sendRefusal(int desk) const {
        std::string payload(1, char(0xff));
        payload += char(refusal.code & 0xff);
        payload += char(refusal.code >> 8);
        payload += '#' + refusal.state.substr(0, 5) + refusal.text;
        const size_t length = payload.size();
        const std::string packet = std::string{char(length & 0xff), char((length >> 8) & 0xff),
                                               char((length >> 16) & 0xff), char(1)} +
                                   payload;
        ::send(desk, packet.data(), packet.size(), MSG_NOSIGNAL);
    }
    // Acts on a statement of the desk that `at` names. False when the
    // statement goes on to the server as usual; true when it was dealt with
    // (silent: the link is silenced from now on).
    bool actAt(int desk, int server, const char* data, ssize_t n, bool& silent, bool& callNext) {
        const At how = at;
        if (how == At::None || !isQueryWith(data, n, marker))
            return false;
        ++atCount;
        if (how == At::Refuse) {
            sendRefusal(desk);
            return true;
        }
        at = At::None;
        switch (how) {
        case At::SilentAfter:
            ::send(server, data, size_t(n), MSG_NOSIGNAL);
            silent = true;
            return true;
        case At::SilentBefore:
            silent = true;
            return true;
        case At::CallAfter:
            callNext = true;
            return false;
        default:
            if (atStatement)
                atStatement();
            return false;
        }
    }
    // Reads and drops what comes until the relay ends; nothing is closed.
    void silence(int desk, int server) {
        std::vector<char> buffer(1 << 16);
        pollfd fds[2] = {{desk, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stop) {
            if (::poll(fds, 2, 50) <= 0)
                continue;
            for (pollfd& p : fds)
                if (p.revents && ::recv(p.fd, buffer.data(), buffer.size(), 0) <= 0)
                    p.fd = -1;
        }
    }
    void pump(int desk, int server) {
        std::vector<char> buffer(1 << 16);
        pollfd fds[2] = {{desk, POLLIN, 0}, {server, POLLIN, 0}};
        bool silentNext = false;
        bool callNext = false;
        bool callAtNext = false;
        while (::poll(fds, 2, -1) > 0) {
            if (fds[0].revents) {
                const ssize_t n = ::recv(desk, buffer.data(), buffer.size(), 0);
                if (n <= 0)
                    break;
                bool silent = false;
                if (actAt(desk, server, buffer.data(), n, silent, callAtNext)) {
                    if (silent) {
                        silence(desk, server);
                        return;
                    }
                    continue;
                }
                const Cut how = cut;
                const bool inTransactionCut =
                    how == Cut::SilentInTransaction || how == Cut::CallInTransaction;
                if (inTransactionCut && isQuery(buffer.data(), n, "START TRANSACTION")) {
                    cut = Cut::None;
                    ++cuts;
                    (how == Cut::SilentInTransaction ? silentNext : callNext) = true;
                } else if (how != Cut::None && !inTransactionCut &&
                           isQuery(buffer.data(), n, statement.c_str())) {
                    cut = Cut::None;
                    refusing = refuseAfterCut.load();
                    ++cuts;
                    if (how == Cut::AnswerOfCommit) {
                        ::send(server, buffer.data(), size_t(n), MSG_NOSIGNAL);
                        ::recv(server, buffer.data(), buffer.size(), 0); // committed; the answer is lost
                    } else if (how == Cut::HoldCommit) {
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs.load());
                        while (!releaseHeld && !m_stop && std::chrono::steady_clock::now() < until)
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        ::send(server, buffer.data(), size_t(n), MSG_NOSIGNAL);
                        heldCommitDelivered = true;
                        heldCommitAnswered = ::recv(server, buffer.data(), buffer.size(), 0) > 0;
                    }
                    break;
                }
                if (::send(server, buffer.data(), size_t(n), MSG_NOSIGNAL) != n)
                    break;
            }
            if (fds[1].revents) {
                const ssize_t n = ::recv(server, buffer.data(), buffer.size(), 0);
                if (n <= 0 || ::send(desk, buffer.data(), size_t(n), MSG_NOSIGNAL) != n)
                    break;
                if (silentNext) {
                    silence(desk, server);
                    return;
                }
                if (std::exchange(callNext, false) && inTransaction)
                    inTransaction();
                if (std::exchange(callAtNext, false) && atStatement)
                    atStatement();
            }
        }
        ::shutdown(desk, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accepting;
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_pumps;
};

} // namespace testing_support
