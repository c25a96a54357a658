#include "host.hpp"

#include <chrono>
#include <cstdio>
#include <optional>

#include <libsoup/soup.h>

#include "app/attachments.hpp"
#include "app/config.hpp"
#include "json_input/json_input.hpp"
#include "main_loop.hpp"
#include "media/response.hpp"
#include "static_files.hpp"
#include "store/mime.hpp"

namespace testhost {
std::string_view page_shell_js();  // generated from page_shell.js

namespace {

using nlohmann::json;

struct Answer {
  int status = 200;
  media::Headers headers;
  std::string body;
  std::optional<media::FilePart> file = std::nullopt;     // a body left in its file, sent as it is read
  std::shared_ptr<const std::string> shared = nullptr;  // a body that every answer sending it shares
};

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

Answer json_answer(int status, std::string body) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

Answer message_answer(int status, const std::string& message) { return json_answer(status, dump(json(message))); }

void write(SoupServerMessage* message, const Answer& answer) {
  shell::write_answer(message, answer.status, answer.headers, answer.body);
}

// Also for bodies that are not in the answer itself: a file part goes out as the client reads it,
// and a shared body is handed to libsoup without a copy.
void write(shell::LoopbackServer& server, SoupServerMessage* message, const Answer& answer) {
  if (answer.file) return server.set_answer(message, {answer.status, answer.headers, {}, answer.file});
  write(message, answer);
  if (answer.shared && !answer.shared->empty()) {
    auto* holder = new std::shared_ptr<const std::string>(answer.shared);
    GBytes* bytes = g_bytes_new_with_free_func((*holder)->data(), (*holder)->size(), [](gpointer data) {
      delete static_cast<std::shared_ptr<const std::string>*>(data);
    }, holder);
    soup_message_body_append_bytes(soup_server_message_get_response_body(message), bytes);
    g_bytes_unref(bytes);
  }
}

// A request answered later, from any thread, exactly once. The message stays paused until then;
// a client that has gone meanwhile gets nothing.
struct Pending {
  SoupServerMessage* message;
  bool finished = false;
};

// `finish`, when given, completes the answer on the main loop just before it is written.
std::function<void(Answer)> answer_later(shell::LoopbackServer& server, SoupServerMessage* message,
                                        std::function<void(Answer&)> finish = nullptr) {
  auto* pending = new Pending{message};
  g_object_ref(message);
  g_signal_connect(message, "finished",
                   G_CALLBACK(+[](SoupServerMessage*, gpointer data) { static_cast<Pending*>(data)->finished = true; }),
                   pending);
  soup_server_message_pause(message);
  return [&server, pending, finish = std::move(finish)](Answer answer) {
    post_to_main([&server, pending, finish, answer = std::move(answer)]() mutable {
      if (finish) finish(answer);
      if (!pending->finished) {
        write(server, pending->message, answer);
        soup_server_message_unpause(pending->message);
      }
      g_signal_handlers_disconnect_by_data(pending->message, pending);
      g_object_unref(pending->message);
      delete pending;
    });
  };
}

media::Headers request_headers(SoupServerMessage* message) {
  media::Headers list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) list.emplace_back(name, value);
  return list;
}

// The request body as JSON, read as the desktop channel reads the page's messages; an empty body is
// an empty object, a body that is not JSON (or nests too deeply) is discarded.
json body_json(SoupServerMessage* message) {
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  if (body == nullptr || body->length == 0) return json::object();
  auto parsed = json_input::parse(std::string_view(body->data, static_cast<std::size_t>(body->length)));
  return parsed ? std::move(*parsed) : json(json::value_t::discarded);
}

std::string unescaped(const std::string& text) {
  char* decoded = g_uri_unescape_string(text.c_str(), nullptr);
  std::string result = decoded != nullptr ? decoded : "";
  g_free(decoded);
  return result;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

Answer text_answer(int status, std::string text) {
  return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text)};
}

