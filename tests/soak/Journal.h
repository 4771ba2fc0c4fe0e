#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <string_view>

namespace soak {

// What one run of the game tells the soak: one line per fact, tab-separated, each written with one
// write(2) as it happens, so a process killed at any point leaves every line it finished.
//   stored <balance> <value>                    the saved balances, read before the game starts
//   change <balance> <source> <change> <value>  a saved balance change the player reported
//   error <group> <text>                        an error the game logged
//   fault <text>                                something the run itself found wrong
//   tap <object path> | key <key> | day <unix seconds>  what the player did, to retrace a fault
//   round | quit | clock <unix seconds> | actions <n> | end ... figures
class Journal {
public:
    explicit Journal(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
    ~Journal() {
        if (fd_ >= 0) ::close(fd_);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    bool ok() const { return fd_ >= 0; }

    // Fields are joined with tabs; tabs and line ends inside them become spaces.
    template <class... T>
    void Line(const T&... fields) {
        std::string line;
        bool first = true;
        (Append(line, fields, first), ...);
        line += '\n';
        std::lock_guard<std::mutex> lock(mutex_);
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n <= 0) return;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }

private:
    static void Append(std::string& line, std::string_view field, bool& first) {
        if (!first) line += '\t';
        first = false;
        for (char c : field) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
    static void Append(std::string& line, const std::string& field, bool& first) {
        Append(line, std::string_view(field), first);
    }
    static void Append(std::string& line, const char* field, bool& first) {
        Append(line, std::string_view(field), first);
    }
    template <class N>
    static void Append(std::string& line, N number, bool& first) {
        Append(line, std::string_view(std::to_string(number)), first);
    }

    int fd_;
    std::mutex mutex_;
};

}  // namespace soak
