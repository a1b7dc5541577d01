// The program: the application object's open event starts everything; the
// program runs while one of its windows is open, then the close event runs.
#include <QApplication>

#include "app/globals.h"
#include "main/platform_setup.h"
#include "main/wiring.h"
#include "app/tallyra.h"
#include "app/u_external_function_win32.h"

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    installPlatformServices();
    tallyra::wireWindows();

    int rc = 0;
    {
        appobject::tallyra app;
        // The command line is not used.
        rc = app.run(QString());
    }
    guextfunset.reset();
    return rc;
}
