// Starting and stopping a measured program, and what /proc tells about it.
#pragma once

#include "watch.h"

#include <sys/types.h>

#include <string>
#include <vector>

// A started program; if it still runs when this goes away, it is killed.
class Program {
public:
    // Starts `path` with `arguments` and this environment plus `environment` ("NAME=VALUE",
    // replacing a variable of that name); throws std::runtime_error when it cannot.
    explicit Program(const std::string& path, const std::vector<std::string>& environment = {},
        const std::vector<std::string>& arguments = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }
    // "still running", "exited with status N" or "killed by signal N".
    std::string State();
    // Waits up to `timeout` for the program to end, then kills it; returns whether it ended itself.
    bool Reap(Nanos timeout);

private:
    bool Poll();

    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

struct Footprint {
    long long executableBytes = 0;
    int libraries = 0;
    long long libraryBytes = 0;
};

struct Activity {
    long long cpuTicks = 0;
    long long voluntarySwitches = 0;
};

// Whether the process has a file of this name (without folder) mapped.
bool HasMapped(pid_t pid, const std::string& fileName);
// VmHWM: the most memory the process has held resident so far.
long long PeakRssKiB(pid_t pid);
// The executable's size and the distinct shared libraries mapped, from /proc/PID/maps.
Footprint ReadFootprint(pid_t pid);
// The regular files the process has mapped: its executable, libraries, fonts and caches.
std::vector<std::string> MappedFiles(pid_t pid);
// Drops the files' pages from the page cache, as far as no process maps them: a cold start.
void DropFromPageCache(const std::vector<std::string>& files);
// Time all threads of the process have run on a CPU so far, in ns, from /proc/PID/task/*/schedstat.
Nanos CpuTime(pid_t pid);
// utime + stime of the whole process and the voluntary switches of all its threads.
Activity ReadActivity(pid_t pid);
long TicksPerSecond();
