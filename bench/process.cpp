// Starting and stopping a measured program, and what /proc tells about it.
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

std::string ProcPath(pid_t pid, const char* entry)
{
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

long long FileSize(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// The number after "key:" in a /proc status file, or 0.
long long StatusField(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size()
            && line[key.size()] == ':')
            return std::stoll(line.substr(key.size() + 1));
    }
    return 0;
}

// libfoo.so, libfoo.so.6, ld-linux-x86-64.so.2: ".so" at the end or before a version.
bool IsSharedLibrary(const std::string& path)
{
    for (std::size_t at = path.find(".so"); at != std::string::npos;
         at = path.find(".so", at + 1)) {
        const std::size_t after = at + 3;
        if (after == path.size() || path[after] == '.')
            return true;
    }
    return false;
}

} // namespace

Program::Program(const std::string& path, const std::vector<std::string>& environment,
    const std::vector<std::string>& arguments)
{
    std::vector<char*> argv { const_cast<char*>(path.c_str()) };
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    auto name = [](const std::string& v) { return v.substr(0, v.find('=')); };
    for (char** v = environ; *v; ++v) {
        bool replaced = false;
        for (const std::string& given : environment)
            replaced = replaced || name(given) == name(*v);
        if (!replaced)
            variables.emplace_back(*v);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const int error = posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (error != 0)
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
}

Program::~Program()
{
    if (!Poll()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
    }
}

bool Program::Poll()
{
    if (!m_ended && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return m_ended;
}

std::string Program::State()
{
    if (!Poll())
        return "still running";
    if (WIFSIGNALED(m_status))
        return "killed by signal " + std::to_string(WTERMSIG(m_status));
    return "exited with status " + std::to_string(WEXITSTATUS(m_status));
}

bool Program::Reap(Nanos timeout)
{
    const Nanos deadline = Now() + timeout;
    while (!Poll()) {
        if (Now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_ended = true;
            return false;
        }
        usleep(1000);
    }
    return true;
}

bool HasMapped(pid_t pid, const std::string& fileName)
{
    std::ifstream maps(ProcPath(pid, "maps"));
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, std::string::npos, fileName) == 0)
            return true;
    }
    return false;
}

long long PeakRssKiB(pid_t pid) { return StatusField(ProcPath(pid, "status"), "VmHWM"); }

std::vector<std::string> MappedFiles(pid_t pid)
{
    std::set<std::string> files;
    std::ifstream maps(ProcPath(pid, "maps"));
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        if (!path.empty() && path[0] == '/' && inode != "0")
            files.insert(path);
    }
    return { files.begin(), files.end() };
}

Footprint ReadFootprint(pid_t pid)
{
    Footprint footprint;
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink(ProcPath(pid, "exe"), error);
    footprint.executableBytes = FileSize(executable);
    for (const std::string& file : MappedFiles(pid)) {
        if (file == executable || !IsSharedLibrary(file))
            continue;
        ++footprint.libraries;
        footprint.libraryBytes += FileSize(file);
    }
    return footprint;
}

void DropFromPageCache(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

Nanos CpuTime(pid_t pid)
{
    Nanos total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(ProcPath(pid, "task"), error)) {
        std::ifstream in(task.path() / "schedstat");
        Nanos onCpu = 0;
        in >> onCpu;
        total += onCpu;
    }
    return total;
}

Activity ReadActivity(pid_t pid)
{
    Activity activity;
    std::ifstream statFile(ProcPath(pid, "stat"));
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields that follow it start after its ')'.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        if (index == 15)
            stime = std::stoll(field);
    }
    activity.cpuTicks = utime + stime;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(ProcPath(pid, "task"), error))
        activity.voluntarySwitches
            += StatusField(task.path() / "status", "voluntary_ctxt_switches");
    return activity;
}

long TicksPerSecond() { return sysconf(_SC_CLK_TCK); }
