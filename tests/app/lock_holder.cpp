// A first copy for the wrapper's lock test: takes the program lock named by the
// first argument through the wrapper, prints "rc=" and the wrapper's answer, and
// holds the lock until its input ends.
#include <QCoreApplication>

#include <iostream>
#include <string>

#include "app/u_external_function_win32.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    u_external_function_win32 win;
    std::cout << "rc=" << win.uf_getmodulehandle(QString::fromUtf8(argv[1])) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
