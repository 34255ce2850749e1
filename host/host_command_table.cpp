#include "host/host_command_table.h"

#include "host/document_files.h"
#include "host/main_window.h"

namespace zendrel {

namespace {

const QString credentialStoreMissing = QStringLiteral("The credential store is not available in this build.");

std::optional<QString> toQt(const std::optional<std::string>& text)
{
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

template <class T, class U>
CommandResult<T> failed(const files::FileResult<U>& result)
{
    return CommandResult<T>::failure(QString::fromStdString(result.error()));
}

} // namespace

HostCommandTable::HostCommandTable(QObject* parent) : CommandTable(parent) {}

void HostCommandTable::setWindow(MainWindow* window)
{
    m_window = window;
}

void HostCommandTable::queueOpenPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_pending.append(paths);
    emit pendingOpen();
    if (m_window)
        m_window->raiseUnlessMinimised();
}

CommandResult<StatDocResult> HostCommandTable::stat_doc(const QString& path)
{
    files::FileResult<files::StatInfo> stat = files::statDoc(path.toStdString());
    if (!stat)
        return failed<StatDocResult>(stat);
    return StatDocResult{stat.value().size, toQt(stat.value().stamp)};
}

CommandResult<ReadDocResult> HostCommandTable::read_doc(const QString& path)
{
    files::FileResult<files::ReadInfo> read = files::readDoc(path.toStdString());
    if (!read)
        return failed<ReadDocResult>(read);
    return ReadDocResult{std::move(read.value().text), toQt(read.value().stamp)};
}

CommandResult<WriteDocResult> HostCommandTable::write_doc(const QString& path, const Text& text,
                                                          const std::optional<QString>& expectedStamp,
                                                          bool replaceReadOnly)
{
    std::optional<std::string> expected;
    if (expectedStamp)
        expected = expectedStamp->toStdString();
    std::string_view bytes = text ? text->view() : std::string_view();
    files::FileResult<files::WriteInfo> written = files::writeDoc(path.toStdString(), bytes, expected, replaceReadOnly);
    if (!written)
        return failed<WriteDocResult>(written);
    return WriteDocResult{QString::fromLatin1(written.value().status()), toQt(written.value().stamp),
                          QString::fromStdString(written.value().refusal)};
}

CommandResult<Nothing> HostCommandTable::write_export_bytes(const QString& path, const QString& dataB64)
{
    files::FileResult<files::Nothing> written =
        files::writeExportBytes(path.toStdString(), dataB64.toStdString());
    if (!written)
        return failed<Nothing>(written);
    return Nothing{};
}

QStringList HostCommandTable::take_pending_opens()
{
    return m_pending.take();
}

CommandResult<bool> HostCommandTable::keychain_has()
{
    return CommandResult<bool>::failure(credentialStoreMissing);
}

CommandResult<Nothing> HostCommandTable::keychain_set(const QString&)
{
    return CommandResult<Nothing>::failure(credentialStoreMissing);
}

CommandResult<Nothing> HostCommandTable::keychain_delete()
{
    return CommandResult<Nothing>::failure(credentialStoreMissing);
}

CommandResult<QString, LlmError> HostCommandTable::llm_complete(const QString&, const QString&)
{
    return CommandResult<QString, LlmError>::failure(
        LlmError{QStringLiteral("network"), QStringLiteral("Model requests are not available in this build.")});
}

} // namespace zendrel
