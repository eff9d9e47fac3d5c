// AM_HttpPost against a small HTTP server that the test runs on 127.0.0.1.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
// The value that socket and accept return on failure on this platform.
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
void CloseSocket(SocketHandle s) { closesocket(s); }
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;
void CloseSocket(SocketHandle s) { close(s); }
#endif

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicelib/amlib.h"

namespace {

// headers holds the request line and the header lines up to the last CRLF, without the blank line.
struct Request {
    std::string method, target, headers, body;
};

// Accepts connections one by one until stopped; answers each request with a
// fixed body (which may hold zero bytes) and records what it received.
class LocalHttpServer {
public:
    // Port 0 lets the system pick a free port. On any failure the constructor returns early with
    // port_ still 0 and no thread started, which the tests detect with ASSERT_NE(port, 0).
    explicit LocalHttpServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;  // any free port
        if (listener_ == kNoSocket || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener_, 4) != 0)
            return;
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The destructor always closes the listener before joining, so a Serve blocked in accept
    // returns and the join cannot wait forever.
    ~LocalHttpServer() {
        // Closing the listener ends the blocking accept of the server thread.
#ifdef _WIN32
        closesocket(listener_);
#else
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
#endif
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string Url(const std::string& path = "/post") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy taken under the lock, because Serve may still be appending from its thread.
    std::vector<Request> Requests() {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    // Serves one connection at a time and returns once accept fails, which is what happens after
    // the destructor closes the listener.
    void Serve() {
        for (;;) {
            SocketHandle c = accept(listener_, nullptr, nullptr);
            if (c == kNoSocket) return;
            Handle(c);
            CloseSocket(c);
        }
    }

    // Reads with a single recv and returns false when the peer has closed or recv fails.
    static bool Receive(SocketHandle c, std::string& buffer) {
        char chunk[4096];
        const int n = static_cast<int>(recv(c, chunk, sizeof chunk, 0));
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // Only the lowercased copy is searched, and it has the same length, so offsets found there
    // slice the original text. Requiring a leading CRLF keeps the request line from matching. For
    // "\r\nContent-Length: 12", start is at + 2 + 14 + 1, just past the colon. A missing header
    // gives "", which strtoul reads as 0.
    static std::string HeaderValue(const std::string& headers, const std::string& lowerName) {
        std::string lower;
        for (char ch : headers) lower.push_back(static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch));
        const auto at = lower.find("\r\n" + lowerName + ":");
        if (at == std::string::npos) return "";
        auto start = at + 3 + lowerName.size();
        while (start < headers.size() && headers[start] == ' ') ++start;
        return headers.substr(start, headers.find("\r\n", start) - start);
    }

    void Handle(SocketHandle c) {
        std::string data;
        std::size_t headerEnd;
        // If the peer closes before the blank line arrives, the request is dropped without being
        // recorded.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(c, data)) return;
        Request r;
        r.headers = data.substr(0, headerEnd + 2);
        r.method = r.headers.substr(0, r.headers.find(' '));
        // The target is the text between the first and the second space of the request line.
        r.target = r.headers.substr(r.method.size() + 1, r.headers.find(' ', r.method.size() + 1) - r.method.size() - 1);
        const std::size_t length = std::strtoul(HeaderValue(r.headers, "content-length").c_str(), nullptr, 10);
        // A client that sent Expect: 100-continue waits for this interim reply before sending its
        // body.
        if (HeaderValue(r.headers, "expect") == "100-continue") {
            const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
            send(c, cont.data(), static_cast<int>(cont.size()), 0);
        }
        // Bytes that arrived after the blank line already belong to the body.
        std::string body = data.substr(headerEnd + 4);
        // Reading stops once Content-Length bytes are in, or when the peer closes the connection.
        while (body.size() < length)
            if (!Receive(c, body)) break;
        r.body = body;
        {
            std::lock_guard lock(m_);
            requests_.push_back(r);
        }
        // answer_ is sent whole by its size, so zero bytes inside it reach the client.
        // Content-Length together with Connection: close tells the client where the answer ends.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(answer_.size()) + "\r\nConnection: close\r\n\r\n" + answer_;
        send(c, reply.data(), static_cast<int>(reply.size()), 0);
    }

    std::string answer_;
    SocketHandle listener_ = kNoSocket;
    int port_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::vector<Request> requests_;
};

class HttpPost : public ::testing::Test {
protected:
    // Runs once for the suite, before any test starts a server or posts.
    static void SetUpTestSuite() {
#ifdef _WIN32
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
        // A proxy from the environment would take the loopback address away.
#ifdef _WIN32
        _putenv("NO_PROXY=*");
#else
        setenv("NO_PROXY", "*", 1);
#endif
    }
};

TEST_F(HttpPost, BodyArrivesWholeAndAnswerReturns) {
    LocalHttpServer server("{\"ok\":true}");
    ASSERT_NE(server.port(), 0);
    // Larger than libcurl's read buffer, so the body reader runs several times.
    std::string body = "device=";
    // Appends numbered fields until the body reaches at least 70000 bytes.
    for (int i = 0; body.size() < 70000; ++i) body += std::to_string(i) + "&";
    EXPECT_EQ(AM_HttpPost(server.Url().c_str(), body.c_str()), "{\"ok\":true}");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/post");
    EXPECT_EQ(requests[0].body, body);
}

TEST_F(HttpPost, EmptyBodySendsZeroLengthPost) {
    LocalHttpServer server("answer");
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(AM_HttpPost(server.Url().c_str(), ""), "answer");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The header is matched exactly as sent, including its case and the single space.
    EXPECT_NE(requests[0].headers.find("Content-Length: 0\r\n"), std::string::npos) << requests[0].headers;
    EXPECT_TRUE(requests[0].body.empty());
}

TEST_F(HttpPost, AnswerIsCutAtItsFirstZeroByte) {
    // The explicit length of 12 keeps the zero byte and "after"; the bare literal would stop at
    // the zero byte.
    LocalHttpServer server(std::string("before\0after", 12));
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(AM_HttpPost(server.Url().c_str(), "x=1"), "before");
}

TEST_F(HttpPost, ClosedPortGivesEmptyString) {
    int port;
    {
        LocalHttpServer server("never");
        port = server.port();
    }  // listener closed: nothing listens there now
    ASSERT_NE(port, 0);
    EXPECT_EQ(AM_HttpPost(("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), "x=1"), "");
}

}  // namespace
