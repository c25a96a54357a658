#pragma once
// One request to a custom URI scheme or to the loopback listener, and its answer, as the shell hands
// them to a scheme handler: a handler gets the request on the main thread, returns at once and
// answers later, from any thread, through the responder.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/response.hpp"

namespace shell {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string path;  // as written in the URL: percent-escapes kept, no query
  HeaderList headers;
};

struct HttpAnswer {
  int status = 0;
  HeaderList headers;  // in the order they are to be sent
  std::string body;
  // A body left in its open file instead of `body`: read as it is sent.
  std::optional<media::FilePart> file = std::nullopt;
};

// Callable from any thread, exactly once.
using Responder = std::function<void(HttpAnswer)>;
using SchemeHandler = std::function<void(HttpRequest, Responder)>;

}  // namespace shell
