// A brand-new project (a first save or the built-in example) and the choice of the graph to open at
// start. A new project is assembled in a hidden folder under projects/ and appears by one rename,
// so no listing ever sees half of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <example/example.hpp>
#include <validation/validation.hpp>

#include "store/internal.hpp"
#include "store/random.hpp"
#include "store/store.hpp"

namespace store {
namespace fs = std::filesystem;
using internal::fail;

namespace {

// Returns success only after fsync, so the contents are flushed before a record can name the file.
// A failure may leave a partial file behind, which goes when the caller of assemble removes the
// whole folder.
Result<void> write_bytes(const fs::path& target, std::span<const std::byte> bytes) {
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(system_error_text(errno));
  auto data = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    // An interrupted write took nothing, so it is repeated unchanged. A short write is no error
    // either: if 4 of 10 bytes are taken, the next round offers the other 6.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // errno is saved before close, which may overwrite it. A write of zero bytes sets no errno,
      // so EIO is reported for it.
      int error = written < 0 ? errno : EIO;
      ::close(fd);
      return fail(system_error_text(error));
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    return fail(system_error_text(error));
  }
  ::close(fd);
  return {};
}

// Steps 4 to 7 of a creation, inside the hidden folder; the caller removes the folder on failure.
Result<void> assemble(const fs::path& temporary, const fs::path& target, const nlohmann::json& document,
                      const std::map<std::string, std::string>& references) {
  fs::path objects = temporary / "objects";
  if (::mkdir(objects.c_str(), 0777) != 0) return fail(system_error_text(errno));

  std::map<std::string, std::string> files;
  for (const auto& attachment : internal::array_member(document, "attachments")) {
    auto id = internal::string_member(attachment, "id");
    auto path = internal::string_member(attachment, "path");
    auto reference = references.find(id);
    // Attachment bytes come only from the built-in assets here, so an attachment that is not found
    // there ends the creation before any record is written.
    auto bytes = example::builtin_asset(reference == references.end() ? "" : reference->second, path);
    if (!bytes) return fail("Import a project folder to bring its attachments into the project library.");
    // A random name keeps the document's own path out of the file system. The entry in files is
    // relative to the project folder, so it stays valid when the folder is renamed.
    auto stored = "objects/" + random_uuid();
    if (auto written = write_bytes(temporary / stored, bytes->bytes()); !written) return written;
    files[id] = stored;
  }
  // The stored files' folder entries must be durable before a record names them.
  if (auto synced = sync_directory(objects); !synced) return synced;
  // The record is written last, at revision 1, once each file it names is in place. atomic_record
  // also syncs the folder that holds it, which makes the entry of objects durable too.
  if (auto written = internal::atomic_record(temporary / "current.json", 1, document, files); !written) {
    return written;
  }
  // This rename publishes the project; until it succeeds the caller can still discard everything
  // by removing the temporary folder.
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(system_error_text(errno));
  return {};
}

}  // namespace

Result<void> Store::create_project(const fs::path& root, const nlohmann::json& document,
                                   const std::map<std::string, std::string>& references) {
  if (auto valid = validation::validate(document); !valid) return fail(valid.error());
  return create_valid_project(root, document, references);
}

// Does not validate: the caller must pass a document that has already passed validation, as
// create_project does.
Result<void> Store::create_valid_project(const fs::path& root, const nlohmann::json& document,
                                         const std::map<std::string, std::string>& references) {
  fs::path target = directory(root, graph_id(document));
  struct stat info {};
  // lstat: a link left at the name, even a dangling one, is "something there" as well.
  if (::lstat(target.c_str(), &info) == 0) return fail("Graph already exists. Open it before saving changes.");

  fs::path projects = root / "projects";
  auto temporary = internal::new_in_progress_folder(projects, internal::creation_folder_prefix);
  if (!temporary) return fail(temporary.error());
  if (auto made = assemble(*temporary, target, document, references); !made) {
    internal::remove_tree(*temporary);
    return made;
  }
  // The rename has already happened, so a failure here reports that its durability is unconfirmed
  // while the project stays in place under its final name.
  return sync_directory(projects);
}

Result<std::optional<std::string>> Store::startup_id() {
  const fs::path settings = root_ / "settings.json";

  std::optional<std::string> candidate;
  struct stat info {};
  // A failed stat is not reported here; the exists call below tells a missing settings file, which
  // is normal on a first start, from a real error.
  if (::stat(settings.c_str(), &info) == 0) {
    auto value = read_json_limited(settings, metadata_limit);
    if (!value) return fail(value.error());
    auto active = value->is_object() ? value->find("activeGraphId") : value->end();
    if (!value->is_object() || active == value->end() || !active->is_string()) {
      return fail("Invalid active-project settings.");
    }
    auto id = active->get<std::string>();
    // Only the deletion marker rules a project out. A missing project folder counts as not
    // deleted, so its id is still returned.
    auto deleted = internal::exists(directory(id) / "deleted.json");
    if (!deleted) return fail(deleted.error());
    if (!*deleted) candidate = std::move(id);
  }

  auto had_settings = internal::exists(settings);
  if (!had_settings) return fail(had_settings.error());

  const fs::path example_folder = directory(example_graph_id);
  auto seeded = internal::exists(example_folder);
  if (!seeded) return fail(seeded.error());
  // The test is on the folder, not on a record inside it, so an example marked by deleted.json is
  // not created again. An absent example is added even when the settings name another project.
  if (!*seeded) {
    nlohmann::json templ;
    try {
      templ = nlohmann::json::parse(example::graph_json());
    } catch (const std::exception& error) {
      return fail(error.what());
    }
    if (!templ.is_object() || !templ.contains("graph") || !templ["graph"].is_object()) {
      return fail("Invalid bundled example.");
    }
    // The target folder is derived from the document's graph id, so setting it here makes the new
    // project land in the folder tested above.
    templ["graph"]["id"] = example_graph_id;
    auto attachments = templ.find("attachments");
    if (attachments == templ.end() || !attachments->is_array()) return fail("Invalid bundled example.");
    std::map<std::string, std::string> references;
    for (const auto& attachment : *attachments) {
      // Keyed by attachment id, as assemble looks them up: a path "assets/a.pdf" gives the
      // reference "builtin:assets/a.pdf".
      references[internal::string_member(attachment, "id")] =
          "builtin:" + internal::string_member(attachment, "path");
    }
    if (auto made = create_project(root_, templ, references); !made) {
      return fail("Could not add the Orlanmere example to saved graphs: " + made.error());
    }
  }

  // Without settings the example is the one to open, unless it was deleted. had_settings was read
  // before the seeding, so the choice rests on the state found at entry.
  if (!*had_settings) {
    auto deleted = internal::exists(example_folder / "deleted.json");
    if (!deleted) return fail(deleted.error());
    if (*deleted) return std::optional<std::string>();
    return std::optional<std::string>(std::string(example_graph_id));
  }
  // Empty when the settings name a deleted project; the example is not substituted for it.
  return candidate;
}

}  // namespace store
