#pragma once

// Peak resident memory of this process, read from /proc: the tests hold a
// reader to its bound with it, the benchmarks report it.
#include <fstream>
#include <string>

namespace tvx::test {

// Starts a new peak from what is resident now.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak since the last reset, in MB.
inline double peakMemoryMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

} // namespace tvx::test
