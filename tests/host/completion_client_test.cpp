// The completion client against a real HTTP server on 127.0.0.1 that checks each request byte
// for byte and answers every case of the Messages API the client must tell apart.
#include "host/completion_client.h"
#include "support/http_test_server.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

using namespace zendrel::completion;
using zendrel::testing::HttpTestServer;
using zendrel::testing::TlsTestServer;
using zendrel::testing::UnansweringPort;
using namespace std::chrono_literals;

namespace {

// A proxy named in the environment must not stand between the client and the local server.
[[maybe_unused]] const int noProxy = setenv("no_proxy", "*", 1);

const std::string kKey = "sk-ant-test-0123";

std::string expectedRequest(int port, const std::string& body)
{
    return "POST /v1/messages HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nAccept: */*\r\ncontent-type: application/json\r\nx-api-key: " + kKey
        + "\r\nanthropic-version: 2023-06-01\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

CompletionResult completeOnce(HttpTestServer& server, TransportSettings limits = {})
{
    CompletionClient client(server.url(), limits);
    return client.complete(kKey, "Answer with a query.", "rows where id is 7");
}

std::string describe(const CompletionResult& result)
{
    return result ? "text: " + result.value() : result.error().code + ": " + result.error().message;
}

CompletionError error(const char* code, const char* message)
{
    return {code, message};
}

} // namespace

TEST(CompletionClient, RequestBodyIsCompactWithKeysInOrderAndTextsEscaped)
{
    EXPECT_EQ(requestBody("sys", "usr"),
              R"({"max_tokens":512,"messages":[{"content":"usr","role":"user"}],)"
              R"("model":"claude-haiku-4-5-20251001","system":"sys"})");
    // Quotes, backslashes, control characters and lone surrogates are escaped; the rest is sent as is.
    EXPECT_EQ(requestBody("a\"b\\c\n\t\x01", "\xed\xa0\x80 \xe2\x80\xa8 \xf0\x9f\x98\x80"),
              R"({"max_tokens":512,"messages":[{"content":"\ud800 )" "\xe2\x80\xa8 \xf0\x9f\x98\x80"
              R"(","role":"user"}],"model":"claude-haiku-4-5-20251001","system":"a\"b\\c\n\t\u0001"})");
}

TEST(CompletionClient, SendsTheExactRequestAndReadsTheAnswerText)
{
    const std::string text = "  $.rows[?(@.id == 7)]\n \xf0\x9f\x94\x91 ";
    HttpTestServer server(HttpTestServer::replyWith(
        200, R"({"id":"msg_1","content":[{"type":"text","text":"  $.rows[?(@.id == 7)]\n \ud83d\udd11 "}],)"
             R"("stop_reason":"end_turn"})"));
    ASSERT_TRUE(server.ok());
    CompletionResult result = completeOnce(server);
    ASSERT_TRUE(result) << describe(result);
    EXPECT_EQ(result.value(), text) << "the answer is not trimmed or changed";
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0],
              expectedRequest(server.port(), requestBody("Answer with a query.", "rows where id is 7")));
}

TEST(CompletionClient, TellsEveryAnswerApart)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        CompletionResult expected;
    };
    const CompletionResult noText = CompletionResult::failure(error("bad-response", "No text in the model response."));
    const CompletionResult malformed = CompletionResult::failure(error("bad-response", "Malformed response."));
    const Case cases[] = {
        {"another block before the text", 200,
         R"({"content":[{"type":"tool_use","text":"no"},7,{"type":"text","text":"yes"}]})", std::string("yes")},
        {"empty first text block", 200, R"({"content":[{"type":"text","text":""},{"type":"text","text":"later"}]})",
         noText},
        {"text block without text", 200, R"({"content":[{"type":"text"},{"type":"text","text":"later"}]})", noText},
        {"no content", 200, R"({"stop_reason":"end_turn"})", noText},
        {"content not an array", 200, R"({"content":{"type":"text","text":"x"}})", noText},
        {"answer not an object", 200, R"(["text"])", noText},
        {"refusal with text", 200, R"({"content":[{"type":"text","text":"I would"}],"stop_reason":"refusal"})",
         CompletionResult::failure(error("refusal", "The model declined that request."))},
        {"body not JSON", 200, "<html>gateway</html>", malformed},
        {"empty body", 200, "", malformed},
        {"any 2xx status", 203, R"({"content":[{"type":"text","text":"ok"}]})", std::string("ok")},
        {"400", 400, R"({"type":"error"})", CompletionResult::failure(error("bad-request", "Request was rejected."))},
        {"401", 401, R"({"type":"error"})", CompletionResult::failure(error("auth", "API key rejected."))},
        {"429", 429, "", CompletionResult::failure(error("rate-limit", "Rate limited by Anthropic."))},
        {"500", 500, "not read", CompletionResult::failure(error("http", "Anthropic returned HTTP 500."))},
        {"529", 529, "{}", CompletionResult::failure(error("http", "Anthropic returned HTTP 529."))},
    };
    for (const Case& c : cases) {
        HttpTestServer server(HttpTestServer::replyWith(c.status, c.body));
        CompletionResult result = completeOnce(server);
        EXPECT_EQ(describe(result), describe(c.expected)) << c.name;
    }
}

