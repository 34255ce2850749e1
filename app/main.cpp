// The zendrel executable: the host starts the process and loads the application shell.
#include "host/host_application.h"
#include "shell/application_shell.h"

int main(int argc, char** argv)
{
    return zendrel::runHost(argc, argv, zendrel::createApplicationShell);
}
