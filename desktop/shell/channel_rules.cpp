/*
 * Decides whether one message from the page may go further, and turns it into a CommandCall or a
 * ServiceCall. The checks run from the general to the particular: JSON object, key and page,
 * window, then the named command or service. The first that fails supplies the refusal text, and
 * nothing is kept between calls.
 */
#include "channel_rules.hpp"

#include <algorithm>

#include "json_input/json_input.hpp"

namespace shell {
namespace {

std::unexpected<std::string> refusal(std::string message) { return std::unexpected(std::move(message)); }

}  // namespace

CheckedMessage check_message(std::string_view text, std::string_view key, bool from_application_page,
                             std::string_view window_label, const Capability& capability) {
  auto parsed = json_input::parse(text);
  if (!parsed || !parsed->is_object()) return refusal("The native channel takes one JSON object per message.");
  auto& message = *parsed;
  const auto sent_key = message.find("key");
  // A wrong key and a wrong page share one refusal, so the text does not tell which it was.
  if (sent_key == message.end() || !sent_key->is_string() || sent_key->get_ref<const std::string&>() != key ||
      !from_application_page)
    return refusal("The native channel is open only to the application page.");
  if (std::ranges::find(capability.windows, window_label) == capability.windows.end())
    return refusal("The window " + std::string(window_label) + " has no capability for the native channel.");

  const auto command = message.find("command");
  const auto service = message.find("service");
  if (command != message.end() && service != message.end())
    return refusal("A message names either a command or a shell service.");
  if (command != message.end()) {
    if (!command->is_string()) return refusal("A command name must be a string.");
    const auto& name = command->get_ref<const std::string&>();
    // A capability without a rule function allows no command at all; services are treated alike
    // below.
    if (!capability.allows_command || !capability.allows_command(name))
      return refusal("Command " + name + " is not allowed by the capability " + capability.identifier + ".");
    // Moved out, not copied: a save's arguments carry the whole graph.
    const auto given = message.find("args");
    // Missing or null args become {}, while "args":[1] is refused below. The move empties only
    // that member, so `name`, a reference into the message, stays valid.
    nlohmann::json args = given != message.end() ? std::move(*given) : nlohmann::json::object();
    if (args.is_null()) args = nlohmann::json::object();
    if (!args.is_object()) return refusal("The arguments of command " + name + " must be a JSON object.");
    return CommandCall{name, std::move(args)};
  }
  if (service != message.end()) {
    if (!service->is_string()) return refusal("A shell service name must be a string.");
    const auto& name = service->get_ref<const std::string&>();
    if (!capability.allows_service || !capability.allows_service(name))
      return refusal("Shell service " + name + " is not allowed by the capability " + capability.identifier + ".");
    // Braces evaluate from left to right, so `name` is read before the message that holds it is
    // moved away.
    return ServiceCall{name, std::move(message)};
  }
  return refusal("The message names no command and no shell service.");
}

}  // namespace shell
