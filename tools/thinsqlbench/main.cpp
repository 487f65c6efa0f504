// thinsqlbench: the developer's SQL workbench for a running thinserver.  Not part of the
// product: not installed, not started with the client.
#include "ThinPopulateForm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TThinPopulateForm form;
    form.show();
    return app.exec();
}
