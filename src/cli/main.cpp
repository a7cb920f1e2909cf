#include <cstdio>
#include <cstring>

#include "build_config.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarnwick-cli %s\n", TARNWICK_VERSION);
        return 0;
    }
    std::fprintf(stderr, "usage: tarnwick-cli --help\n");
    return 2;
}
