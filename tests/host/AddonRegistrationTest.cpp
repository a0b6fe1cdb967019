/*
 * Drives registerAddon, which takes a folder from the host's settings and writes rwatch.xtr there
 * unless it already exists. Most cases put a temporary folder's path into a FakeSettings, make the
 * call, then check both the returned RegistrationOutcome and what is on disk. The folder text is
 * joined to the file name exactly as stored, so the cases add the closing slash themselves. Only a
 * FakeSettings supplies the folder, so no real host setting is read.
 */
#include "host/AddonRegistration.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace relaywatch;

namespace {

class FakeSettings : public HostSettingsStore {
public:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;

    std::string readText(const std::string& application, const std::string& section,
        const std::string& key, const std::string& defaultValue) const override
    {
        // An absent entry yields the caller's default, so an empty FakeSettings acts as a host
        // that never stored its folder.
        const auto found = values.find({ application, section, key });
        return found == values.end() ? defaultValue : found->second;
    }
};

FakeSettings hostFolderSetting(const std::string& folder)
{
    FakeSettings settings;
    // The value is found only under exactly these three names, so the tests also pin which entry
    // registerAddon reads.
    settings.values[{ "Peak Systems", "UI-View32", "Program Folder" }] = folder;
    return settings;
}

// Every line ends in CR LF, the last one too, and the program path is quoted with a backslash put
// between folder and file name.
const std::string kExpected
    = "Relaywatch\r\n\"C:\\Radio\\Relaywatch\\rwatch.exe\"\r\nFalse\r\nFalse\r\n";

} // namespace

TEST(AddonRegistration, WritesTheFourLinesIntoTheHostFolder)
{
    TempFolder host;
    const auto settings = hostFolderSetting(host.string() + "/");
    EXPECT_EQ(registerAddon(settings, "C:\\Radio\\Relaywatch"), RegistrationOutcome::Written);
    EXPECT_EQ(host.read("rwatch.xtr"), kExpected);
}

TEST(AddonRegistration, MissingOrEmptySettingWritesNothing)
{
    TempFolder cwd;
    const auto previous = std::filesystem::current_path();
    // An empty folder text joined to the file name would be the relative path rwatch.xtr, so a
    // stray file would land in this empty working folder.
    std::filesystem::current_path(cwd.path());
    EXPECT_EQ(registerAddon(FakeSettings {}, "/opt/rwatch"), RegistrationOutcome::NoHostFolder);
    EXPECT_EQ(
        registerAddon(hostFolderSetting(""), "/opt/rwatch"), RegistrationOutcome::NoHostFolder);
    // The checks above are EXPECTs, which do not end the test, so the old working folder is
    // restored even when one fails.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
}

TEST(AddonRegistration, ExistingFileIsLeftUntouchedAndSecondStartWritesNothing)
{
    TempFolder host;
    const auto settings = hostFolderSetting(host.string() + "/");
    ASSERT_EQ(registerAddon(settings, "/first/place"), RegistrationOutcome::Written);
    const std::string first = host.read("rwatch.xtr");
    // A different program folder is passed so that a rewrite would show as a changed path in the
    // file.
    EXPECT_EQ(registerAddon(settings, "/moved/elsewhere"), RegistrationOutcome::AlreadyPresent);
    EXPECT_EQ(host.read("rwatch.xtr"), first);

    // Presence alone decides: content that is no registration at all is kept as well.
    host.write("rwatch.xtr", "anything at all");
    EXPECT_EQ(registerAddon(settings, "/moved/elsewhere"), RegistrationOutcome::AlreadyPresent);
    EXPECT_EQ(host.read("rwatch.xtr"), "anything at all");
}

TEST(AddonRegistration, SettingWithoutSeparatorIsUsedAsAPrefix)
{
    TempFolder parent;
    std::filesystem::create_directory(parent.path() / "UIView32");
    const auto settings = hostFolderSetting((parent.path() / "UIView32").string());
    EXPECT_EQ(registerAddon(settings, "/opt/rwatch"), RegistrationOutcome::Written);
    // With no separator, the text ending in UIView32 runs straight into rwatch.xtr, so the file
    // lies beside the folder and not in it.
    EXPECT_TRUE(std::filesystem::is_regular_file(parent.path() / "UIView32rwatch.xtr"));
    EXPECT_TRUE(std::filesystem::is_empty(parent.path() / "UIView32"));
}

TEST(AddonRegistration, RootFolderGivesTwoBackslashes)
{
    TempFolder host;
    EXPECT_EQ(registerAddon(hostFolderSetting(host.string() + "/"), "C:\\"),
        RegistrationOutcome::Written);
    EXPECT_EQ(host.read("rwatch.xtr"), "Relaywatch\r\n\"C:\\\\rwatch.exe\"\r\nFalse\r\nFalse\r\n");
}

TEST(AddonRegistration, UncreatableFileFailsWithAReason)
{
    TempFolder host;
    const auto settings = hostFolderSetting(host.string() + "/no/such/folder/");
    std::string error;
    EXPECT_EQ(registerAddon(settings, "/opt/rwatch", &error), RegistrationOutcome::Failed);
    EXPECT_NE(error.find("rwatch.xtr"), std::string::npos);
    // Missing parent folders are not created, not even the first of them.
    EXPECT_FALSE(std::filesystem::exists(host.path() / "no"));
}

TEST(AddonRegistration, SomethingElseOfThatNameFailsWithAReasonAndIsLeftAlone)
{
    TempFolder host;
    const auto settings = hostFolderSetting(host.string() + "/");
    std::filesystem::create_directory(host.path() / "rwatch.xtr");
    // The file inside would be lost if the folder were removed to make room.
    host.write("rwatch.xtr/inside", "kept");
    std::string error;
    EXPECT_EQ(registerAddon(settings, "/opt/rwatch", &error), RegistrationOutcome::Failed);
    // The path as the setting forms it: its text directly followed by the file's name.
    EXPECT_EQ(error, host.string() + "/rwatch.xtr is a folder, not a file");
    EXPECT_EQ(host.read("rwatch.xtr/inside"), "kept");
}

TEST(AddonRegistration, ALinkToAFileCountsAsTheFile)
{
    TempFolder linked;
    linked.write("real.xtr", "Relaywatch\r\n");
    std::filesystem::create_symlink(linked.path() / "real.xtr", linked.path() / "rwatch.xtr");
    EXPECT_EQ(registerAddon(hostFolderSetting(linked.string() + "/"), "/opt/rwatch"),
        RegistrationOutcome::AlreadyPresent);
    // Nothing may be written through the link into its target either.
    EXPECT_EQ(linked.read("real.xtr"), "Relaywatch\r\n");
}
