/*
 * Runs a function in a forked child and brings its string back through a pipe, so that a crash or
 * a lasting change of process state stays out of the test process. The child sends its answer, or
 * the text of a standard exception, and leaves by _exit, which skips the exit handlers inherited
 * from the parent.
 */
#include "in_child.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

std::string in_child(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(channel[0]);
    std::string answer;
    try {
      answer = body();
    } catch (const std::exception& error) {
      answer = std::string("child threw: ") + error.what();
    }
    const char* data = answer.data();
    std::size_t left = answer.size();
    while (left > 0) {
      ssize_t written = ::write(channel[1], data, left);
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  // Reading comes before waitpid: a child whose answer overfills the pipe blocks in write until
  // someone reads, and would never exit.
  std::string answer;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return answer + "[child killed by signal " + std::to_string(WTERMSIG(status)) + "]";
  return answer;
}

}  // namespace test_support
