// kill -9 crash loop over the save store. Each round starts a writer child
// on the same preference database; the child saves numbered progress
// through SaveGame and prints "ack N" once each save has returned. The
// parent kills it at a random moment, then reopens the database and checks
// that it is sound and that nothing acknowledged is missing.
//   store_crash_loop [--rounds N] [--seed S] [--dir DIR]   (exit 1 on any loss)
//   store_crash_loop --writer DB FIRST                     (the child)
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/SaveGame.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace {

using namespace tb;

constexpr int kKeys = 16;

std::string KeyOf(long n) { return "Slot" + std::to_string(n % kKeys); }

int Writer(const std::string& db, long first) {
    auto store = MakeSqlitePreferenceStore(db);
    if (!store) return 3;
    PreferenceStore::Install(std::move(store));
    for (long n = first;; ++n) {
        // A document member, a plain key and the coin balance per step, the
        // three kinds of write the game makes.
        SaveGame::setValueNode("Seq", int(n), true);
        if (!SaveGame::setKey(int(n), KeyOf(n))) return 4;
        SaveGame::changeCoin(1, "crashloop");
        if (!SaveGame::isSaving()) return 4;
        std::printf("ack %ld\n", n);
        std::fflush(stdout);
    }
}

struct Check {
    bool sound = true;
    long seq = -1;
    std::string problem;
};

Check Verify(const std::string& db, long lastAck, const std::map<std::string, long>& acked, long coinsAcked) {
    Check c;
    PreferenceStore::SetLastRepair({});
    auto store = MakeSqlitePreferenceStore(db);
    if (!store) return {false, -1, "the database cannot be opened"};
    if (PreferenceStore::LastRepair().happened) return {false, -1, "the database was damaged"};
    const auto doc = nlohmann::json::parse(store->GetString("DataSave", "{}"), nullptr, false);
    if (!doc.is_object()) return {false, -1, "the save document is not an object"};
    c.seq = doc.value("Seq", -1L);
    if (c.seq < lastAck) c.problem = "Seq " + std::to_string(c.seq) + " < acknowledged " + std::to_string(lastAck);
    for (const auto& [key, value] : acked)
        if (store->GetInt(key, -1) < value)
            c.problem = key + " " + std::to_string(store->GetInt(key, -1)) + " < acknowledged " + std::to_string(value);
    if (store->GetInt("Coin", 0) < coinsAcked)
        c.problem = "Coin " + std::to_string(store->GetInt("Coin", 0)) + " < acknowledged " + std::to_string(coinsAcked);
    return c;
}

int Loop(int rounds, unsigned seed, std::filesystem::path dir, const char* self) {
    const bool ownDir = dir.empty();
    if (ownDir) {
        std::string t = (std::filesystem::temp_directory_path() / "tb-crashloop-XXXXXX").string();
        if (!::mkdtemp(t.data())) return 2;
        dir = t;
    }
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "preferences.sqlite").string();
    std::mt19937 rng(seed);
    std::map<std::string, long> acked;
    long lastAck = -1, next = 0, acks = 0, coins = 0, lost = 0, corrupt = 0;
    for (int round = 1; round <= rounds; ++round) {
        int out[2];
        if (::pipe(out) != 0) return 2;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(self, self, "--writer", db.c_str(), std::to_string(next).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(out[1]);
        // Let it run for a random while, reading acknowledgements meanwhile.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 120)(rng));
        std::string buffer;
        char chunk[4096];
        auto drain = [&](bool block) {
            for (;;) {
                fd_set set;
                FD_ZERO(&set);
                FD_SET(out[0], &set);
                timeval tv{0, block ? 2000 : 0};
                if (::select(out[0] + 1, &set, nullptr, nullptr, &tv) <= 0) return;
                const ssize_t n = ::read(out[0], chunk, sizeof chunk);
                if (n <= 0) return;
                buffer.append(chunk, std::size_t(n));
                for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1)) {
                    long n2 = 0;
                    if (std::sscanf(buffer.c_str(), "ack %ld", &n2) == 1) {
                        lastAck = n2;
                        acked[KeyOf(n2)] = n2;
                        ++acks;
                        ++coins;
                    }
                }
            }
        };
        while (std::chrono::steady_clock::now() < until) drain(true);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        drain(false);  // acknowledgements written before the kill
        ::close(out[0]);
        next = lastAck + 1;
        const Check c = Verify(db, lastAck, acked, coins);
        if (!c.sound) {
            ++corrupt;
            std::fprintf(stderr, "round %d: corrupt: %s\n", round, c.problem.c_str());
        } else if (!c.problem.empty()) {
            ++lost;
            std::fprintf(stderr, "round %d: lost: %s\n", round, c.problem.c_str());
        }
        // The next writer continues from what is stored.
        if (c.seq >= next) next = c.seq + 1;
        // Writes after the last acknowledgement may or may not have landed:
        // the coin count to expect is what the store holds now.
        if (auto s = MakeSqlitePreferenceStore(db)) coins = std::max(coins, long(s->GetInt("Coin", 0)));
    }
    std::printf("store_crash_loop: %d kill rounds, %ld acknowledged writes checked, %ld lost, %ld corrupt\n", rounds,
                acks, lost, corrupt);
    if (ownDir) std::filesystem::remove_all(dir);
    return lost || corrupt ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    tb::log::SetCapacity(64);
    if (argc == 4 && std::strcmp(argv[1], "--writer") == 0) return Writer(argv[2], std::atol(argv[3]));
    int rounds = 50;
    unsigned seed = 1;
    std::filesystem::path dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (a == "--seed") seed = unsigned(std::atol(argv[i + 1]));
        else if (a == "--dir") dir = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: store_crash_loop [--rounds N] [--seed S] [--dir DIR]\n");
            return 2;
        }
    }
    return Loop(rounds, seed, dir, "/proc/self/exe");
}
