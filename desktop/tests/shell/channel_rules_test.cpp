// The checks every command-channel message passes before it reaches a command or a shell service.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "channel_rules.hpp"

namespace {

using shell::check_message;

constexpr std::string_view key = "k3y";

shell::Capability editor() {
  constexpr std::array<std::string_view, 2> commands{"list_projects", "cancel_export"};
  constexpr std::array<std::string_view, 5> services{"emit", "emit_to", "listen", "unlisten", "destroy_window"};
  return {"editor", {"main"},
          [commands](std::string_view name) { return std::ranges::find(commands, name) != commands.end(); },
          [services](std::string_view name) { return std::ranges::find(services, name) != services.end(); }};
}

TEST(ChannelRules, PassesAllowedCommandsWithTheirArguments) {
  const auto checked = check_message(R"({"key":"k3y","command":"cancel_export","args":{"job":"j"}})", key, true,
                                     "main", editor());
  ASSERT_TRUE(checked) << checked.error();
  const auto& call = std::get<shell::CommandCall>(*checked);
  EXPECT_EQ(call.name, "cancel_export");
  EXPECT_EQ(call.args, (nlohmann::json{{"job", "j"}}));
}

TEST(ChannelRules, AbsentOrNullArgumentsAreAnEmptyObject) {
  for (const auto* text : {R"({"key":"k3y","command":"list_projects"})",
                           R"({"key":"k3y","command":"list_projects","args":null})"}) {
    const auto checked = check_message(text, key, true, "main", editor());
    ASSERT_TRUE(checked) << text;
    EXPECT_EQ(std::get<shell::CommandCall>(*checked).args, nlohmann::json::object()) << text;
  }
}

TEST(ChannelRules, PassesTheFiveShellServices) {
  for (const auto* name : {"emit", "emit_to", "listen", "unlisten", "destroy_window"}) {
    const auto text = nlohmann::json{{"key", key}, {"service", name}, {"event", "e"}}.dump();
    const auto checked = check_message(text, key, true, "main", editor());
    ASSERT_TRUE(checked) << name;
    const auto& call = std::get<shell::ServiceCall>(*checked);
    EXPECT_EQ(call.name, name);
    EXPECT_EQ(call.message["event"], "e");
  }
}

TEST(ChannelRules, RefusesEverythingElseBeforeItReachesAnything) {
  struct Case {
    const char* what;
    std::string_view text;
    bool from_application_page;
    std::string_view window;
    std::string_view message;
  };
  const Case cases[] = {
      {"no JSON", "list_projects", true, "main", "The native channel takes one JSON object per message."},
      {"no object", R"(["list_projects"])", true, "main", "The native channel takes one JSON object per message."},
      {"no key", R"({"command":"list_projects"})", true, "main",
       "The native channel is open only to the application page."},
      {"wrong key", R"({"key":"k3","command":"list_projects"})", true, "main",
       "The native channel is open only to the application page."},
      {"key of another type", R"({"key":1,"command":"list_projects"})", true, "main",
       "The native channel is open only to the application page."},
      {"page of another origin", R"({"key":"k3y","command":"list_projects"})", false, "main",
       "The native channel is open only to the application page."},
      {"window without the capability", R"({"key":"k3y","command":"list_projects"})", true, "viewer",
       "The window viewer has no capability for the native channel."},
      {"command outside the capability", R"({"key":"k3y","command":"open_devtools"})", true, "main",
       "Command open_devtools is not allowed by the capability editor."},
      {"command name in another case", R"({"key":"k3y","command":"List_projects"})", true, "main",
       "Command List_projects is not allowed by the capability editor."},
      {"command name not a string", R"({"key":"k3y","command":7})", true, "main", "A command name must be a string."},
      {"arguments not an object", R"({"key":"k3y","command":"list_projects","args":[1]})", true, "main",
       "The arguments of command list_projects must be a JSON object."},
      {"service outside the capability", R"({"key":"k3y","service":"create_window"})", true, "main",
       "Shell service create_window is not allowed by the capability editor."},
      {"dialog service", R"({"key":"k3y","service":"open_dialog"})", true, "main",
       "Shell service open_dialog is not allowed by the capability editor."},
      {"service name not a string", R"({"key":"k3y","service":null})", true, "main",
       "A shell service name must be a string."},
      {"command and service at once", R"({"key":"k3y","command":"list_projects","service":"emit"})", true, "main",
       "A message names either a command or a shell service."},
      {"neither", R"({"key":"k3y"})", true, "main", "The message names no command and no shell service."},
  };
  for (const auto& item : cases) {
    const auto checked = check_message(item.text, key, item.from_application_page, item.window, editor());
    ASSERT_FALSE(checked) << item.what;
    EXPECT_EQ(checked.error(), item.message) << item.what;
  }
}

TEST(ChannelRules, RefusesArgumentsNestedTooDeeplyToHandleSafely) {
  const std::string deep = R"({"key":"k3y","command":"save_project","args":{"graph":)" + std::string(200'000, '[') +
                           std::string(200'000, ']') + "}}";
  const auto checked = check_message(deep, key, true, "main", editor());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), "The native channel takes one JSON object per message.");
}

}  // namespace
