/*
 * Exercises the asynchronous HTTP client against a small server on the loopback address. A test
 * sends a request with a callback and then polls until nothing is in flight; callbacks run during
 * those polls, not inside Send. The list of requests is shared by the whole process, so the
 * fixture cancels what is left after each test. Outcome counts calls as well as keeping the
 * response, since a request must not complete twice. The last tests check that engine frames can
 * do the polling and that libcurl is loaded only when a request really goes out.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/platform/FrameHooks.h"
#include "engine/platform/WebRequest.h"
#include "tests/support/LoopbackHttpServer.h"

namespace tb {
namespace {

using Clock = std::chrono::steady_clock;
using test::HttpRequest;
using test::HttpResponse;
using test::LoopbackHttpServer;

class WebRequestTest : public ::testing::Test {
protected:
    // Runs after the test body's locals are gone. Dropping the requests here keeps a later Poll
    // from running a callback that refers to a dead Outcome.
    void TearDown() override { WebRequests::CancelAll(); }

    // Sends a request and records how it completed.
    struct Outcome {
        int calls = 0;
        WebResponse response;
    };
    // The callback holds out by reference, so the Outcome has to outlive the request, or the
    // request be cancelled first. Options are taken by value, so a caller can go on using its own
    // copy.
    WebRequestId Send(WebRequestOptions o, Outcome& out) {
        return WebRequests::Send(std::move(o), [&out](const WebResponse& r) {
            ++out.calls;
            out.response = r;
        });
    }
    static WebRequestOptions Get(std::string url, double timeout = 5) {
        WebRequestOptions o;
        o.url = std::move(url);
        o.timeoutSeconds = timeout;
        return o;
    }
    // Polls like the frame loop until nothing is in flight; returns the
    // longest single Poll call.
    static Clock::duration PollUntilIdle(double limitSeconds = 10) {
        Clock::duration longest{};
        const auto end = Clock::now() + std::chrono::duration<double>(limitSeconds);
        // The time limit ends a stuck run; the caller then fails on its call count instead of
        // hanging.
        while (WebRequests::Busy() && Clock::now() < end) {
            const auto t0 = Clock::now();
            WebRequests::Poll();
            longest = std::max(longest, Clock::now() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return longest;
    }
};

TEST_F(WebRequestTest, AnswersArriveWithStatusAndBody) {
    LoopbackHttpServer server([](const HttpRequest& r) {
        if (r.target == "/config?v=1") return HttpResponse{200, "{\"ok\":true}", {{"Content-Type", "application/json"}}};
        return HttpResponse{404, "nothing here"};
    });
    Outcome found, missing;
    Send(Get(server.Url("/config?v=1")), found);
    Send(Get(server.Url("/absent")), missing);
    EXPECT_TRUE(WebRequests::Busy());
    EXPECT_EQ(found.calls, 0) << "no completion before Poll";
    PollUntilIdle();

    EXPECT_EQ(found.calls, 1);
    EXPECT_EQ(found.response.status, 200);
    EXPECT_TRUE(found.response.ok());
    EXPECT_EQ(found.response.body, "{\"ok\":true}");
    EXPECT_EQ(found.response.error, "");

    // A 404 is still an answer: its status and body arrive and only ok() is false. Status 0 stands
    // for requests that got no answer.
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_FALSE(missing.response.ok());
    EXPECT_EQ(missing.response.body, "nothing here");
    EXPECT_FALSE(WebRequests::Busy());
}

TEST_F(WebRequestTest, PostSendsBodyAndHeaders) {
    LoopbackHttpServer server([](const HttpRequest& r) {
        return HttpResponse{201, r.method + " " + r.Header("Content-Type") + " " + r.Header("X-Token") + " " + r.body};
    });
    WebRequestOptions o = Get(server.Url("/events"));
    o.method = "POST";
    o.headers = {{"Content-Type", "application/json"}, {"X-Token", "abc"}};
    // Over 100,000 bytes with quotes at the end, so a body cut short or altered would show in the
    // server's echo.
    o.body = std::string(100000, 'e') + "{\"name\":\"level_start\"}";
    Outcome out;
    Send(o, out);
    PollUntilIdle();
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.response.status, 201);
    EXPECT_EQ(out.response.body, "POST application/json abc " + o.body);
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/events");
}

TEST_F(WebRequestTest, SilentServerTimesOutWithoutBlockingTheFrame) {
    LoopbackHttpServer server([](const HttpRequest&) {
        HttpResponse r;
        r.neverAnswer = true;
        return r;
    });
    Outcome out;
    const auto t0 = Clock::now();
    Send(Get(server.Url("/slow"), 0.5), out);
    const auto longestPoll = PollUntilIdle();
    const auto took = Clock::now() - t0;
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.response.status, 0);
    EXPECT_FALSE(out.response.error.empty());
    // The bound sits 50 ms under the 0.5 s timeout, leaving room for timer rounding.
    EXPECT_GE(took, std::chrono::milliseconds(450)) << "completed before its timeout";
    // Each Poll only advances the transfer; the wait is spread over frames.
    EXPECT_LT(longestPoll, std::chrono::milliseconds(200));
}

TEST_F(WebRequestTest, DelayedAnswerStillArrivesWithinTheTimeout) {
    // The answer is held back for 0.2 s, well inside the 3 s allowed.
    LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{200, "late", {}, 0.2}; });
    Outcome out;
    Send(Get(server.Url("/"), 3), out);
    PollUntilIdle();
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.response.status, 200);
    EXPECT_EQ(out.response.body, "late");
}

// A port that nobody listens on: bind one, learn its number, close it.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves sin_port at 0, which makes bind pick a free port; getsockname then
    // reports which one it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST_F(WebRequestTest, FailuresCompleteOnceWithStatusZeroAndAReason) {
    WebRequestOptions badHeader = Get("http://127.0.0.1:1/");
    // A carriage return and line feed end a header line in HTTP, so this value would put a second
    // header on the wire if it were sent as it stands.
    badHeader.headers = {{"X-Evil", "a\r\nInjected: yes"}};
    WebRequestOptions badMethod = Get("http://127.0.0.1:1/");
    badMethod.method = "GET /other HTTP/1.1\r\n";
    struct Case {
        const char* why;
        WebRequestOptions options;
    } cases[] = {
        {"connection refused", Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/")},
        {"file scheme", Get("file:///etc/passwd")},
        {"other scheme", Get("ftp://127.0.0.1/")},
        {"no scheme", Get("127.0.0.1/path")},
        {"empty", Get("")},
        {"no host", Get("http:///path")},
        {"blank in URL", Get("http://127.0.0.1/a b")},
        {"header injection", badHeader},
        {"method injection", badMethod},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.why);
        Outcome out;
        // A request refused for its form reports like a network failure: Send returns first and
        // the reason comes with a later Poll. A caller thus holds the id before its callback can
        // run.
        Send(c.options, out);
        EXPECT_EQ(out.calls, 0) << "never completes inside Send";
        PollUntilIdle();
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.response.status, 0);
        EXPECT_FALSE(out.response.error.empty());
        EXPECT_FALSE(out.response.ok());
        WebRequests::Poll();
        EXPECT_EQ(out.calls, 1) << "called exactly once";
    }
}

TEST_F(WebRequestTest, CancelledRequestsNeverCallBack) {
    LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{200, "x", {}, 0.1}; });
    Outcome cancelledInFlight, cancelledRefused, kept, cancelledByCallback;
    const WebRequestId a = Send(Get(server.Url("/a")), cancelledInFlight);
    const WebRequestId b = Send(Get("gopher://x"), cancelledRefused);
    WebRequests::Cancel(b);  // refused up front, cancelled before its completion ran
    // A completion that cancels another request that is also due.
    WebRequestId d = 0;
    // d gets its id only after this Send. The callback reads it by reference and can't run before
    // a Poll, so it sees the real id.
    WebRequests::Send(Get(server.Url("/c")), [&](const WebResponse& r) {
        ++kept.calls;
        kept.response = r;
        WebRequests::Cancel(d);
    });
    d = Send(Get(server.Url("/d")), cancelledByCallback);
    WebRequests::Poll();
    WebRequests::Cancel(a);  // still waiting for the delayed answer
    WebRequests::Cancel(987654321);  // unknown ids are ignored
    PollUntilIdle();
    EXPECT_EQ(cancelledInFlight.calls, 0);
    EXPECT_EQ(cancelledRefused.calls, 0);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(kept.response.status, 200);
    // /d either finished with /c in one Poll (and was cancelled while due) or
    // later; either way at most once, and never after its cancel.
    EXPECT_LE(cancelledByCallback.calls, 1);

    // One request is in flight and one is refused but not yet reported; CancelAll has to drop both
    // kinds.
    Outcome all1, all2;
    Send(Get(server.Url("/e")), all1);
    Send(Get("bad"), all2);
    WebRequests::CancelAll();
    EXPECT_FALSE(WebRequests::Busy());
    // Waits past the server's 0.1 s delay, so an answer to /e would be there for Poll if the
    // request were still alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    WebRequests::Poll();
    EXPECT_EQ(all1.calls + all2.calls, 0);
}

TEST_F(WebRequestTest, CompletionsMaySendFollowUpRequests) {
    LoopbackHttpServer server([](const HttpRequest& r) { return HttpResponse{200, r.target}; });
    std::vector<std::string> bodies;
    WebRequests::Send(Get(server.Url("/first")), [&](const WebResponse& r) {
        bodies.push_back(r.body);
        // The follow-up is sent from inside Poll, so Poll has to cope with new requests while it
        // runs callbacks, and Busy must stay true or PollUntilIdle would stop after /first. The
        // inner callback refers to bodies in the test body, so it doesn't depend on the outer
        // callback still existing.
        WebRequests::Send(Get(server.Url("/second")), [&](const WebResponse& r2) { bodies.push_back(r2.body); });
    });
    PollUntilIdle();
    EXPECT_EQ(bodies, (std::vector<std::string>{"/first", "/second"}));
}

// CTest runs each test in a process of its own, where this one sees a fresh start.
TEST_F(WebRequestTest, HttpLibraryLoadsWithTheFirstRequestOnly) {
    const auto loaded = [] {
        for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4"}) {
            // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking
            // doesn't load it. The handle counts as a reference, hence the dlclose.
            if (void* lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
                dlclose(lib);
                return true;
            }
        }
        return false;
    };
    if (loaded()) GTEST_SKIP() << "an earlier test of this process sent a request";
    InstallPlatformFrameHooks();
    Engine::Get().Tick();
    WebRequests::Poll();
    EXPECT_FALSE(WebRequests::Busy());
    WebRequests::CancelAll();
    EXPECT_FALSE(loaded()) << "frames and polls without a request load nothing";

    LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{200, "late"}; });
    Outcome out;
    Send(Get(server.Url("/")), out);
    // Checked before any Poll, so the load has to happen within Send.
    EXPECT_TRUE(loaded());
    PollUntilIdle();
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.response.body, "late");
}

TEST_F(WebRequestTest, EngineFramesDriveRequestsOnceHooked) {
    LoopbackHttpServer server([](const HttpRequest&) { return HttpResponse{200, "frame"}; });
    InstallPlatformFrameHooks();
    Outcome out;
    Send(Get(server.Url("/")), out);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (out.calls == 0 && Clock::now() < end) {
        // Only Tick is called here, so a completion shows that the installed hook does the
        // polling.
        Engine::Get().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.response.body, "frame");
}

// Searches the process's memory map for the library's name, which finds it under any file name
// containing "libcurl" and without asking the loader.
bool CurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libcurl") != std::string::npos) return true;
    return false;
}

// Polling, refused requests and cancelling never load the HTTP library; the
// first request that goes out does. In a fresh process, as other tests here
// have loaded it already.
TEST(WebRequestLoading, LibraryLoadsWithTheFirstRequestThatGoesOut) {
    // The threadsafe style runs the test binary again for the child, so it starts without what
    // earlier tests loaded; a plain fork would inherit it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, one bit for each broken expectation: 1 the refused
    // request didn't complete exactly once, 2 the library was mapped too early, 4 it wasn't mapped
    // after the real Send, 8 the final count isn't 2. A success would add 100 to the count and so
    // set 8 as well. If the refused request never called back, the count would end at 1 and the
    // code be 1 + 8 = 9. _Exit leaves at once, without running static destructors.
    EXPECT_EXIT(
        {
            int code = 0;
            WebRequests::Poll();
            WebRequests::Busy();
            WebRequests::CancelAll();
            int calls = 0;
            WebRequestOptions refused;
            refused.url = "ftp://127.0.0.1/";
            WebRequests::Send(refused, [&calls](const WebResponse&) { ++calls; });
            WebRequests::Poll();
            if (calls != 1) code |= 1;
            if (CurlMapped()) code |= 2;
            WebRequestOptions sent;
            sent.url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
            sent.timeoutSeconds = 5;
            WebRequests::Send(sent, [&calls](const WebResponse& r) { calls += r.ok() ? 100 : 1; });
            if (!CurlMapped()) code |= 4;
            const auto end = Clock::now() + std::chrono::seconds(10);
            while (WebRequests::Busy() && Clock::now() < end) {
                WebRequests::Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (calls != 2) code |= 8;  // the refused connection completes as a failure
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tb