TEST(CompletionClient, ConnectionFailuresAreNetworkErrorsAndABrokenBodyIsMalformed)
{
    HttpTestServer dropped([](HttpTestServer&, int, const std::string&) {}); // closes without a word
    EXPECT_EQ(describe(completeOnce(dropped)), "network: Could not reach Anthropic.");

    HttpTestServer broken([](HttpTestServer&, int socket, const std::string&) {
        HttpTestServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"content\":[");
    });
    EXPECT_EQ(describe(completeOnce(broken)), "bad-response: Malformed response.");

    HttpTestServer garbage([](HttpTestServer&, int socket, const std::string&) {
        HttpTestServer::sendAll(socket, "this is not HTTP\r\n\r\n");
    });
    EXPECT_EQ(describe(completeOnce(garbage)), "network: Could not reach Anthropic.");

    int port = 0;
    int closed = HttpTestServer::listeningSocket(1, port);
    close(closed); // nothing listens there any more
    CompletionClient client("http://127.0.0.1:" + std::to_string(port) + "/v1/messages");
    EXPECT_EQ(describe(client.complete(kKey, "s", "u")), "network: Could not reach Anthropic.");
}

TEST(CompletionClient, NeverFollowsARedirect)
{
    HttpTestServer elsewhere(HttpTestServer::replyWith(200, R"({"content":[{"type":"text","text":"leaked"}]})"));
    for (int status : {301, 302, 303, 307, 308}) {
        HttpTestServer server(HttpTestServer::replyWith(status, "", "Location: " + elsewhere.url() + "\r\n"));
        EXPECT_EQ(describe(completeOnce(server)),
                  "http: Anthropic returned HTTP " + std::to_string(status) + ".");
    }
    EXPECT_EQ(elsewhere.connectionCount(), 0) << "the key and the prompt went to another host";
}

TEST(CompletionClient, GivesUpAConnectionAttemptAfterTheConnectTimeout)
{
    UnansweringPort silent;
    ASSERT_TRUE(silent.ok());
    CompletionClient client(silent.url(), TransportSettings{"", 500ms, 120s});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(describe(client.complete(kKey, "s", "u")), "network: Could not reach Anthropic.");
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 10s);
}

TEST(CompletionClient, AStalledAnswerEndsButASlowOneThatKeepsComingIsNotCutOff)
{
    HttpTestServer stalled([](HttpTestServer& self, int, const std::string&) { self.waitForStop(60s); });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(describe(completeOnce(stalled, TransportSettings{"", 30s, 1s})), "network: Could not reach Anthropic.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // Headers first, then one byte of body every 300 ms for well over the stall limit.
    HttpTestServer slow([](HttpTestServer& self, int socket, const std::string&) {
        std::string body = R"({"content":[{"type":"text","text":"slow"}]})";
        HttpTestServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
        for (std::size_t i = 0; i < body.size(); i += 6) {
            self.waitForStop(300ms);
            HttpTestServer::sendAll(socket, body.substr(i, 6));
        }
    });
    EXPECT_EQ(describe(completeOnce(slow, TransportSettings{"", 30s, 1s})), "text: slow");

    // A connection attempt that waits longer than the stall limit (the accept queue is full for
    // 1.5 s) is governed by the connect timeout alone; the stall clock starts once connected.
    UnansweringPort queueFull;
    ASSERT_TRUE(queueFull.ok());
    std::thread late([listener = queueFull.listener()] {
        std::this_thread::sleep_for(1500ms);
        close(::accept(listener, nullptr, nullptr)); // the connection that filled the queue
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) <= 0)
            return; // the client gave up: the test fails on its answer
        int socket = ::accept(listener, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        ssize_t n = 0;
        while (!HttpTestServer::isWholeRequest(request) && (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            request.append(buffer, static_cast<std::size_t>(n));
        HttpTestServer::sendAll(socket, HttpTestServer::answer(200, R"({"content":[{"type":"text","text":"late"}]})"));
        close(socket);
    });
    CompletionClient client(queueFull.url(), TransportSettings{"", 30s, 1s});
    EXPECT_EQ(describe(client.complete(kKey, "s", "u")), "text: late");
    late.join();
}

TEST(CompletionClient, RequestsRunSideBySideAndAbortAllEndsThem)
{
    HttpTestServer server(HttpTestServer::stallWhenAsked("hang"));
    CompletionClient client(server.url());
    auto hanging = std::async(std::launch::async, [&] { return client.complete(kKey, "s", "hang"); });
    EXPECT_EQ(describe(client.complete(kKey, "s", "quick")), "text: quick") << "one request does not wait for another";

    auto start = std::chrono::steady_clock::now();
    client.abortAll();
    EXPECT_EQ(describe(hanging.get()), "network: Could not reach Anthropic.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    int connections = server.connectionCount();
    EXPECT_EQ(describe(client.complete(kKey, "s", "quick")), "network: Could not reach Anthropic.");
    EXPECT_EQ(server.connectionCount(), connections) << "nothing is sent after abortAll";
}

TEST(CompletionClient, SpeaksTlsAndSendsNothingToAServerItCannotVerify)
{
    std::filesystem::path certificate =
        std::filesystem::temp_directory_path() / ("zendrel-tls-" + std::to_string(getpid()) + ".pem");
    TlsTestServer server(certificate, HttpTestServer::answer(200, R"({"content":[{"type":"text","text":"over TLS"}]})"));
    ASSERT_TRUE(server.ok());

    CompletionClient trusting(server.url(), TransportSettings{certificate.string(), 30s, 120s});
    EXPECT_EQ(describe(trusting.complete(kKey, "s", "u")), "text: over TLS");
    std::size_t received = server.requestBytes();
    EXPECT_GT(received, 0u);

    // With the system's certificates, as the product runs, the made-up certificate is refused
    // during the handshake: the key never leaves.
    CompletionClient product(server.url());
    EXPECT_EQ(describe(product.complete(kKey, "s", "u")), "network: Could not reach Anthropic.");
    EXPECT_EQ(server.requestBytes(), received);
    EXPECT_EQ(server.handshakes(), 1);
    std::filesystem::remove(certificate);
}
