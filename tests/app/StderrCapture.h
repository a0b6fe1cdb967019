#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

namespace relaywatch {

// Sends standard error into a temporary file while it lives; text() is what was written.
class StderrCapture {
public:
    StderrCapture()
        : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text()
    {
        std::fflush(stderr);
        std::string written;
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            written.push_back(static_cast<char>(c));
        return written;
    }

private:
    std::FILE* m_file;
    int m_saved;
};

} // namespace relaywatch
