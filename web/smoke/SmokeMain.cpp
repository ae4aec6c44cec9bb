// Browser check of the platform backends, driven by web/tests: counts
// launches in the preference store, keeps a file in the user data folder,
// sends requests to the server it was loaded from and throws through the
// build's exception handling. Its state is read from JavaScript through
// tb_smoke_state().
#include <GLFW/glfw3.h>
#include <emscripten.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/platform/Device.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/UserData.h"
#include "engine/platform/WebRequest.h"

namespace {

using tb::WebRequestOptions;
using tb::WebRequests;
using tb::WebResponse;

nlohmann::json state = {{"done", false}};
int pending = 0;
bool fileChecked = false;

// clang-format off
EM_JS(char*, smoke_origin, (void), {
    var s = location.origin, n = lengthBytesUTF8(s) + 1, p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

std::string Origin() {
    char* p = smoke_origin();
    std::string s(p);
    free(p);
    return s;
}

void Record(const std::string& name, WebRequestOptions o) {
    ++pending;
    WebRequests::Send(std::move(o), [name](const WebResponse& r) {
        state["requests"][name] = {{"status", r.status}, {"body", r.body}, {"error", r.error}, {"calls", 1}};
        --pending;
    });
}

WebRequestOptions Get(std::string url, double timeout = 5) {
    WebRequestOptions o;
    o.url = std::move(url);
    o.timeoutSeconds = timeout;
    return o;
}

// Content and remote answers are read by throwing on bad data and catching
// further up, often rethrown with more said: the unwinding has to run every
// destructor on the way and land in the right handler.
struct Counted {
    int* count;
    ~Counted() { ++*count; }
};

std::string ReadNumber(const std::string& text, int* destroyed) {
    Counted guard{destroyed};
    try {
        Counted inner{destroyed};
        return std::to_string(nlohmann::json::parse(text).at("n").get<int>());
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("bad answer: ") + e.what());
    }
}

nlohmann::json CheckExceptions() {
    nlohmann::json out;
    int destroyed = 0;
    for (const char* text : {"{\"n\": 7}", "{\"n\": ", "{\"n\": \"seven\"}"}) {
        try {
            out["answers"].push_back(ReadNumber(text, &destroyed));
        } catch (const std::exception& e) {
            out["answers"].push_back(e.what());
        }
    }
    out["destroyed"] = destroyed;
    return out;
}

void Frame() {
    WebRequests::Poll();
    if (!fileChecked && tb::UserDataReady()) {
        fileChecked = true;
        const auto path = tb::UserDataDir() / "launches.txt";
        auto before = tb::ReadFile(path);
        state["fileBefore"] = before ? *before : std::string("(none)");
        state["fileWritten"] = tb::WriteFileAtomic(path, std::to_string(state["launches"].get<int>()));
        state["fileAfter"] = tb::ReadFile(path).value_or("(none)");
    }
    state["done"] = fileChecked && pending == 0;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* tb_smoke_state() {
    static std::string text;
    text = state.dump();
    return text.c_str();
}

// Opens an address the way the game's links do (the test watches for the new tab).
extern "C" EMSCRIPTEN_KEEPALIVE int tb_smoke_open(const char* url) { return tb::OpenURL(url) ? 1 : 0; }

int main() {
    tb::MountUserData();
    auto store = tb::MakePersistentPreferenceStore();
    state["storeOpened"] = store != nullptr;
    if (store) tb::PreferenceStore::Install(std::move(store));
    auto& prefs = tb::PreferenceStore::Get();

    const int launches = prefs.GetInt("Launches") + 1;
    prefs.SetInt("Launches", launches);
    state["launches"] = launches;
    const std::string text = "caf\xC3\xA9 \"quoted\" {json}";
    prefs.SetString("Text", text);
    state["textRoundTrip"] = prefs.GetString("Text") == text;
    state["mismatchReadsDefault"] = prefs.GetInt("Text", -1) == -1 && prefs.GetString("Launches", "d") == "d";
    prefs.SetString("Doomed", "x");
    prefs.DeleteKey("Doomed");
    state["deleted"] = !prefs.HasKey("Doomed");
    nlohmann::json all = nlohmann::json::array();
    for (const auto& [key, value] : prefs.All()) all.push_back(key);
    state["keys"] = all;

    state["exceptions"] = CheckExceptions();
    state["glfw"] = glfwInit() == GLFW_TRUE;
    state["online"] = tb::IsNetworkReachable();
    tb::Vibrate(20);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         tb::SystemClock::Now().time_since_epoch()).count();
    state["clock"] = static_cast<double>(now);

    const std::string origin = Origin();
    state["requests"] = nlohmann::json::object();
    Record("ok", Get(origin + "/ping.txt"));
    Record("missing", Get(origin + "/missing.txt"));
    WebRequestOptions post = Get(origin + "/echo");
    post.method = "POST";
    post.headers = {{"X-Smoke", "yes"}, {"Content-Type", "text/plain"}};
    post.body = "hello from wasm";
    Record("post", post);
    Record("timeout", Get(origin + "/never", 0.5));
    Record("badUrl", Get("ftp://example.com/file"));
    // Cancelled at once: it must never report.
    const auto cancelled = WebRequests::Send(Get(origin + "/slow"), [](const WebResponse&) {
        state["cancelledCalled"] = true;
    });
    WebRequests::Cancel(cancelled);
    state["cancelledCalled"] = false;

    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
