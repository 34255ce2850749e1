/*
 * Sends one completion request through a libcurl easy handle and turns the outcome into text or a
 * coded error. complete builds the body with requestBody, sets the headers and transport options,
 * and points three callbacks at one Transfer record on its stack. onBody caps the body, onHeader
 * counts bytes, and onProgress ends the transfer on an abort or a stall. Afterwards the stop flag
 * and the status are checked before the body, so only a complete 2xx body reaches readAnswer. The
 * abort flag is atomic, so abortAll may run on another thread while requests are in flight.
 */
#include "host/completion_client.h"

#include "core/read_document.h"
#include "core/text_forms.h"
#include "core/utf8_validate.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zendrel::completion {

namespace {

// An answer of 512 tokens is a few kilobytes; a body past this is not one.
constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;

const char* const kMalformed = "Malformed response.";
const char* const kNoText = "No text in the model response.";

CompletionResult failure(CompletionError error)
{
    return CompletionResult::failure(std::move(error));
}

CompletionError badResponse(const char* message)
{
    return {"bad-response", message};
}

// What one transfer has seen; the callbacks run on the requesting thread.
struct Transfer {
    // Lets onProgress ask libcurl whether the connection is up yet.
    CURL* easy = nullptr;
    // Points at the client's flag; onProgress reads it on every call.
    const std::atomic<bool>* aborting = nullptr;
    std::chrono::milliseconds stallLimit{};
    std::string body;
    bool bodyTooLong = false;
    std::size_t bytesMoved = 0; // headers and body received, plus request bytes sent
    curl_off_t sent = 0;
    // The value of bytesMoved at the previous progress call; any difference counts as movement and
    // restarts the stall clock.
    std::size_t movedAtLastCheck = 0;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
    bool connected = false;
    bool stopped = false; // stalled or aborted: a network failure whatever arrived before
};

// Bytes are counted before the cap check, so even a refused chunk counts as movement. Returning
// fewer bytes than were offered makes libcurl fail the transfer, and complete then reports a
// malformed answer because bodyTooLong is set.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    transfer->bytesMoved += bytes;
    if (transfer->body.size() + bytes > kMaxBodyBytes) {
        transfer->bodyTooLong = true;
        return 0; // ends the transfer with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user)
{
    // Header bytes only count as movement; they are not stored.
    static_cast<Transfer*>(user)->bytesMoved += size * count;
    return size * count;
}

// Called about once a second even while nothing moves: the place to notice a stall.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->aborting->load()) {
        transfer->stopped = true;
        return 1;
    }
    // uploaded is a running total, so only the growth since the last call is added; totals of 1000
    // and then 1500 add 500.
    if (uploaded > transfer->sent) {
        transfer->bytesMoved += static_cast<std::size_t>(uploaded - transfer->sent);
        transfer->sent = uploaded;
    }
    auto now = std::chrono::steady_clock::now();
    if (!transfer->connected) {
        // Until the connection stands the connect timeout governs; the stall clock starts then.
        curl_off_t connectTime = 0;
        // The connect time stays zero until the connection stands, so until then every call resets
        // lastMove.
        transfer->connected = curl_easy_getinfo(transfer->easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK
            && connectTime > 0;
        if (!transfer->connected) {
            transfer->lastMove = now;
            return 0;
        }
    }
    if (transfer->bytesMoved != transfer->movedAtLastCheck) {
        transfer->movedAtLastCheck = transfer->bytesMoved;
        transfer->lastMove = now;
    } else if (now - transfer->lastMove >= transfer->stallLimit) {
        transfer->stopped = true;
        return 1;
    }
    return 0;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Returns the new head of the list; the first call starts from null.
curl_slist* appendHeader(curl_slist* list, const std::string& line)
{
    return curl_slist_append(list, line.c_str());
}

} // namespace

CompletionError noKeyError()
{
    return {"no-key", "No API key set."};
}

CompletionError networkError()
{
    return {"network", "Could not reach Anthropic."};
}

// Three statuses get codes of their own. Any other status, for example 503, becomes "http" with
// the number in its message.
CompletionError statusError(long status)
{
    switch (status) {
    case 400: return {"bad-request", "Request was rejected."};
    case 401: return {"auth", "API key rejected."};
    case 429: return {"rate-limit", "Rate limited by Anthropic."};
    default: return {"http", "Anthropic returned HTTP " + std::to_string(status) + "."};
    }
}

// The reserve covers both texts plus the fixed keys; escaping can still grow the string past it.
// Inside the message object, content comes before role, which keeps the keys in alphabetical order
// there too.
std::string requestBody(std::string_view system, std::string_view user)
{
    std::string body;
    body.reserve(system.size() + user.size() + 160);
    body.append("{\"max_tokens\":").append(std::to_string(kMaxTokens));
    body.append(",\"messages\":[{\"content\":");
    appendJsonString(body, user);
    body.append(",\"role\":\"user\"}],\"model\":");
    appendJsonString(body, kModel);
    body.append(",\"system\":");
    appendJsonString(body, system);
    body.push_back('}');
    return body;
}

// The checks run in this order: invalid UTF-8 or unparsable JSON is malformed, a root that is not
// an object has no text, and a refusal stop reason wins over any content.
CompletionResult readAnswer(std::string_view body)
{
    if (!isValidUtf8(body))
        return failure(badResponse(kMalformed));
    ReadResult read = readJson(TextBuffer::fromString(body));
    if (!read.store)
        return failure(badResponse(kMalformed));
    const DocumentStore& store = *read.store;
    NodeId root = store.root();
    if (store.kind(root) != ValueKind::Object)
        return failure(badResponse(kNoText));
    auto textMember = [&store](NodeId object, std::string_view key) -> std::optional<std::string_view> {
        std::optional<NodeId> member = store.member(object, key);
        if (!member || store.kind(*member) != ValueKind::String)
            return std::nullopt;
        return store.string(*member);
    };
    // textMember answers nullopt for a missing or non-string member, and nullopt never equals
    // "refusal", so such bodies go on to the content check.
    if (textMember(root, "stop_reason") == std::string_view("refusal"))
        return failure({"refusal", "The model declined that request."});
    std::optional<NodeId> content = store.member(root, "content");
    if (content && store.kind(*content) == ValueKind::Array) {
        for (std::size_t i = 0; i < store.size(*content); ++i) {
            // Blocks that are not objects, or whose type is not "text", are skipped. An empty or
            // missing text in the first text block fails as no text, even when a later block
            // carries text.
            NodeId block = store.child(*content, i);
            if (store.kind(block) != ValueKind::Object || textMember(block, "type") != std::string_view("text"))
                continue;
            std::optional<std::string_view> text = textMember(block, "text");
            if (text && !text->empty())
                return std::string(*text);
            break; // only the first text block counts
        }
    }
    return failure(badResponse(kNoText));
}

CompletionClient::CompletionClient(std::string endpoint, TransportSettings transport)
    : m_endpoint(std::move(endpoint)), m_transport(std::move(transport))
{
    // Not thread-safe in older libcurl: done once, before any request thread starts.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CompletionClient::~CompletionClient() = default;

void CompletionClient::abortAll()
{
    // Nothing ever clears the flag, so after abortAll every later complete fails at once.
    m_aborting.store(true);
}

CompletionResult CompletionClient::complete(std::string_view key, std::string_view system, std::string_view user) const
{
    if (m_aborting.load())
        return failure(networkError());
    // The easy handle and the header list are freed by their unique_ptrs on every return path.
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy)
        return failure(networkError());
    std::string body = requestBody(system, user);
    curl_slist* list = nullptr;
    list = appendHeader(list, "content-type: application/json");
    list = appendHeader(list, "x-api-key: " + std::string(key));
    list = appendHeader(list, "anthropic-version: " + std::string(kApiVersion));
    list = appendHeader(list, "Expect:"); // no 100-continue round trip for larger prompts
    std::unique_ptr<curl_slist, ListFree> headers(list);

    Transfer transfer;
    transfer.easy = easy.get();
    transfer.aborting = &m_aborting;
    transfer.stallLimit = m_transport.stallLimit;
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, m_endpoint.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    // The protocol list is only set when the libcurl headers are recent enough to define the
    // option.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
#endif
    // Keeps libcurl from using signals, which matters because requests run on several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_transport.caFile.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, m_transport.caFile.c_str());
    } else {
#ifdef _WIN32
        curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_transport.connectTimeout.count()));
    // There is no overall time limit. Only the connect timeout and the stall check in onProgress
    // end a slow transfer.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so body has to live until curl_easy_perform returns, as it
    // does here as a local.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default; turning them on is what lets onProgress see aborts and
    // stalls.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    CURLcode code = curl_easy_perform(h);
    long status = 0;
    // The status stays 0 when no response line arrived, and the next check reads that as a network
    // failure.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.stopped || status == 0)
        return failure(networkError());
    if (status < 200 || status > 299)
        return failure(statusError(status));
    // The status arrived but the body broke off (or grew past any answer): not an answer.
    if (code != CURLE_OK || transfer.bodyTooLong)
        return failure(badResponse(kMalformed));
    return readAnswer(transfer.body);
}

} // namespace zendrel::completion
