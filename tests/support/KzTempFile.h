#pragma once
// A file of its own under the temporary folder, holding the given bytes and removed with the
// object: prefix, the process id and a running number name it, so parallel tests never share one.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kztest {

class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& prefix = "kz_test_",
                      const std::string& suffix = ".REL")
        : m_path(std::filesystem::temp_directory_path() /
                 (prefix + std::to_string(::getpid()) + "_" + std::to_string(s_next++) + suffix))
    {
        std::ofstream out(m_path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(m_path); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::wstring Path() const { return m_path.wstring(); }

private:
    static inline int s_next = 0;
    std::filesystem::path m_path;
};

}  // namespace kztest
