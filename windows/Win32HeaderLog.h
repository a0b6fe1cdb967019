#pragma once

#include "addon/HeaderLogAppender.h"

#include <string>

namespace relaywatch {

// rwatch.log in the data folder: each line appended with the file opened, created when
// missing, and closed again, so that another program may read it between lines.
class Win32HeaderLog : public HeaderLogAppender {
public:
    explicit Win32HeaderLog(const std::string& folder);
    std::string path() const override { return m_path; }
    bool append(const std::string& line, std::string& error) override;

private:
    std::string m_path;
};

} // namespace relaywatch
