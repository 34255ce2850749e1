#pragma once
// What the table and flat benchmarks share: the document read as the application reads it, the
// CPU time of a phase, and the memory one phase adds (the kernel's peak resident size is reset
// before the phase, Linux: /proc/self/clear_refs, and the peak after it is compared with the
// resident size before it).

#include "core/read_document.h"
#include "host/document_files.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace zendrel::bench {

// The file read and parsed as the application does; exits with the CLI's status on failure.
inline DocumentStore readForBench(const std::string& path)
{
    auto read = files::readDoc(std::filesystem::absolute(path).string());
    if (!read) { std::fprintf(stderr, "%s\n", read.error().c_str()); std::exit(2); }
    ReadResult doc = readDocument(std::filesystem::path(path).filename().string(), read.value().text);
    if (!doc.store) { std::fprintf(stderr, "%s\n", doc.error->text().c_str()); std::exit(1); }
    return std::move(*doc.store);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when unknown.
inline unsigned long long statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0 && line.size() > std::strlen(field) && line[std::strlen(field)] == ':')
            return std::stoull(line.substr(std::strlen(field) + 1)) * 1024;
    }
    return 0;
}

// CPU time (user and system) this process has used so far, in milliseconds: on a shared machine
// a phase's CPU time says more about its cost than its wall time.
inline double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

class PhaseMemory {
public:
    PhaseMemory()
    {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f); // resets the peak resident size
            std::fclose(f);
        }
        m_before = statusBytes("VmRSS");
    }
    // Peak resident size since the phase began, beyond the resident size before it.
    unsigned long long added() const
    {
        unsigned long long peak = statusBytes("VmHWM");
        return peak > m_before ? peak - m_before : 0;
    }

private:
    unsigned long long m_before = 0;
};

} // namespace zendrel::bench
