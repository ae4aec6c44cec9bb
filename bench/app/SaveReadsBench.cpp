// Reads of a big save document: a player's 50 MB save must not be parsed
// again on every read (a start makes dozens). Prints the first read (the
// parse) and the mean of the following ones, in milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/platform/PreferenceStore.h"

int main(int argc, char** argv) {
    using namespace tb;
    using Clock = std::chrono::steady_clock;
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    SaveGame::Document doc = SaveGame::Document::object();
    doc["Level"] = 12;
    std::string filler(1000, 'x');
    SaveGame::Document history = SaveGame::Document::array();
    for (int i = 0; i < megabytes * 1000; ++i) history.push_back(filler);
    doc["History"] = std::move(history);
    PreferenceStore::Install(MakeMemoryPreferenceStore());
    PreferenceStore::Get().SetString("DataSave", SaveGame::documentText(doc));

    auto t0 = Clock::now();
    int level = SaveGame::getValueNode(keyDataSave::Level, 0);
    const double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    constexpr int reads = 40;
    t0 = Clock::now();
    for (int i = 0; i < reads; ++i) level += SaveGame::getValueNode(keyDataSave::Level, 0);
    const double later = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / reads;
    std::printf("save document %d MB: first read %.1f ms, later reads %.2f ms each (level %d)\n", megabytes, first,
                later, level / (reads + 1));
    return 0;
}
