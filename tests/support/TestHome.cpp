// Linked into every test program: before main, the program gets a home and XDG folders of its
// own, so that no test reads or writes the user's files (caches, settings, data) and a user's
// files never change a test's result. rwatch processes a test starts inherit them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TestHome {
public:
    TestHome()
    {
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        std::string pattern
            = ((error ? std::filesystem::path("/tmp") : temporary) / "relaywatch-home-XXXXXX")
                  .string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        ::setenv("HOME", m_path.c_str(), 1);
        const char* const folders[][2]
            = { { "XDG_CONFIG_HOME", "config" }, { "XDG_CACHE_HOME", "cache" },
                  { "XDG_DATA_HOME", "data" }, { "XDG_STATE_HOME", "state" } };
        for (const auto& [name, folder] : folders)
            ::setenv(name, (m_path / folder).c_str(), 1);
        // Other users' programs and settings are not this test's either.
        ::setenv("XDG_CONFIG_DIRS", (m_path / "config-dirs").c_str(), 1);
    }
    ~TestHome()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

private:
    std::filesystem::path m_path;
};

const TestHome testHome;

} // namespace
