#pragma once
// The rules every message of the command channel passes before it reaches anything: a JSON object
// carrying the channel key, sent while the web view shows the application page, from a window that
// the capability names, naming one command or one shell service that the capability allows. Pure,
// so the rules are tested without a web view.
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell.hpp"

namespace shell {

struct CommandCall {
  std::string name;
  nlohmann::json args;  // always an object; absent or null arguments are {}
};

struct ServiceCall {
  std::string name;
  nlohmann::json message;  // the whole message: the service reads its own fields
};

using CheckedMessage = std::expected<std::variant<CommandCall, ServiceCall>, std::string>;

CheckedMessage check_message(std::string_view text, std::string_view key, bool from_application_page,
                             std::string_view window_label, const Capability& capability);

}  // namespace shell
