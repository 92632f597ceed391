// A stand-in for ffmpeg in tests: it does what a small plan says, step by
// step, and nothing else. The plan is the file "<program path>.plan" (the
// tests link this program under a name of their own next to its plan; see
// TestSupport::fakeFfmpeg), one step a line:
//
//   say <text>                 print text (\r, \n and \\ are understood)
//   progress <frames> <ms> [n] print "frame= F fps=R\r" every <ms> ms, F
//                              growing by <frames>; n times (default: for ever)
//   progress-until <file> <ms> the same, until <file> exists
//   sleep <ms>                 wait
//   hang                       wait for ever (until a signal ends it)
//   ignore-term                SIGTERM no longer ends the program
//   open                       open the output file (emptied) and keep it
//                              open, as ffmpeg does: later writes go to the
//                              file opened, wherever it is by then
//   write <bytes>              write that many bytes to the output file
//   write-text <text>          write text to the output file (replacing it)
//   append-text <text>         add text to the output file
//   log <file> <text>          add a line to <file>
//   pid <file>                 add the program's process id as a line to <file>
//   exit <code>                end with that status (the default end: 0)
//
// The output file is the last argument, as in the argument lists the
// conversion job builds.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

void say(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void pauseMs(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string output = argc > 1 ? argv[argc - 1] : std::string();
    std::ifstream plan(std::string(argv[0]) + ".plan");
    if (!plan) {
        std::cerr << "fake ffmpeg: no plan at " << argv[0] << ".plan\n";
        return 2;
    }
    long frame = 0;
    // The output opened by "open"; the other writes open it by name.
    std::ofstream opened;
    auto append = [&](const std::string& bytes) {
        if (opened.is_open())
            opened << bytes << std::flush;
        else
            std::ofstream(output, std::ios::binary | std::ios::app) << bytes;
    };
    std::string line;
    while (std::getline(plan, line)) {
        std::istringstream in(line);
        std::string step;
        in >> step;
        // The text after the step's name and one space, kept as written.
        const std::size_t at = line.find(step);
        const std::string rest = at == std::string::npos || at + step.size() >= line.size()
            ? std::string()
            : line.substr(at + step.size() + 1);
        std::istringstream words(rest);
        if (step.empty() || step[0] == '#') {
            continue;
        } else if (step == "say") {
            say(unescape(rest));
        } else if (step == "progress" || step == "progress-until") {
            std::string first;
            long ms = 0;
            std::string countText;
            words >> first >> ms >> countText;
            const bool untilFile = step == "progress-until";
            const std::string until = untilFile ? first : std::string();
            const long frames = untilFile ? 5 : std::atol(first.c_str());
            const long count = untilFile || countText.empty() ? -1 : std::atol(countText.c_str());
            for (long i = 0; count < 0 || i < count; ++i) {
                if (!until.empty() && exists(until))
                    break;
                frame += frames;
                say("frame= " + std::to_string(frame) + " fps=" + std::to_string(ms > 0 ? frames * 1000 / ms : 0)
                    + "\r");
                pauseMs(ms);
            }
        } else if (step == "sleep") {
            long ms = 0;
            words >> ms;
            pauseMs(ms);
        } else if (step == "hang") {
            for (;;)
                ::pause();
        } else if (step == "ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (step == "open") {
            opened.open(output, std::ios::binary | std::ios::trunc);
        } else if (step == "write") {
            long bytes = 0;
            words >> bytes;
            append(std::string(std::size_t(bytes), 'x'));
        } else if (step == "write-text") {
            std::ofstream(output, std::ios::binary | std::ios::trunc) << unescape(rest);
        } else if (step == "append-text") {
            append(unescape(rest));
        } else if (step == "log") {
            std::string file;
            words >> file;
            std::string text;
            std::getline(words >> std::ws, text);
            std::ofstream(file, std::ios::app) << text << '\n';
        } else if (step == "pid") {
            std::string file;
            words >> file;
            std::ofstream(file, std::ios::app) << ::getpid() << '\n';
        } else if (step == "exit") {
            int code = 0;
            words >> code;
            return code;
        } else {
            std::cerr << "fake ffmpeg: unknown step '" << step << "'\n";
            return 2;
        }
    }
    return 0;
}
