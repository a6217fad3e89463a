// Mail: building a large message, and how long the main thread waits while a conversation stalls.
//   build/release/bench/MailBench
#include "LoopScheduler.h"
#include "SmtpTestServer.h"
#include "TemporaryFolder.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MimeMessage.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// Gives at least the length asked for: whole paragraphs are added until it is reached, and the
// closing tags come on top. Each paragraph holds an equals sign and UTF-8 characters beyond ASCII,
// which a mail encoding may have to escape, so the body is not plain ASCII text throughout.
std::string htmlBody(std::size_t bytes) {
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>";
    const std::string paragraph =
        "<p><span style=\"font-family: 'Helvetica'; font-size: 12pt\">Tea with Ada at "
        "four, K\xC3\xA4se und Kuchen = \xE2\x98\x95</span></p>\n";
    while (html.size() < bytes)
        html += paragraph;
    return html + "</body></html>";
}

void BM_BuildMessage1MBHtml(benchmark::State& state) {
    mail::MessageParts parts;
    parts.from = "dorvane@example.org";
    parts.to = "ada@example.org";
    parts.subject = "Reminder! Tea with Ada at four...";
    parts.body = htmlBody(1 << 20);
    parts.isHTML = true;
    // The time and the boundary are fixed before the loop, so every round builds from the same
    // parts.
    parts.unixTime = 1797624660;
    parts.boundaryToken = mail::newBoundaryToken();
    for (auto _ : state) {
        std::string message = mail::buildMessage(parts);
        benchmark::DoNotOptimize(message);
    }
    // The rate counts the body's bytes as given, not the length of the finished message.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(parts.body.size()));
}
BENCHMARK(BM_BuildMessage1MBHtml)->Unit(benchmark::kMillisecond);

// A 1 ms tick on the main thread while the worker talks to a server that stalls after DATA: the longest
// time a tick came late is how long the conversation kept the main thread from its timers.
void BM_MainThreadDuringStalledConversation(benchmark::State& state) {
    testing_support::TemporaryFolder folder;
    testing_support::SmtpServerOptions options;
    options.auth = "";
    options.stallData = true;
    testing_support::SmtpTestServer server(folder.path(), options);
    double longest = 0;
    double longestStart = 0;
    for (auto _ : state) {
        // A new loop for each round, so that longestLateness() tells of this conversation alone.
        // It is declared before the transport that is built on it, and so outlives it.
        testing_support::LoopScheduler loop;
        mail::CurlSmtpTransport transport(loop);
        loop.scheduleRepeating(0.001, [] {});
        mail::SmtpRequest request;
        request.host = "127.0.0.1";
        request.port = server.port();
        request.useSSL = false;
        request.from = "dorvane@example.org";
        request.to = "ada@example.org";
        mail::MessageParts parts;
        parts.from = request.from;
        parts.to = request.to;
        parts.subject = "stalled";
        parts.body = htmlBody(1 << 20);
        parts.isHTML = true;
        parts.boundaryToken = mail::newBoundaryToken();
        // The server stalls, so this one second is what should end the conversation; the 10 given
        // to runUntil is only a limit in case no outcome comes.
        request.timeoutSeconds = 1;
        bool done = false;
        request.content = std::move(parts);
        // The body is built and moved into the request before the clock is read, so start_call_ms
        // holds the start() call alone.
        const auto before = std::chrono::steady_clock::now();
        transport.start(std::move(request), [&](mail::SmtpOutcome outcome) {
            // Any outcome but a timeout means that no stall was measured, so the run is reported
            // as an error instead of a good figure.
            done = true;
            if (outcome.kind != mail::SmtpOutcome::Kind::timedOut)
                state.SkipWithError(("the server did not stall: " + outcome.reply).c_str());
        });
        longestStart = std::max(
            longestStart, std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
        loop.runUntil([&] { return done; }, 10);
        longest = std::max(longest, loop.longestLateness());
    }
    state.counters["longest_tick_delay_ms"] = longest * 1000;
    state.counters["start_call_ms"] = longestStart * 1000;
}
BENCHMARK(BM_MainThreadDuringStalledConversation)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

namespace {

// The same tick for the same two seconds with no conversation: what the machine's own scheduling costs.
void BM_MainThreadIdleBaseline(benchmark::State& state) {
    double longest = 0;
    for (auto _ : state) {
        testing_support::LoopScheduler loop;
        loop.scheduleRepeating(0.001, [] {});
        // The condition never holds, so the loop runs its full two seconds. A delay in the stalled
        // benchmark means something only as far as it exceeds this one.
        loop.runUntil([] { return false; }, 2.0);
        longest = std::max(longest, loop.longestLateness());
    }
    state.counters["longest_tick_delay_ms"] = longest * 1000;
}
BENCHMARK(BM_MainThreadIdleBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace
