#pragma once

#include <QStringList>

// The arguments without the options the Qt application takes for itself (-platform,
// -display, -style, ...), as it would take them out: the command line can then be read
// before there is an application, which needs a display.
QStringList WithoutQtOptions(const QStringList& Arguments);

// The program's arguments as the application would see them.
QStringList ArgumentsOf(int argc, char** argv);
