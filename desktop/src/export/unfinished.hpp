#pragma once
// The library's note of what a running export is writing outside the library. The presentation
// export writes its archive into a temporary file beside the destination; the backup writes its
// folder under its final name but without graph.json until it is verified. A run killed in the
// middle would leave either in the user's folder for good. So, just before an export creates its
// file or folder, it notes the path in the library root (unfinished-export.json, written
// atomically and synced), and it removes the note once what it wrote is published or removed
// again. The next run, holding the library's lock, removes what a note left by a killed run names
// (only while it is still exactly such unfinished work), then the note. The note only guards
// against a kill: an export whose note cannot be written (the library's disk full or read-only)
// goes on without it, as the export writes nothing else into the library.
#include <filesystem>
#include <string>

#include "export/file_io.hpp"

namespace exporting {

// What an export writes outside the library until it is done.
enum class Unfinished {
  presentation_zip,  // the temporary file ".tmp" + six letters and digits beside the destination
  backup_folder,     // "Graph-… - Editable-" + six letters and digits, while it holds no graph.json
};

inline constexpr const char* unfinished_note_name = "unfinished-export.json";

// One export's note in the library at `library_root`; the note is removed when the object goes.
// An export declares it before the temporary file or folder it guards, so that the file or folder
// is removed first and the note last.
class UnfinishedNote {
 public:
  explicit UnfinishedNote(std::filesystem::path library_root);
  ~UnfinishedNote();
  UnfinishedNote(const UnfinishedNote&) = delete;
  UnfinishedNote& operator=(const UnfinishedNote&) = delete;

  // Notes `path` (made absolute) as the export's unfinished work, replacing an earlier note of
  // the same export; the system's error text when the note cannot be written, which the export
  // goes on after. An earlier note of the same export is then removed where it can be: it names
  // another path.
  Result<void> record(Unfinished kind, const std::filesystem::path& path);

 private:
  void drop();  // removes this export's note, if it may have written one

  std::filesystem::path root_;
  bool written_ = false;
};

// Run at start-up with the library's lock held: removes what the note of a killed export names,
// when it is still unfinished work of the noted kind (a regular file with a temporary name; a real
// backup folder without graph.json), syncs its folder, and removes the note. A note whose path is
// not absolute or holds a NUL byte names nothing and is only removed. Never fails: what cannot be
// removed stays, and so does nothing else.
void remove_unfinished_export(const std::filesystem::path& library_root);

}  // namespace exporting
