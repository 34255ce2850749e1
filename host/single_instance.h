#pragma once
// The single-instance lock: the first copy listens on a per-user local socket; a later copy
// hands it its arguments and working directory and ends.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

namespace zendrel {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { First, Forwarded, Failed };

    // `key` names the lock and the socket; see defaultKey().
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "io.zendrel.app-{user}", or the environment variable ZENDREL_INSTANCE_KEY when set.
    static QString defaultKey();

    // Takes the lock (First: this process now receives later launches) or hands `arguments`
    // and `workingDirectory` to the copy holding it (Forwarded). Failed: the holder could not
    // be reached; errorText() says why.
    Role acquire(const QStringList& arguments, const QString& workingDirectory);
    QString errorText() const { return m_error; }

signals:
    // A later launch's whole argument list (its program path first) and working directory.
    void secondLaunch(const QStringList& arguments, const QString& workingDirectory);

private:
    bool listen();
    bool forward(const QStringList& arguments, const QString& workingDirectory);
    void receive();

    QString m_key;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace zendrel
