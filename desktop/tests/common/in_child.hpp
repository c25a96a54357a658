#pragma once
// Running a piece of a test in a forked child process: for work that may exhaust a limit set on
// the child, or that must not share the test's process (a second lock holder).
#include <functional>
#include <string>

namespace test_support {

// Runs body in a forked child and answers the text it returned; a child that throws answers the
// exception's text, and one that dies answers a note saying how.
std::string in_child(const std::function<std::string()>& body);

}  // namespace test_support
