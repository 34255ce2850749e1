/*
 * Implements the host's command table by converting between Qt strings and the standard strings of
 * the files, credentials and completion layers. Each file command calls one files function and
 * turns its error text into a CommandResult failure. The keychain commands go through one
 * CredentialStore, and llm_complete uses that store and the CompletionClient together. Paths
 * queued by queueOpenPaths wait in a PendingOpens queue until take_pending_opens collects them.
 */
#include "host/host_command_table.h"

#include "host/document_files.h"
#include "host/main_window.h"
#include "host/qt_wtf8.h"

namespace zendrel {

namespace {

// An absent stamp stays absent rather than becoming an empty QString.
std::optional<QString> toQt(const std::optional<std::string>& text)
{
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

// T is the command's result type and U the file call's; only the error text is carried over.
template <class T, class U>
CommandResult<T> failed(const files::FileResult<U>& result)
{
    return CommandResult<T>::failure(QString::fromStdString(result.error()));
}

// Decodes the bytes as UTF-8 with their explicit length, so an embedded NUL does not end the text.
QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Delegates with a default HostServices: the product's credential service name, endpoint and
// transport settings.
HostCommandTable::HostCommandTable(QObject* parent) : HostCommandTable(HostServices{}, parent) {}

HostCommandTable::HostCommandTable(HostServices services, QObject* parent)
    : CommandTable(parent)
    , m_credentials(std::move(services.credentialService))
    , m_completion(std::move(services.completionEndpoint), services.transport)
{
}

HostCommandTable::~HostCommandTable()
{
    // runHost also calls cancelBlockingWork before this object is destroyed, so on a normal exit
    // it runs twice.
    cancelBlockingWork();
}

void HostCommandTable::cancelBlockingWork()
{
    m_credentials.cancel();
    m_completion.abortAll();
}

void HostCommandTable::setWindow(MainWindow* window)
{
    m_window = window;
}

void HostCommandTable::queueOpenPaths(const QStringList& paths)
{
    // Returning here means no pendingOpen signal and no raised window for an empty list.
    if (paths.isEmpty())
        return;
    m_pending.append(paths);
    emit pendingOpen();
    // m_window is a QPointer, so a destroyed window reads as null here, just as an unset one does.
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
    // A null Text is passed to writeDoc as zero bytes.
    std::string_view bytes = text ? text->view() : std::string_view();
    files::FileResult<files::WriteInfo> written = files::writeDoc(path.toStdString(), bytes, expected, replaceReadOnly);
    if (!written)
        return failed<WriteDocResult>(written);
    // status() is converted as Latin-1; the refusal text is passed through as writeDoc gave it.
    return WriteDocResult{QString::fromLatin1(written.value().status()), toQt(written.value().stamp),
                          QString::fromStdString(written.value().refusal)};
}

CommandResult<Nothing> HostCommandTable::write_export_bytes(const QString& path, const QString& dataB64)
{
    // The base64 text is passed through undecoded.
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
    // A failed read counts as no key, so this command never reports a failure; only a successful
    // read that holds a value gives true.
    credentials::StoreResult<std::optional<std::string>> key = m_credentials.readKey();
    return key && key.value().has_value();
}

CommandResult<Nothing> HostCommandTable::keychain_set(const QString& key)
{
    credentials::StoreResult<credentials::Nothing> stored = m_credentials.setKey(toWtf8(key));
    if (!stored)
        return CommandResult<Nothing>::failure(fromUtf8(stored.error()));
    return Nothing{};
}

CommandResult<Nothing> HostCommandTable::keychain_delete()
{
    credentials::StoreResult<credentials::Nothing> removed = m_credentials.deleteKey();
    if (!removed)
        return CommandResult<Nothing>::failure(fromUtf8(removed.error()));
    return Nothing{};
}

CommandResult<QString, LlmError> HostCommandTable::llm_complete(const QString& system, const QString& user)
{
    using Answer = CommandResult<QString, LlmError>;
    // Copies both the code and the message of a completion error into the LlmError answer.
    auto failedWith = [](const completion::CompletionError& error) {
        return Answer::failure(LlmError{fromUtf8(error.code), fromUtf8(error.message)});
    };
    // Read afresh for every request, on this worker thread; the key goes no further than the
    // request's header.
    credentials::StoreResult<std::optional<std::string>> key = m_credentials.readKey();
    // A failed read and an empty store give the same noKeyError, so the caller cannot tell them
    // apart.
    if (!key || !key.value())
        return failedWith(completion::noKeyError());
    completion::CompletionResult answer = m_completion.complete(*key.value(), toWtf8(system), toWtf8(user));
    if (!answer)
        return failedWith(answer.error());
    return toQString(answer.value());
}

} // namespace zendrel
