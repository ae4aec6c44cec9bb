#include <cstdio>

#include "engine/core/Log.h"

int main(int, char**) {
    std::puts("Tower Brawl: the game is being assembled; run ./run-tests for the engine checks.");
    return 0;
}