// "application/json" in any case, with or without parameters ("; charset=utf-8"). Several
// Content-Type headers arrive joined by commas and are not JSON.
bool json_content_type(const char* value) {
  if (value == nullptr) return false;
  std::string_view type(value);
  type = type.substr(0, type.find(';'));
  const auto first = type.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  type = type.substr(first, type.find_last_not_of(" \t") + 1 - first);
  constexpr std::string_view json_type = "application/json";
  return type.size() == json_type.size() && g_ascii_strncasecmp(type.data(), json_type.data(), json_type.size()) == 0;
}

// The host's scripted dialogs read, write and remove any file, so it answers no one but the pages
// it serves and the tests: a request must name the host exactly (no other name that resolves to
// this machine), must not come from a page of another origin, and a POST must carry JSON, which a
// page elsewhere can send only after a preflight that the host never grants (a form or a no-cors
// fetch can send only text, form data or multipart).
std::optional<Answer> refusal(const shell::LoopbackServer& server, const std::string& origin, SoupServerMessage* message) {
  if (!server.addressed(message)) return text_answer(403, "Unknown host.");
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  const char* from = soup_message_headers_get_list(headers, "Origin");
  if (from != nullptr && origin != from) return text_answer(403, "Foreign origin.");
  if (std::string_view(soup_server_message_get_method(message)) == "POST" &&
      !json_content_type(soup_message_headers_get_list(headers, "Content-Type")))
    return text_answer(415, "A POST takes Content-Type: application/json.");
  return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// How long a command took on this side, for the page's timing of a round trip: the reading of its
// arguments, then the command up to its reply's text.
std::string server_timing(Clock::time_point received, Clock::time_point parsed, Clock::time_point replied) {
  const auto ms = [](Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); };
  char text[96];
  std::snprintf(text, sizeof text, "parse;dur=%.3f, command;dur=%.3f", ms(parsed - received), ms(replied - parsed));
  return text;
}

}  // namespace

Host::Host(std::shared_ptr<app::NativeState> state, std::filesystem::path assets)
    : pool_(std::make_shared<app::BlockingPool>()),
      dialogs_(std::make_shared<ScriptedDialogs>()),
      events_(std::make_shared<EventStream>()),
      state_(state),
      commands_(std::move(state), dialogs_, events_, pool_),
      assets_(std::move(assets)) {}

Host::~Host() = default;

std::expected<std::string, std::string> Host::listen(int port) {
  auto listening = shell::LoopbackServer::listen(port);
  if (!listening) return std::unexpected(listening.error());
  server_ = std::move(*listening);
  origin_ = "http://" + server_->host();
  soup_server_add_handler(server_->soup(), nullptr, &Host::on_request, this, nullptr);
  return origin_;
}

void Host::on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* data) {
  auto* self = static_cast<Host*>(data);
  if (const auto refused = refusal(*self->server_, self->origin_, message)) return write(message, *refused);
  // The path as written in the URL (the server keeps percent-escapes), as the desktop listener
  // takes it: each route decodes what it needs to.
  self->route(message, soup_server_message_get_method(message), path != nullptr ? path : "/");
}

