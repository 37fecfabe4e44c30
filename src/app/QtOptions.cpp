#include "QtOptions.h"

#include <algorithm>
#include <array>

namespace {

// Options whose value is the next argument; the X11 ones are taken on X11 alone, but
// the program then refuses them anyway when it reads them.
constexpr std::array valued{"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                            "qwindowtitle", "qwindowicon", "session", "style", "stylesheet",
                            "display", "name", "title", "icon", "geometry", "visual"};
// Options that may carry their value after '=' instead.
constexpr std::array joined{"style", "stylesheet", "qmljsdebugger"};
// Options without a value.
constexpr std::array flags{"reverse", "widgetcount", "testability", "nograb", "dograb"};

bool Among(const auto& Names, const QString& Name)
{
    return std::any_of(Names.begin(), Names.end(), [&](const char* Known) { return Name == QLatin1String(Known); });
}

} // namespace

QStringList WithoutQtOptions(const QStringList& Arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < Arguments.size(); ++i) {
        const QString& argument = Arguments[i];
        // Qt reads its options with one dash or two; the first argument is the program.
        const qsizetype dashes = argument.startsWith("--") ? 2 : argument.startsWith('-') ? 1 : 0;
        const QString option = argument.mid(dashes);
        if (i == 0 || dashes == 0 || option.isEmpty()) {
            kept << argument;
        } else if (const qsizetype equals = option.indexOf('='); equals >= 0) {
            if (!Among(joined, option.left(equals)))
                kept << argument;
        } else if (Among(valued, option)) {
            // Qt takes the value that follows even when it is missing.
            ++i;
        } else if (!Among(flags, option)) {
            kept << argument;
        }
    }
    return kept;
}

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
