// The zendrel executable: the host starts the process and loads the application.
#include "app/application.h"
#include "host/host_application.h"

int main(int argc, char** argv)
{
    return zendrel::runHost(argc, argv, zendrel::createApplication);
}