void Host::route(SoupServerMessage* message, const std::string& method, const std::string& path) {
  const bool get = method == "GET";
  const bool post = method == "POST";
  if (starts_with(path, "/graph-asset/")) return graph_asset(message, method, path.substr(std::string_view("/graph-asset").size()));
  if (starts_with(path, "/invoke/")) {
    if (!post) return write(message, message_answer(405, "Commands are invoked with POST."));
    return invoke(message, unescaped(path.substr(std::string_view("/invoke/").size())));
  }
  if (path == "/events" && get) {
    GSocket* client = server_->client_socket(message);
    if (client == nullptr) return write(message, Answer{503, {}, {}});
    server_->keep_open(message);
    return events_->attach(message, client);
  }
  if (path == "/test/dialog" && post) {
    auto queued = dialogs_->queue(body_json(message));
    return write(message, queued ? Answer{204, {}, {}} : message_answer(400, queued.error()));
  }
  if (path == "/test/dialogs" && get) return write(message, json_answer(200, dump(dialogs_->shown())));
  if (path == "/test/emit" && post) {
    const json request = body_json(message);
    if (!request.is_object() || !request.contains("event") || !request["event"].is_string())
      return write(message, message_answer(400, R"(Emit takes {"event": name, "payload": value}.)"));
    events_->emit(request["event"].get<std::string>(), request.value("payload", json()));
    return write(message, Answer{204, {}, {}});
  }
  if (path == "/test/destroy-window" && post) {
    ++destroy_calls_;
    return write(message, Answer{204, {}, {}});
  }
  if (path == "/test/window" && get) return write(message, json_answer(200, dump({{"destroyed", destroy_calls_}})));
  if (path == shell_script_path && get) {
    const std::string_view script = page_shell_js();
    return write(message, Answer{200, {{"Content-Type", "text/javascript"}, {"Cache-Control", "no-store"}}, std::string(script)});
  }
  if (get || method == "HEAD") return page_file(message, method, path);
  write(message, Answer{405, {{"Allow", "GET, HEAD"}}, {}});
}

void Host::invoke(SoupServerMessage* message, const std::string& name) {
  // The same refusals as the desktop channel: the capability first, then the arguments' shape.
  if (!app::config::editor_allows_command(name))
    return write(message, message_answer(422, "Command " + name + " is not allowed by the capability editor."));
  const auto received = Clock::now();
  json args = body_json(message);
  if (args.is_discarded()) return write(message, message_answer(400, "The request body is not JSON."));
  if (args.is_null()) args = json::object();
  if (!args.is_object()) return write(message, message_answer(422, "The arguments of command " + name + " must be a JSON object."));
  // Events the command sent before its reply are written to the streams before the reply is; the
  // count lets the page wait for them.
  auto reply = answer_later(*server_, message, [events = events_](Answer& answer) {
    answer.headers.emplace_back("Vantrel-Events-Sent", std::to_string(events->sent()));
  });
  const auto parsed = Clock::now();
  const bool handled = commands_.dispatch(name, std::move(args), [reply, received, parsed](app::CommandResult result) {
    auto answer = result ? json_answer(200, std::move(*result).dump(false)) : message_answer(422, result.error());
    answer.headers.emplace_back("Server-Timing", server_timing(received, parsed, Clock::now()));
    reply(std::move(answer));
  });
  if (!handled) reply(message_answer(422, "Command " + name + " not found."));
}

void Host::graph_asset(SoupServerMessage* message, const std::string& method, const std::string& rest) {
  auto reply = answer_later(*server_, message);
  media::Request request{method, request_headers(message)};
  pool_->submit([state = state_, rest, request = std::move(request), reply] {
    media::Response response = app::attachment_file_response(*state, rest, request);
    reply(Answer{response.status, std::move(response.headers), std::move(response.body), std::move(response.file)});
  });
}

void Host::page_file(SoupServerMessage* message, const std::string& method, const std::string& path) {
  auto reply = answer_later(*server_, message);
  media::Request request{method, request_headers(message)};
  pool_->submit([assets = assets_, pages = pages_, origin = origin_, path, request = std::move(request), reply] {
    const auto file = asset_file(assets, path);
    if (!file) return reply(Answer{404, {}, {}});
    if (!is_html(*file)) {
      // Whole files and byte ranges by the attachment rules, so page media can seek as well.
      media::Response response = media::file_response(request, *file, store::mime_for_path(*file));
      return reply(Answer{response.status, std::move(response.headers), std::move(response.body), std::move(response.file)});
    }
    const auto html = pages->page(*file);
    if (!html) return reply(Answer{404, {}, {}});
    Answer answer{200,
                  {{"Content-Type", "text/html; charset=utf-8"},
                   {"Content-Security-Policy", app::config::content_security_policy(origin)},
                   {"Cache-Control", "no-store"},
                   {"Content-Length", std::to_string((*html)->size())}},
                  {}};
    if (request.method != "HEAD") answer.shared = std::move(*html);
    reply(std::move(answer));
  });
}

}  // namespace testhost
