#include "CommandLine.h"
#include "Logo.h"
#include "SettingsFile.h"
#include "Unit1.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QIcon>

#include <iostream>

int main(int argc, char** argv)
{
    // Qt takes its own options (-platform, -display) out of the arguments first.
    TApplication application(argc, argv);
    const auto line = ReadCommandLine(QCoreApplication::arguments());
    if (const auto* exit = std::get_if<EarlyExit>(&line)) {
        std::cout << exit->Output << std::flush;
        std::cerr << exit->Errors << std::flush;
        return exit->Status;
    }
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(MakeApplicationIcon())));
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(Form1);
    Form1->UseSettings(std::make_unique<SettingsFile>(SettingsFile::DefaultPath(), std::cerr));
    Form1->StartWith(std::get<CommandLine>(line));
    Application->Run();
    return 0;
}
