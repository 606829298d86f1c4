#pragma once
// What a test's child hands to exec, made before the fork: a child of a process with threads may
// only make async-signal-safe calls until its exec, and an allocation there can wait for ever on a
// lock another thread held at the fork.
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

class ExecArgs {
public:
    // The program and its arguments; the environment as it is, with `name` set to `value`, or
    // removed where `value` is empty, when a name is given.
    explicit ExecArgs(std::vector<std::string> words, const std::string& name = "", const std::string& value = "")
        : words_(std::move(words)) {
        for (char** e = environ; *e; ++e)
            if (name.empty() || std::string(*e).rfind(name + "=", 0) != 0) environment_.push_back(*e);
        if (!name.empty() && !value.empty()) environment_.push_back(name + "=" + value);
        for (std::string& w : words_) argv_.push_back(w.data());
        for (std::string& e : environment_) envp_.push_back(e.data());
        argv_.push_back(nullptr);
        envp_.push_back(nullptr);
    }
    ExecArgs(const ExecArgs&) = delete;
    ExecArgs& operator=(const ExecArgs&) = delete;

    // Async-signal-safe: for the child.
    void exec() const { execve(argv_[0], argv_.data(), envp_.data()); }

private:
    std::vector<std::string> words_, environment_;
    std::vector<char*> argv_, envp_;
};
