// Shows the vehicle demo form at the top left of the screen.

#include <QApplication>

#include "VehicleDemoForm.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TVehicleDemoForm form;
    form.move(0, 0);
    form.show();
    return QApplication::exec();
}
