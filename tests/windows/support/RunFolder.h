#pragma once

#include <string>

namespace relaywatch {

// A new empty folder under the temporary folder.
std::string makeRunFolder();

// Writes bytes to folder\name.
void writeFile(const std::string& folder, const std::string& name, const std::string& bytes);
// The bytes of path; "(missing)" when it cannot be read.
std::string readFile(const std::string& path);

// A fixture file of tests/data, by its path under that folder.
std::string testDataFile(const std::string& name);

} // namespace relaywatch
