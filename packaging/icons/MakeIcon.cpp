#include "app/Logo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Writes the application icon at one size as a PNG, for the desktop's icon theme:
//   make-icon SIZE FILE
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icon SIZE FILE\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make-icon: SIZE wants 16 to 1024 pixels, not '%s'\n", argv[1]);
        return 2;
    }
    if (!MakeApplicationIcon(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
