#pragma once
// What a fuzz target asserts: a broken rule stops the run with the rule's text, so libFuzzer (or
// the replay) keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzzFailure(const char* rule, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
    std::abort();
}

#define FUZZ_CHECK(rule) ((rule) ? void(0) : fuzzFailure(#rule, __FILE__, __LINE__))
