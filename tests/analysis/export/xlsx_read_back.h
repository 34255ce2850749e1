#pragma once
// Opens a workbook with a real spreadsheet reader (Python's openpyxl, Debian's python3-openpyxl)
// and gives back its sheet names and cells, so tests compare what a reader sees, not our bytes.

#include "core/read_document.h"
#include "core/text_forms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zendrel::testing {

struct ReadBackCell {
    std::string ref;   // "A1"
    std::string type;  // openpyxl's data type: "s" text, "n" number
    std::string value; // compact JSON text of the value: "\"a\"", "1", "1e+21", "null" for an empty cell
};

struct ReadBack {
    bool ok = false;
    bool unavailable = false; // no reader can be started on this platform: the check is skipped
    std::string failure;
    std::vector<std::string> sheets;
    std::string dimension;
    std::vector<std::vector<ReadBackCell>> rows;
};

inline const char* kReadBackScript = R"PY(
import json, sys
import openpyxl
books = []
for name in sys.argv[1:]:
    wb = openpyxl.load_workbook(name)
    ws = wb.worksheets[0]
    rows = [[[c.coordinate, c.data_type, c.value] for c in row] for row in ws.iter_rows()]
    books.append({"sheets": wb.sheetnames, "dimension": ws.dimensions, "rows": rows})
print(json.dumps(books))
)PY";

#ifndef _WIN32
// A python3 that can import openpyxl, or empty.
inline std::string pythonWithOpenpyxl()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        std::string command = std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return candidate;
    }
    return {};
}

inline std::string runCapturing(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}
#endif

// Reads every workbook in one run of the reader.
inline std::vector<ReadBack> readBackXlsx(const std::vector<std::string>& workbooks)
{
    std::vector<ReadBack> results(workbooks.size());
#ifdef _WIN32
    // The Windows tests run under Wine, which cannot start Linux's python3; the workbook bytes do
    // not depend on the platform, and the Linux run reads the same bytes back.
    for (ReadBack& r : results) {
        r.unavailable = true;
        r.failure = "reading a workbook back needs python3 with openpyxl, which the Windows build does not start";
    }
    return results;
#else
    static const std::string python = pythonWithOpenpyxl();
    auto failAll = [&](const std::string& why) {
        for (ReadBack& r : results) r.failure = why;
        return results;
    };
    if (python.empty())
        return failAll("python3 with openpyxl is needed to read workbooks back: install the Debian package "
                       "python3-openpyxl (bash scripts/setup.sh does)");
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zendrel-xlsx-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path script = dir / "read_back.py";
    std::ofstream(script) << kReadBackScript;
    std::string command = python + " '" + script.string() + "'";
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        fs::path book = dir / ("book" + std::to_string(i) + ".xlsx");
        std::ofstream(book, std::ios::binary) << workbooks[i];
        command += " '" + book.string() + "'";
    }
    std::string out = runCapturing(command + " 2>&1");
    fs::remove_all(dir);
    ReadResult json = readDocument("out.json", std::string_view(out));
    if (!json.store || json.store->kind(json.store->root()) != ValueKind::Array)
        return failAll("openpyxl could not read the workbook: " + out);
    const DocumentStore& s = *json.store;
    for (std::size_t b = 0; b < workbooks.size() && b < s.size(s.root()); ++b) {
        NodeId root = s.child(s.root(), b);
        ReadBack& result = results[b];
        NodeId sheets = *s.member(root, "sheets"), rows = *s.member(root, "rows");
        for (std::size_t i = 0; i < s.size(sheets); ++i) result.sheets.emplace_back(s.string(s.child(sheets, i)));
        result.dimension = std::string(s.string(*s.member(root, "dimension")));
        for (std::size_t r = 0; r < s.size(rows); ++r) {
            NodeId row = s.child(rows, r);
            result.rows.emplace_back();
            for (std::size_t c = 0; c < s.size(row); ++c) {
                NodeId cell = s.child(row, c);
                result.rows.back().push_back({std::string(s.string(s.child(cell, 0))),
                                              std::string(s.string(s.child(cell, 1))), jsonText(s, s.child(cell, 2))});
            }
        }
        result.ok = true;
    }
    return results;
#endif
}

inline ReadBack readBackXlsx(const std::string& workbook)
{
    return readBackXlsx(std::vector<std::string>{workbook}).front();
}

// The cell values of a read-back sheet, row by row, as compact JSON texts.
inline std::vector<std::vector<std::string>> readBackValues(const ReadBack& book)
{
    std::vector<std::vector<std::string>> values;
    for (const auto& row : book.rows) {
        values.emplace_back();
        for (const auto& cell : row) values.back().push_back(cell.value);
    }
    return values;
}

} // namespace zendrel::testing

// Fails the test when the workbook cannot be read back, and skips it where no reader can run.
#define ASSERT_READ_BACK(book)                                  \
    do {                                                        \
        if ((book).unavailable) GTEST_SKIP() << (book).failure; \
        ASSERT_TRUE((book).ok) << (book).failure;               \
    } while (false)
