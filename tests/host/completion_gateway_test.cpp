// The completion gateway over llm_complete: the key read from a real gnome-keyring for each
// request, a real HTTP server on 127.0.0.1, answers back on the GUI thread, and the error
// record as the interface sees it.
#include "host/completion_gateway.h"
#include "host/credential_store.h"
#include "host/host_command_table.h"
#include "fake_command_table.h"
#include "support/http_test_server.h"
#include "support/session_bus_environment.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace zendrel;
using zendrel::testing::HttpTestServer;
using zendrel::testing::PrivateSessionBus;
using namespace std::chrono_literals;

namespace {

[[maybe_unused]] ::testing::Environment* const keyring =
    zendrel::testing::useSessionBus(PrivateSessionBus::Keyring::Unlocked);
[[maybe_unused]] const int noProxy = setenv("no_proxy", "*", 1);

using Answer = CommandResult<QString, LlmError>;

QString describe(const Answer& answer)
{
    return answer ? QStringLiteral("text: ") + answer.value()
                  : answer.error().code + QStringLiteral(": ") + answer.error().message;
}

// Sends one request and waits for its answer on the GUI thread.
Answer ask(CompletionGateway& gateway, QObject& context, const QString& user = QStringLiteral("rows"))
{
    std::optional<Answer> answer;
    gateway.complete({QStringLiteral("system"), user}, &context, [&answer](Answer result) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        answer = std::move(result);
    });
    EXPECT_FALSE(answer.has_value()) << "never answered before complete returns";
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000));
    return answer.value_or(Answer::failure(LlmError{QStringLiteral("test"), QStringLiteral("no answer")}));
}

std::string apiKeyOf(const std::string& request)
{
    std::size_t at = request.find("\r\nx-api-key: ");
    if (at == std::string::npos)
        return {};
    at += 13;
    return request.substr(at, request.find("\r\n", at) - at);
}

// An llm_complete that answers from a prepared record.
class RecordedCommandTable : public zendrel::test::FakeCommandTable {
public:
    Answer answer = QStringLiteral("text");
    Answer llm_complete(const QString&, const QString&) override { return answer; }
};

class CompletionGatewayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_credentials.deleteKey()); }

    HostServices servicesFor(const HttpTestServer& server)
    {
        HostServices services;
        services.completionEndpoint = server.url();
        return services;
    }

    credentials::CredentialStore m_credentials;
    QObject m_context;
};

} // namespace

TEST_F(CompletionGatewayTest, ReadsTheKeyAfreshForEachRequestAndSendsNothingWithoutOne)
{
    HttpTestServer server([](HttpTestServer&, int socket, const std::string& request) {
        std::string text = "answer with " + apiKeyOf(request).substr(0, 6);
        HttpTestServer::sendAll(socket, HttpTestServer::answer(200, R"({"content":[{"type":"text","text":")" + text + R"("}]})"));
    });
    HostCommandTable commands(servicesFor(server));
    CompletionGateway gateway(&commands);

    EXPECT_EQ(describe(ask(gateway, m_context)), QStringLiteral("no-key: No API key set."));
    EXPECT_EQ(server.connectionCount(), 0) << "nothing is sent without a key";

    ASSERT_TRUE(commands.keychain_set(QStringLiteral("sk-ant-first")));
    EXPECT_EQ(describe(ask(gateway, m_context)), QStringLiteral("text: answer with sk-ant"));
    ASSERT_TRUE(commands.keychain_set(QStringLiteral("sk-ant-second")));
    ask(gateway, m_context);
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(apiKeyOf(requests[0]), "sk-ant-first");
    EXPECT_EQ(apiKeyOf(requests[1]), "sk-ant-second") << "a key stored meanwhile is used from the next request";
}

TEST_F(CompletionGatewayTest, ErrorRecordsReachTheInterfaceAsLlmErrors)
{
    struct Case {
        const char* name;
        LlmError record;
        QString expected;
    };
    const Case cases[] = {
        {"a known code passes", {QStringLiteral("rate-limit"), QStringLiteral("Rate limited by Anthropic.")},
         QStringLiteral("rate-limit: Rate limited by Anthropic.")},
        {"an unknown code reads http", {QStringLiteral("teapot"), QStringLiteral("short and stout")},
         QStringLiteral("http: short and stout")},
        {"an empty code reads http", {QString(), QStringLiteral("m")}, QStringLiteral("http: m")},
        {"no message", {QStringLiteral("auth"), QString()}, QStringLiteral("auth: Native request failed.")},
    };
    RecordedCommandTable commands;
    CompletionGateway gateway(&commands);
    for (const Case& c : cases) {
        commands.answer = Answer::failure(c.record);
        EXPECT_EQ(describe(ask(gateway, m_context)), c.expected) << c.name;
    }
    commands.answer = QStringLiteral("  kept as is \n");
    EXPECT_EQ(describe(ask(gateway, m_context)), QStringLiteral("text:   kept as is \n"));
}

TEST_F(CompletionGatewayTest, BeforeTheHostIsConnectedEveryRequestFailsAsNotReady)
{
    CompletionGateway gateway(nullptr);
    EXPECT_EQ(describe(ask(gateway, m_context)), QStringLiteral("network: Native gateway not ready."));
}

TEST_F(CompletionGatewayTest, AnAnswerForACallerThatIsGoneIsDroppedWhileTheRequestRunsToItsEnd)
{
    HttpTestServer server([](HttpTestServer& self, int socket, const std::string&) {
        self.waitForStop(300ms);
        HttpTestServer::sendAll(socket, HttpTestServer::answer(200, R"({"content":[{"type":"text","text":"late"}]})"));
    });
    HostCommandTable commands(servicesFor(server));
    ASSERT_TRUE(commands.keychain_set(QStringLiteral("sk-ant-gone")));
    CompletionGateway gateway(&commands);
    auto caller = std::make_unique<QObject>();
    bool called = false;
    gateway.complete({QStringLiteral("s"), QStringLiteral("u")}, caller.get(), [&called](Answer) { called = true; });
    EXPECT_TRUE(QTest::qWaitFor([&server] { return server.connectionCount() == 1; }, 10000));
    caller.reset(); // the dialog was closed
    QTest::qWait(1000);
    EXPECT_FALSE(called);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CompletionGatewayTest, RequestsRunSideBySideAndClosingEndsAStalledOneAtOnce)
{
    HttpTestServer server(HttpTestServer::stallWhenAsked("stall"));
    HostCommandTable commands(servicesFor(server));
    ASSERT_TRUE(commands.keychain_set(QStringLiteral("sk-ant-pair")));
    auto gateway = std::make_unique<CompletionGateway>(&commands);
    bool stalledAnswered = false;
    gateway->complete({QStringLiteral("s"), QStringLiteral("stall")}, &m_context,
                      [&stalledAnswered](Answer) { stalledAnswered = true; });
    EXPECT_EQ(describe(ask(*gateway, m_context)), QStringLiteral("text: quick"));
    EXPECT_FALSE(stalledAnswered);

    // What the host does when the window has closed: nobody waits for the stalled answer.
    auto start = std::chrono::steady_clock::now();
    commands.cancelBlockingWork();
    gateway.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}
