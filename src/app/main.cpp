#include "Logo.h"
#include "Unit1.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(MakeApplicationIcon())));
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
