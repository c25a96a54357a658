/*
 * Carries messages from the page to native code and events back. A message enters at
 * on_script_message and goes through receive and check_message to either the command handler or
 * service; its result returns as a JSON text on the main thread. For the other direction, listen
 * and unlisten maintain listeners_, which deliver consults before it runs any script in the page.
 * The key made at construction ties both directions together: the injected script holds it,
 * receive compares it and deliver passes it along. No lock guards listeners_ or view_.
 */
#include "channel.hpp"

#include <cstdio>
#include <utility>

#include <sys/random.h>
#include <webkit2/webkit2.h>

#include "channel_rules.hpp"
#include "main_thread.hpp"
#include "page_shell_js.hpp"

namespace shell {
namespace {

using nlohmann::json;

constexpr std::string_view deliver_function = "__vantrelShellDeliver";

std::string dump(const json& value) { return value.dump(-1, ' ', true, json::error_handler_t::replace); }

// 128 random bits as hex: the channel key of one web view.
std::string random_key() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may return fewer bytes than asked, or -1 when a signal interrupts it. Only a
    // positive count moves `filled`, so the loop goes on until all 16 bytes are set.
    const auto got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string key;
  // Two digits and the terminating zero; %02x keeps the leading zero, so byte 7 gives "07" and the
  // key has 32 characters.
  char hex[3];
  for (const auto byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    key += hex;
  }
  return key;
}

// The search resumes behind the inserted value, so a value that contains its own placeholder is
// not expanded again. The placeholder must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// The answer as the page-side object reads it: {"ok":true,"value":...} or {"error":"...","ok":false},
// all in ASCII.
std::string envelope(const CommandResult& result) {
  if (!result) return dump(json{{"ok", false}, {"error", result.error()}});
  std::string text = "{\"ok\":true,\"value\":";
  result->append_to(text, true);
  text += '}';
  return text;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  JSCContext* context = jsc_value_get_context(value);
  // The answer may come after this handler has returned, so reply and context are held until then.
  // The callback releases both, which is why it must run exactly once.
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  channel->receive(text, [reply, context](CommandResult result) {
    // The envelope is built on the answering thread; the JavaScript value and the reply are
    // touched only on the main thread.
    on_main_thread([reply, context, text = envelope(result)] {
      JSCValue* answer = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });
  return TRUE;
}

CommandResult refusal(std::string message) { return std::unexpected(std::move(message)); }

}  // namespace

// Keeps references to `capability` and `host`, so both must outlive the channel.
Channel::Channel(WebKitUserContentManager* manager, std::string window_label, const Capability& capability,
                 CommandHandler commands, ChannelHost& host, std::string_view attachment_origin)
    : manager_(manager),
      label_(std::move(window_label)),
      capability_(capability),
      commands_(std::move(commands)),
      host_(host),
      key_(random_key()) {
  g_object_ref(manager_);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, channel_handler_name, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + channel_handler_name;
  signal_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(on_script_message), this);

  std::string source(embedded::page_shell_js());
  replace_all(source, "@@HANDLER@@", channel_handler_name);
  replace_all(source, "@@KEY@@", key_);
  replace_all(source, "@@ATTACHMENT_ORIGIN@@", attachment_origin);
  replace_all(source, "@@DELIVER@@", deliver_function);
  const std::string pages = std::string(app_origin) + "/*";
  const char* const allowed[] = {pages.c_str(), nullptr};
  // Only the top frame gets the script, and with it the key, and only on pages of the application
  // origin. Injection at document start puts it ahead of the page's own scripts.
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager_, script);
  webkit_user_script_unref(script);
}

Channel::~Channel() {
  // The signal carries a bare pointer to this channel, so it must be disconnected before the
  // channel goes, and before the unref that may free the manager.
  g_signal_handler_disconnect(manager_, signal_);
  g_object_unref(manager_);
}

// The view is borrowed, not referenced. Until it is set, receive refuses each message and deliver
// does nothing.
void Channel::attach(WebKitWebView* view) { view_ = view; }

void Channel::page_replaced() { listeners_.clear(); }

bool Channel::from_application_page() const {
  if (view_ == nullptr) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  // The slash ends the host name, so a longer host that merely begins with the same text does not
  // match.
  const std::string prefix = std::string(app_origin) + "/";
  return uri != nullptr && std::string_view(uri).starts_with(prefix);
}

void Channel::receive(std::string_view text, std::function<void(CommandResult)> answer) {
  auto checked = check_message(text, key_, from_application_page(), label_, capability_);
  if (!checked) return answer(refusal(checked.error()));
  if (auto* command = std::get_if<CommandCall>(&*checked)) {
    // `answer` is passed as a copy because it is still needed here when the handler returns false.
    // A handler that returns false must not have answered itself.
    if (!commands_ || !commands_(command->name, std::move(command->args), answer))
      answer(refusal("Command " + command->name + " not found."));
    return;
  }
  const auto& service_call = std::get<ServiceCall>(*checked);
  service(service_call.name, service_call.message, std::move(answer));
}

void Channel::service(std::string_view name, const json& message, std::function<void(CommandResult)> answer) {
  // The pointer leads into `message`, which receive keeps alive during this call; null means the
  // member is absent or not a string.
  const auto text = [&message](const char* key) -> const std::string* {
    const auto found = message.find(key);
    return found != message.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
  };
  const auto payload = [&message] { return message.contains("payload") ? message["payload"] : json(nullptr); };

  if (name == "listen" || name == "unlisten") {
    const auto* event = text("event");
    const auto id = message.find("id");
    if (event == nullptr || id == message.end() || !id->is_number_integer())
      return answer(refusal("The shell service " + std::string(name) + " needs an event name and a listener id."));
    if (name == "listen") {
      listeners_[*event].insert(id->get<long long>());
    } else if (const auto found = listeners_.find(*event); found != listeners_.end()) {
      // An unknown event or id is no error: unlisten still answers with success.
      found->second.erase(id->get<long long>());
      if (found->second.empty()) listeners_.erase(found);
    }
    return answer(json_output::Value());
  }
  if (name == "emit" || name == "emit_to") {
    const auto* event = text("event");
    const auto* target = text("target");
    if (event == nullptr || (name == "emit_to" && target == nullptr))
      return answer(refusal("The shell service " + std::string(name) + " needs an event name" +
                            (name == "emit_to" ? " and a target." : ".")));
    answer(json_output::Value());
    if (name == "emit")
      host_.emit(*event, payload());
    else
      host_.emit_to(*target, *event, payload());
    return;
  }
  if (name == "destroy_window") {
    // Answer first: the page's promise settles before its window goes.
    answer(json_output::Value());
    // Captures the host and a copy of the label instead of `this`, so the task does not depend on
    // the channel still existing when it runs.
    later_on_main_thread([&host = host_, label = label_] { host.destroy_window(label); });
    return;
  }
  answer(refusal("Shell service " + std::string(name) + " is not available."));
}

void Channel::deliver(std::string_view event, const json& payload) {
  if (view_ == nullptr) return;
  const auto found = listeners_.find(event);
  if (found == listeners_.end() || found->second.empty()) return;
  // Gives, for example, globalThis.__vantrelShellDeliver?.("<key>", "saved", {"n":1}); where ?.
  // makes the call do nothing if the page has no such function.
  const std::string script = "globalThis." + std::string(deliver_function) + "?.(" + dump(json(key_)) + ", " +
                             dump(json(std::string(event))) + ", " + dump(payload) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell
