/*
 * A TLS test server. The constructor creates an OpenSSL context, a P-256 key and a self-signed
 * certificate, and writes the certificate to the given file as PEM. Only then does it open the
 * listening socket and start the serve thread. serve handles one connection at a time: handshake,
 * read until HttpTestServer::isWholeRequest holds, write the fixed answer, close. Its counters are
 * atomics because the test reads them from another thread. The destructor sets m_stopping, joins
 * the thread and frees the OpenSSL objects.
 */
#pragma once
// An HTTPS server on 127.0.0.1 with a certificate made up for the run (for IP 127.0.0.1, signed
// by itself): it answers every whole request with one fixed answer and records what arrived.
// A client that trusts the certificate file gets the answer; any other client must refuse the
// handshake before sending a byte of its request.

#include "support/http_test_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>

namespace zendrel::testing {

class TlsTestServer {
public:
    TlsTestServer(std::filesystem::path certificateFile, std::string answer)
        : m_certificateFile(std::move(certificateFile)), m_answer(std::move(answer))
    {
        m_context = SSL_CTX_new(TLS_server_method());
        m_key = EVP_EC_gen("P-256");
        m_certificate = selfSigned(m_key);
        // Any failure leaves m_listener at -1, so ok() is false and no thread starts.
        if (!m_context || !m_key || !m_certificate || SSL_CTX_use_certificate(m_context, m_certificate) != 1
            || SSL_CTX_use_PrivateKey(m_context, m_key) != 1 || !writeCertificate())
            return;
        m_listener = HttpTestServer::listeningSocket(16, m_port);
        if (m_listener >= 0)
            m_thread = std::thread([this] { serve(); });
    }

    ~TlsTestServer()
    {
        // serve checks m_stopping after each 20 ms poll, but a connection in progress can delay
        // the join by up to its 5 s read limit.
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
        SSL_CTX_free(m_context);
    }

    bool ok() const { return m_listener >= 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/v1/messages"; }
    int handshakes() const { return m_handshakes.load(); }
    int refusedHandshakes() const { return m_refused.load(); }
    // Bytes of requests received after a completed handshake.
    std::size_t requestBytes() const { return m_requestBytes.load(); }

private:
    static X509* selfSigned(EVP_PKEY* key)
    {
        X509* certificate = X509_new();
        if (!certificate || !key)
            return certificate;
        // Version value 2 means X.509 v3. The certificate is valid from 60 s before now until one
        // hour later.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer equals subject, and the certificate is signed with its own key.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        // The IP alternative name lets a client verify an address of 127.0.0.1. CA:TRUE lets the
        // file serve as a trust anchor.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(certificate, extension, -1);
            // X509_add_ext stores its own copy, so this extension is freed on each pass.
            X509_EXTENSION_free(extension);
        }
        X509_sign(certificate, key, EVP_sha256());
        return certificate;
    }

    bool writeCertificate()
    {
        std::FILE* file = std::fopen(m_certificateFile.c_str(), "w");
        if (!file)
            return false;
        bool written = PEM_write_X509(file, m_certificate) == 1;
        // Reports success only when both the PEM write and the fclose succeeded.
        return std::fclose(file) == 0 && written;
    }

    void serve()
    {
        while (!m_stopping) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket < 0)
                continue;
            timeval limit{5, 0}; // a client that stops mid-handshake must not hold the server
            setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, socket);
            // A client that rejects the certificate or drops the connection counts as refused.
            if (SSL_accept(ssl) == 1) {
                ++m_handshakes;
                std::string request;
                char buffer[4096];
                int n = 0;
                // Stops on a whole request, or when SSL_read returns 0 or less (closed connection
                // or timeout). The answer is written in either case.
                while (!HttpTestServer::isWholeRequest(request) && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
                    request.append(buffer, static_cast<std::size_t>(n));
                    m_requestBytes += static_cast<std::size_t>(n);
                }
                SSL_write(ssl, m_answer.data(), static_cast<int>(m_answer.size()));
                SSL_shutdown(ssl);
            } else {
                ++m_refused;
                // Clears this thread's OpenSSL error queue so the failure cannot leak into the
                // next connection's calls.
                ERR_clear_error();
            }
            SSL_free(ssl);
            close(socket);
        }
    }

    std::filesystem::path m_certificateFile;
    std::string m_answer;
    SSL_CTX* m_context = nullptr;
    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_handshakes{0};
    std::atomic<int> m_refused{0};
    std::atomic<std::size_t> m_requestBytes{0};
};

} // namespace zendrel::testing
