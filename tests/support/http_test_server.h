#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, on a free port: it reads each request whole
// (headers and a Content-Length body), records its exact bytes, and lets the test answer it on
// the socket in any way, well-formed or not. Each connection is served on a thread of its own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zendrel::testing {

class HttpTestServer {
public:
    // Answers one request on `socket`; the connection is closed after it returns.
    using Responder = std::function<void(HttpTestServer& server, int socket, const std::string& request)>;

    explicit HttpTestServer(Responder responder) : m_responder(std::move(responder))
    {
        m_listener = listeningSocket(16, m_port);
        if (m_listener >= 0)
            m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~HttpTestServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_stopped.notify_all();
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_connections)
            t.join();
        if (m_listener >= 0)
            close(m_listener);
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ok() const { return m_listener >= 0; }
    int port() const { return m_port; }
    std::string url(const std::string& path = "/v1/messages") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Every request received so far, byte for byte, in arrival order.
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int connectionCount() const { return m_connectionCount.load(); }

    // For responders: waits until the server stops or `limit` passes.
    void waitForStop(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        m_stopped.wait_for(lock, limit, [this] { return m_stopping; });
    }

    static void sendAll(int socket, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    // A complete answer with a Content-Length body.
    static std::string answer(int status, const std::string& body, const std::string& extraHeaders = "")
    {
        return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    static Responder replyWith(int status, std::string body, std::string extraHeaders = "")
    {
        return [=](HttpTestServer&, int socket, const std::string&) { sendAll(socket, answer(status, body, extraHeaders)); };
    }

    // Answers a request holding `marker` never (it waits until the server stops) and every other
    // one at once with a model answer of text "quick".
    static Responder stallWhenAsked(std::string marker)
    {
        return [marker](HttpTestServer& self, int socket, const std::string& request) {
            if (request.find(marker) != std::string::npos)
                self.waitForStop(std::chrono::seconds(60));
            else
                sendAll(socket, answer(200, R"({"content":[{"type":"text","text":"quick"}]})"));
        };
    }

    // Whether `bytes` hold a header block and as many body bytes as its Content-Length names.
    static bool isWholeRequest(const std::string& bytes)
    {
        std::size_t headerEnd = bytes.find("\r\n\r\n");
        if (headerEnd == std::string::npos)
            return false;
        std::string lower;
        for (char c : bytes.substr(0, headerEnd))
            lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        std::size_t at = lower.find("\r\ncontent-length:");
        std::size_t body = at == std::string::npos ? 0 : std::strtoull(lower.c_str() + at + 17, nullptr, 10);
        return bytes.size() >= headerEnd + 4 + body;
    }

    // A socket listening on 127.0.0.1 at a free port with the given backlog; -1 on failure.
    static int listeningSocket(int backlog, int& port)
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(fd);
            return -1;
        }
        port = ntohs(address.sin_port);
        return fd;
    }

private:
    void acceptLoop()
    {
        while (true) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
            }
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket < 0)
                continue;
            ++m_connectionCount;
            m_connections.emplace_back([this, socket] { serve(socket); });
        }
    }

    void serve(int socket)
    {
        std::string request;
        if (readRequest(socket, request)) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            m_responder(*this, socket, request);
        }
        ::shutdown(socket, SHUT_RDWR);
        close(socket);
    }

    // Reads the header block and as many body bytes as Content-Length names.
    bool readRequest(int socket, std::string& request)
    {
        char buffer[4096];
        while (!isWholeRequest(request)) {
            pollfd waiting{socket, POLLIN, 0};
            if (::poll(&waiting, 1, 5000) <= 0)
                return false;
            ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    Responder m_responder;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // only the acceptor adds, only the destructor joins
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<std::string> m_requests;
    std::atomic<int> m_connectionCount{0};
};

// A port on 127.0.0.1 that accepts no connection: its listening socket's queue is full, so a
// connection attempt waits without an answer (no network needed).
class UnansweringPort {
public:
    UnansweringPort()
    {
        m_listener = HttpTestServer::listeningSocket(0, m_port);
        if (m_listener < 0)
            return;
        // A backlog of 0 queues one connection; after it, attempts wait for the queue to drain.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        m_filled = ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~UnansweringPort()
    {
        if (m_filler >= 0)
            close(m_filler);
        if (m_listener >= 0)
            close(m_listener);
    }
    bool ok() const { return m_filled; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/v1/messages"; }
    // The listening socket: accepting the queued connection from it lets the next attempt in.
    int listener() const { return m_listener; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
    bool m_filled = false;
};

} // namespace zendrel::testing
