#pragma once
// Writing and reading whole files in the test programs.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bntest {

// Writes `text` to `path`, creating its missing folders.
inline void writeFile(const std::string& path, const std::string& text = "x")
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The whole file, or "" when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace bntest
