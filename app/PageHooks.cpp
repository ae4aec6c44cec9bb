// The web page's read-only hooks into the running game, for browser tests
// and for checking a build by hand from the console:
//   window.towerBrawl.report("board")      the driver report member as an object
//   window.towerBrawl.screenPoint(path)    [x, y] framebuffer pixels over a node, or null
//   window.towerBrawl.sceneBuildMs()       wall milliseconds spent building scenes so far
// and the page's visibility: a hidden page (tab switched, phone locked, app
// switcher) is the app going to the background, a shown one its return.
#include "app/PageHooks.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

#include "app/AppLifecycle.h"
#include "engine/core/Scene.h"
#include "engine/driver/Driver.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE void tb_page_hidden(int hidden) { tb::AppLifecycle::SetBackground(hidden != 0); }

EMSCRIPTEN_KEEPALIVE const char* tb_report_section(const char* name) {
    static std::string text;
    text = tb::Driver::SectionText(name ? name : "");
    return text.c_str();
}

// The point stays for tb_screen_x / tb_screen_y; 0 when there is none.
static float lastPoint[2] = {0, 0};
EMSCRIPTEN_KEEPALIVE int tb_screen_point(const char* path) {
    const auto p = tb::Driver::ScreenPointOf(path ? path : "");
    if (!p) return 0;
    lastPoint[0] = p->x;
    lastPoint[1] = p->y;
    return 1;
}
EMSCRIPTEN_KEEPALIVE float tb_screen_x() { return lastPoint[0]; }
EMSCRIPTEN_KEEPALIVE float tb_screen_y() { return lastPoint[1]; }

EMSCRIPTEN_KEEPALIVE double tb_scene_build_ms() { return tb::SceneManager::buildSeconds() * 1000.0; }
}
#endif

namespace tb {

// (No bare commas in the script: the macro would split it.)
void InstallPageHooks() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        window.towerBrawl = window.towerBrawl || {};
        window.towerBrawl.report = function(name) {
            const text = UTF8ToString(Module.ccall('tb_report_section', 'number', ['string'], [name]));
            return JSON.parse(text);
        };
        window.towerBrawl.screenPoint = function(path) {
            if (!Module.ccall('tb_screen_point', 'number', ['string'], [path])) return null;
            return Array.of(Module._tb_screen_x(), Module._tb_screen_y());
        };
        window.towerBrawl.sceneBuildMs = function() { return Module._tb_scene_build_ms(); };
        document.addEventListener('visibilitychange', function() {
            Module.ccall('tb_page_hidden', null, ['number'], [document.hidden ? 1 : 0]);
        });
    });
#endif
}

}  // namespace tb
