#include "app/startup.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    tarven::createWindows();
    // A file named on the command line ("Open with") loads as a dropped file would.
    tarven::openCommandLineFiles(QApplication::arguments().mid(1));
    return app.exec();
}
