// The zendrel executable: the host starts the process and loads the application.
#include "app/application.h"
#include "host/host_application.h"

#include <QSettings> // held by the shell: make_unique needs its destructor

namespace {

// The host's interface factory: builds the shell into context.window, installs the feature
// modules before the host connects and opens files, then connects it.
std::unique_ptr<QObject> createApplication(const zendrel::HostContext& context)
{
    auto shell = std::make_unique<zendrel::ApplicationShell>(context);
    new zendrel::ShellEditing(*shell); // owned by the shell
    shell->connectToHost();
    return shell;
}

} // namespace

int main(int argc, char** argv)
{
    return zendrel::runHost(argc, argv, zendrel::createApplication);
}
