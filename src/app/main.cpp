#include "app/shell/CorvaneApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvane::CorvaneApp corvane;
    // Another Corvane owns the data folder: it took the files, or the user was told.
    if (!corvane.start(app.arguments().mid(1)))
        return corvane.refusedExitCode();
    return app.exec();
}
