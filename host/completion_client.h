#pragma once
// One completion request to the Anthropic Messages API over libcurl, without Qt: the fixed
// request, the transport limits, and the answer or one of the error kinds. Blocking; any number
// of requests may run at once on different threads.

#include "core/result.h"

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace zendrel::completion {

inline constexpr std::string_view kAnthropicEndpoint = "https://api.anthropic.com/v1/messages";
inline constexpr std::string_view kModel = "claude-haiku-4-5-20251001";
inline constexpr std::string_view kApiVersion = "2023-06-01";
inline constexpr int kMaxTokens = 512;

// A failure: `code` is one of "no-key", "network", "bad-request", "auth", "rate-limit", "http",
// "bad-response", "refusal"; `message` is the text that goes with it.
struct CompletionError {
    std::string code;
    std::string message;
    bool operator==(const CompletionError&) const = default;
};

// The answer's text (WTF-8, unchanged) or the failure.
using CompletionResult = Result<std::string, CompletionError>;

CompletionError noKeyError();
CompletionError networkError();
// The error of a final status outside 200..299.
CompletionError statusError(long status);

struct TransportSettings {
    // Certificates the server's must chain to, as a PEM file; empty: the system's certificates
    // (the product's only setting). Tests name a certificate of their own here.
    std::string caFile;
    // A connection attempt gives up after this long.
    std::chrono::milliseconds connectTimeout{30000};
    // Once connected, a transfer that moves no byte for this long ends as a network failure;
    // a slow answer that keeps arriving is never cut off.
    std::chrono::milliseconds stallLimit{120000};
};

// The request body: compact JSON with max_tokens, messages, model, system in that order.
// `system` and `user` are WTF-8 and sent unchanged.
std::string requestBody(std::string_view system, std::string_view user);

// Reads a complete body that came with a status in 200..299.
CompletionResult readAnswer(std::string_view body);

class CompletionClient {
public:
    // `endpoint` is the full URL of the Messages API (the product passes kAnthropicEndpoint).
    explicit CompletionClient(std::string endpoint, TransportSettings transport = {});
    ~CompletionClient();
    CompletionClient(const CompletionClient&) = delete;
    CompletionClient& operator=(const CompletionClient&) = delete;

    // Sends one request with `key` and answers the text or the failure. Redirects are never
    // followed: the key and the prompt go to the endpoint and nowhere else.
    CompletionResult complete(std::string_view key, std::string_view system, std::string_view user) const;

    // Ends every request in flight within about a second, and every later one at once, as a
    // network failure; for shutting down.
    void abortAll();

    const std::string& endpoint() const { return m_endpoint; }

private:
    std::string m_endpoint;
    TransportSettings m_transport;
    std::atomic<bool> m_aborting{false};
};

} // namespace zendrel::completion
