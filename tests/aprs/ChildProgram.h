#pragma once

// Runs the direwolf programs the tests compare against, without a shell.

#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace relaywatch::testing {

// Starts argv[0] (found on PATH) with stdin from stdinFd (or /dev/null when -1) and stdout and
// stderr into outFd (or /dev/null when -1). Returns the child's id, or -1 when it cannot fork;
// a program that cannot be executed exits with 127.
inline pid_t startProgram(const std::vector<std::string>& argv, int stdinFd, int outFd)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    const int null = open("/dev/null", O_RDWR);
    dup2(stdinFd >= 0 ? stdinFd : null, STDIN_FILENO);
    dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    dup2(outFd >= 0 ? outFd : null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// The exit status of a child, or -1 when it did not exit normally.
inline int waitForProgram(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Runs a program to its end and returns what it wrote; nullopt when it could not run.
inline std::optional<std::string> runAndCapture(const std::vector<std::string>& argv)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = startProgram(argv, -1, pipeEnds[1]);
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[65536];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    const int status = waitForProgram(child);
    if (status == 127 || status < 0)
        return std::nullopt;
    return output;
}

} // namespace relaywatch::testing
