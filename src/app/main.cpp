#include "CommandLine.h"
#include "Logo.h"
#include "QtOptions.h"
#include "SettingsFile.h"
#include "Unit1.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QIcon>

#include <iostream>

namespace {

int Report(const EarlyExit& Exit)
{
    std::cout << Exit.Output << std::flush;
    std::cerr << Exit.Errors << std::flush;
    return Exit.Status;
}

} // namespace

int main(int argc, char** argv)
{
    const auto early = ReadCommandLine(WithoutQtOptions(ArgumentsOf(argc, argv)));
    // --help, --version and a bad option end the program before there is an
    // application, which would need a display.
    if (const auto* exit = std::get_if<EarlyExit>(&early))
        return Report(*exit);
    // Qt takes its own options (-platform, -display) out of the arguments.
    TApplication application(argc, argv);
    const auto line = ReadCommandLine(QCoreApplication::arguments());
    if (const auto* exit = std::get_if<EarlyExit>(&line))
        return Report(*exit);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(MakeApplicationIcon())));
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(Form1);
    Form1->UseSettings(std::make_unique<SettingsFile>(SettingsFile::DefaultPath(), std::cerr));
    Form1->StartWith(std::get<CommandLine>(line));
    Application->Run();
    return 0;
}
