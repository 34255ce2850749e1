#pragma once
// A command table for tests: files answered from memory, every call recorded.

#include "host/command_table.h"

#include <QMap>

namespace zendrel::test {

class FakeCommandTable : public CommandTable {
public:
    struct File {
        std::string bytes;
        std::optional<QString> stamp;
    };
    QMap<QString, File> files;
    QStringList pending;
    QStringList calls; // "name:path" per file command
    std::optional<QString> forcedWriteStatus; // answer every write_doc with this status
    QStringList readOnly;                     // paths whose writes answer "read-only" unless replaced

    CommandResult<StatDocResult> stat_doc(const QString& path) override
    {
        calls << QStringLiteral("stat_doc:") + path;
        if (!files.contains(path))
            return CommandResult<StatDocResult>::failure(QStringLiteral("No such file or directory (os error 2)"));
        return StatDocResult{files[path].bytes.size(), files[path].stamp};
    }
    CommandResult<ReadDocResult> read_doc(const QString& path) override
    {
        calls << QStringLiteral("read_doc:") + path;
        if (!files.contains(path))
            return CommandResult<ReadDocResult>::failure(QStringLiteral("No such file or directory (os error 2)"));
        return ReadDocResult{TextBuffer::fromString(files[path].bytes), files[path].stamp};
    }
    CommandResult<WriteDocResult> write_doc(const QString& path, const Text& text,
                                            const std::optional<QString>& expectedStamp,
                                            bool replaceReadOnly) override
    {
        calls << QStringLiteral("write_doc:") + path + (replaceReadOnly ? QStringLiteral(":replace-read-only") : QString());
        if (forcedWriteStatus)
            return WriteDocResult{*forcedWriteStatus, std::nullopt, {}};
        if (expectedStamp && (!files.contains(path) || files[path].stamp != expectedStamp))
            return WriteDocResult{QStringLiteral("conflict"), std::nullopt, {}};
        if (readOnly.contains(path) && !replaceReadOnly)
            return WriteDocResult{QStringLiteral("read-only"), std::nullopt, QStringLiteral("Permission denied (os error 13)")};
        QString stamp = QStringLiteral("stamp-%1").arg(++m_writes);
        files[path] = File{std::string(text->view()), stamp};
        return WriteDocResult{QStringLiteral("saved"), stamp, {}};
    }
    CommandResult<Nothing> write_export_bytes(const QString& path, const QString& dataB64) override
    {
        calls << QStringLiteral("write_export_bytes:") + path;
        files[path] = File{dataB64.toStdString(), std::nullopt};
        return Nothing{};
    }
    CommandResult<Nothing> write_export_stream(const QString& path, const ExportProducer& produce) override
    {
        calls << QStringLiteral("write_export_stream:") + path;
        std::string bytes;
        StringSink sink(bytes);
        if (std::optional<std::string> failure = produce(sink))
            return CommandResult<Nothing>::failure(QString::fromStdString(*failure));
        files[path] = File{std::move(bytes), std::nullopt};
        return Nothing{};
    }
    QStringList take_pending_opens() override { return std::exchange(pending, {}); }
    CommandResult<bool> keychain_has() override { return false; }
    CommandResult<Nothing> keychain_set(const QString&) override { return Nothing{}; }
    CommandResult<Nothing> keychain_delete() override { return Nothing{}; }
    CommandResult<QString, LlmError> llm_complete(const QString&, const QString&) override
    {
        return CommandResult<QString, LlmError>::failure(LlmError{QStringLiteral("no-key"), QString()});
    }

private:
    int m_writes = 0;
};

} // namespace zendrel::test
