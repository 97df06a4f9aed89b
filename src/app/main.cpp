#include "app/shell/CorvaneApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvane::CorvaneApp corvane;
    if (!corvane.start(app.arguments().mid(1)))
        return 0; // the Corvane already running took the files
    return app.exec();
}
