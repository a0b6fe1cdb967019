#pragma once

#include <string>

namespace relaywatch {

enum class ListFileRead { Read, Missing, Failed };

// Reads the whole list file at path into bytes. Missing when there is no such file; Failed
// (error says why) when it exists but cannot be read.
ListFileRead readListFile(const std::string& path, std::string& bytes, std::string& error);

// Replaces the file at path with bytes: they are written to a file beside it first, which
// then takes the old one's place, so a failed save leaves the last good file as it was.
// False (error says why) when that fails.
bool replaceListFile(const std::string& path, const std::string& bytes, std::string& error);

} // namespace relaywatch
